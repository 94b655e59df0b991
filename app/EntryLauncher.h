#pragma once

// "&Registrar" and "&Modificar": which entry form a study is keyed in (grid or page) and running
// it on a record.

class QWidget;

// Which record entry form a study is keyed in.
enum class TEntryFormStyle
{
    Grid, // one grid row per variable
    Page, // every variable on one scrolling page
};

// "&Registrar" and "&Modificar": the grid for recording type 3 ("Rejilla"), for more than 500
// variables unless the type is 0, and for more than 1000 variables; the page otherwise.
TEntryFormStyle ChooseEntryFormStyle(int recordingType, int variableCount);

// What the data grid's double click opens: the grid only for recording type 3.
TEntryFormStyle DataGridEntryFormStyle(int recordingType);

// Opens the entry form of that style modally on the record (the record count for a new one)
// and runs it to its close. newRecords: opened for entering new records (the grid form's
// accumulated values of text variables differ from correcting). The study's recording type
// gives the page form's layout. Nothing happens when the study is locked or has no variable.
void RunEntryForm(QWidget *owner, TEntryFormStyle style, int record, bool newRecords);
