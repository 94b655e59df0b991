#pragma once

// TformRejilla ("rejilla", grid), the "Tabla de datos" window: the grid of the current study's
// data, its model, fixed row and column, cells and view, and the record search it runs.

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFontMetrics;
class QToolButton;
class TEvaluador;
class TVariable;

// ---- what the grid shows, without a screen -------------------------------------------------

// A variable name as a column header: lower case with its first letter upper-cased.
QString HeaderCaption(const QString &name);
// The text cut from its end until it plus "..." fits the width; the text itself when it fits.
QString FitHeaderText(const QString &text, const QFontMetrics &metrics, int width);
// The width of a variable's column: its name's pixel width and its display width, in values or
// in code labels; at least 32 and at most 180 once the values ask for more than 180.
int VariableColumnWidth(const TVariable &variable, int nameWidth, bool showCodeNames);

// Where a record search starts.
enum class TSearchStart : std::uint8_t
{
    FirstSelected = 0,
    CurrentRow = 1,
    LastSelected = 2,
};

// Looks for the next selected record of the current study meeting the condition, from the start
// given, stepping forward or backward; currentRecord is the grid's record for CurrentRow. Gives
// the record found or -1. A condition that does not evaluate is not met. The study's current
// record is left on the record found.
int FindRecordMeeting(TEvaluador &evaluator, const QString &condition, TSearchStart start,
                      bool forward, int currentRecord);

// The data matrix of the current study as a table: model row r is record r, model column c
// shows the variable of the c-th column entry. Nothing is copied per cell: texts are read from
// the study when asked. The counts only grow, so rows past the last record and columns past the
// variables stay as empty cells with their headers.
class TRejillaModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Counts of the data part at creation (the fixed row and column are the headers).
    static constexpr int InitialRowCount = 16384;
    static constexpr int InitialColumnCount = 256;

    explicit TRejillaModel(QObject *parent = nullptr);
    ~TRejillaModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the stored text, or the code labels when they are shown; alignment by value
    // kind.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Display: the column caption (or "Var%d"), the row number; tool tip: the variable's label.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Column bookkeeping (0-based model columns).
    int VariableColumnCount() const { return int(m_columnVariables.size()); }
    // The variable shown in a column, -1 past the variable columns or when it no longer exists.
    int ColumnVariable(int column) const;
    // The variable shown in a column, nullptr when none.
    TVariable *ColumnVariableObject(int column) const;
    // Every variable of the study in study order; an empty study gives no column.
    void SetAllColumns();
    void ClearColumns();
    // Grows the counts to hold every variable and record.
    void GrowToStudy();

    bool ShowCodeNames() const { return m_showCodeNames; }
    void SetShowCodeNames(bool show);

    // The one place that reacts to a change of the study's records or cells: grows the counts
    // and repaints what shows.
    void StudyChanged();
    // While one lives, StudyChanged only notes the change; the last one to end reacts once for
    // all that came, so that a change of many columns repaints once.
    class TChangesHeld
    {
    public:
        explicit TChangesHeld(TRejillaModel &model) : m_model(model) { ++m_model.m_changesHeld; }
        ~TChangesHeld();
        TChangesHeld(const TChangesHeld &) = delete;
        TChangesHeld &operator=(const TChangesHeld &) = delete;

    private:
        TRejillaModel &m_model;
    };

    // Whether a cell holds a value of the study (a variable column and an existing record).
    bool IsStudyCell(int row, int column) const;

private:
    class StudyNotices;
    std::unique_ptr<StudyNotices> m_notices;
    std::vector<int> m_columnVariables;
    int m_rowCount = InitialRowCount;
    int m_columnCount = InitialColumnCount;
    bool m_showCodeNames = false;
    int m_changesHeld = 0;
    bool m_changedWhileHeld = false;
};

// The fixed row of the grid (the variables' names), drawn on the fixed colour.
class TRejillaHeader : public QHeaderView
{
    Q_OBJECT
public:
    TRejillaHeader(TRejillaModel *model, QWidget *parent);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    TRejillaModel *m_model;
};

// Draws the data cells straight from the study.
class TRejillaDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TRejillaDelegate(TRejillaModel *model, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    TRejillaModel *m_model;
};

class TRejillaView;

// The fixed column of the grid: the record numbers of the rows shown, drawn on the fixed colour
// (embossed for a record outside the selection). A press selects a whole row, a Shift+press
// or a drag extends the selection to whole rows from the grid's anchor; a double click asks for
// the entry form.
class TRejillaRowNumbers : public QWidget
{
    Q_OBJECT
public:
    explicit TRejillaRowNumbers(TRejillaView *view);

signals:
    void RowDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TRejillaView *m_view;
};

// The grid view. Every row has the same height, so that the view keeps nothing per record: a
// row's place is worked out from its number. The columns have a QHeaderView of their own (their
// count only grows with the variables), the rows the strip of record numbers. Ctrl+arrows jump
// to the edges of the data, Delete clears the selection.
class TRejillaView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit TRejillaView(QWidget *parent);
    // Takes a key before the view does; true when it used it.
    std::function<bool(QKeyEvent *event)> KeyHandler;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    // The view owns both and places them: the header above the cells, the numbers to the left.
    TRejillaHeader *horizontalHeader() const { return m_columns; }
    TRejillaRowNumbers *RowNumbers() const { return m_rowNumbers; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height);
    void SetRowNumbersWidth(int width);
    void SetHeaderHeight(int height);

    // The first row shown at the top.
    int FirstVisibleRow() const;
    // Places in the viewport (a row's top, a column's left), also outside it.
    int RowViewportPosition(int row) const;
    int ColumnViewportPosition(int column) const;
    // The row or column at a viewport place, also outside the viewport; -1 past the ends.
    int RowAt(int y) const;
    int ColumnAt(int x) const;
    // A press on a row number: the row selected whole, its first shown cell current and the
    // anchor. A Shift+press or a drag: whole rows from the anchor's row to the row, the anchor
    // staying and the current cell moving to the row.
    void StartRowSelection(int row);
    void ExtendRowSelection(int row);
    // The same for a column header: whole columns, the current cell in the top row shown.
    void StartColumnSelection(int column);
    void ExtendColumnSelection(int column);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

    // The grid's one anchor: the cell where the selection began (model row and column). It
    // follows the current cell wherever that is set (a click, a key, the window's own moves),
    // except while the user extends the selection (Shift+click on a cell, a row number or a
    // column header, a drag, Shift+moves): the current cell then moves to the selection's other
    // end and the anchor stays, and the selection reaches from the anchor.
    int AnchorRow() const { return m_anchorRow; }
    int AnchorColumn() const { return m_anchorColumn; }
    void SetAnchor(int row, int column);

signals:
    void AnchorMoved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    // Every selection the user makes passes here first: notes the cell a selection is extended
    // to, which does not move the anchor when it becomes current.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int RowCount() const;
    int ColumnCount() const;
    // Rows that fit in the viewport whole (at least one).
    int VisibleRowCount() const;
    // The leftmost column shown.
    int FirstShownColumn() const;
    // Selects whole rows or columns between the two, alone.
    void SelectWholeRows(int row1, int row2);
    void SelectWholeColumns(int column1, int column2);
    // The selection of the cells between two corners, column by column where the header's
    // order differs from the model's.
    QItemSelection CellsBetween(int row1, int column1, int row2, int column2) const;
    // Makes the index current with the anchor where the selection began.
    void MoveCurrentFromAnchor(const QModelIndex &index, int anchorRow, int anchorColumn);

    TRejillaHeader *m_columns = nullptr;
    TRejillaRowNumbers *m_rowNumbers = nullptr;
    int m_rowHeight = 16;
    int m_rowNumbersWidth = 64;
    int m_headerHeight = 18;
    int m_anchorRow = 0;
    int m_anchorColumn = 0;
    // Set from the const selectionCommand, which is where the view decides how a selection is
    // made.
    mutable QPersistentModelIndex m_extendedTo;
};

// The "Tabla de datos" window: the grid of the current study's data with its button panel. The
// main window shows it maximised in its MDI area.
class TformRejilla : public QWidget
{
    Q_OBJECT
public:
    explicit TformRejilla(QWidget *parent = nullptr);
    ~TformRejilla() override;

    // Rebuilds the columns (all of them when asked), grows the grid, goes to the first cell,
    // forgets the search and starts the width job.
    void RebuildGrid(bool allColumns);
    // Sets the widths of the variable columns from their names and values.
    void AdjustColumnWidths();
    void SearchNext();
    void SearchPrevious();
    // Empties every selected cell that holds a value.
    void ClearSelectedCells();
    // Enables the buttons for the cell at grid column and row (the fixed ones are 0).
    void UpdateButtons(int column, int row);
    // The font of the cells and headers, by family name ("" keeps the default).
    void SetGridFontName(const QString &family);

    // Opens the entry form at a record (recording type and record); set by the main window once
    // the entry forms exist. Without it a double click does nothing.
    using EntryFormOpener = std::function<void(QWidget *owner, int recordingType, int record)>;
    void SetEntryFormOpener(EntryFormOpener opener) { m_entryFormOpener = std::move(opener); }
    // Shows the record search dialog with the condition; false when cancelled. Replaceable so
    // that tests answer the dialog.
    struct SearchAnswer
    {
        QString condition;
        TSearchStart start = TSearchStart::CurrentRow;
        bool forward = true;
    };
    using SearchAsker = std::function<bool(QWidget *owner, const QString &condition,
                                           SearchAnswer &answer)>;
    void SetSearchAsker(SearchAsker asker) { m_searchAsker = std::move(asker); }
    // The program was started with "-CC-": the search's calculator offers its by-variable
    // button.
    void SetColumnCodeSwitch(bool on) { m_columnCodeSwitch = on; }

    TRejillaModel *Model() const { return m_model; }
    TRejillaView *View() const { return m_view; }
    const QString &SearchCondition() const { return m_searchCondition; }
    TEvaluador &Evaluator() const { return *m_evaluator; }
    // The buttons by object name (btnPriReg, btnUltReg, btnBorReg, btnIrReg, btnIrSig, btnIrAnt,
    // btnCamCodNom, btnRest).
    QToolButton *Button(const char *name) const;

    // The button actions.
    void GoToFirstRecord();
    void GoToLastRecord();
    void DeleteSelectedRecords();
    void AskAndSearch();
    void ToggleCodeNames();
    void Restore();

signals:
    // The selected-record count may have changed (the main window updates its status panel).
    void SelectionStatusChanged();
    // A variable was moved in the study (the main window rebuilds its study tree).
    void StudyStructureChanged();

private:
    void BuildButtons(QWidget *panel);
    void StartWidthJob();
    void OpenEntryFormAt(int row);
    void ColumnMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void Search(bool forward);
    // The bounds of the selection in model rows and columns (the current cell when none).
    QRect SelectionBounds() const;
    // The runs of selected rows in a column, first and last, in order and apart from each
    // other (the current cell's row when nothing is selected).
    std::vector<std::pair<int, int>> SelectedRowRuns(int column) const;
    // Makes the cell current and the anchor, alone in the selection.
    void SetCurrentCell(int row, int column);
    // The buttons for the selection as it stands.
    void UpdateButtonsForSelection();
    int LastVariableColumn() const;
    int LastRecordRow() const;

    bool HandleGridKey(QKeyEvent *event);

    TRejillaModel *m_model = nullptr;
    TRejillaView *m_view = nullptr;
    EntryFormOpener m_entryFormOpener;
    SearchAsker m_searchAsker;
    std::unique_ptr<TEvaluador> m_evaluator;
    QString m_searchCondition;
    TSearchStart m_searchStart = TSearchStart::CurrentRow;
    bool m_searchForward = true;
    bool m_columnCodeSwitch = false;
    std::uint64_t m_widthGeneration = 0;
};
