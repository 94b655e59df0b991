#pragma once

// TFormRegDatNuevo (data record form, new style): the page-style record entry form in its three
// layouts.

#include "app/EntryForm.h"

#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

// The page-style record entry form: every variable of the record on one scrolling page, a name
// label and an edit box each, in one of three layouts (0 "Básica": fields flow along lines;
// 1 "Simple": one field per line; 2 "Especial": a framed box per field). The editor is laid
// over the current field's edit box; the edit boxes only show the row texts.
class TFormRegDatNuevo : public TEntryFormBase
{
    Q_OBJECT
public:
    // layout: used unless the session fixes one.
    TFormRegDatNuevo(QWidget *owner, TFormSession &session, int layout);

    int Layout() const { return m_layout; }
    int FieldCount() const { return int(m_edits.size()); }
    // Field k's edit box and value label (layouts 1 and 2), nullptr out of range.
    QLineEdit *EditBox(int field) const;
    QLabel *ValueLabel(int field) const;
    // The index of an edit box, -1 when it is not one.
    int IndexOfField(const QObject *editBox) const;

    QScrollArea *Pagina = nullptr;
    QToolButton *btnLisCod = nullptr;

protected:
    void SyncRows() override;
    void PlaceEditor() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab in the editor goes on to the next field (Shift+Tab to the one before), as it goes from
    // edit box to edit box; past the last field on to the buttons, and from them to the first.
    bool focusNextPrevChild(bool next) override;

private:
    void BuildPage();
    void ComputeEntrySizes();
    void CodeListClicked();
    // The nearest field after (step 1) or before (step -1) the given one that is shown; -1 when
    // none.
    int ShownFieldFrom(int field, int step) const;

    int m_layout = 0;
    QWidget *m_page = nullptr;
    std::vector<QLineEdit *> m_edits;
    std::vector<QLabel *> m_valueLabels;
    // The vertical scroll position of the screen each field belongs to.
    std::vector<int> m_scroll;
    // The row texts the fields show, and the code counts their value labels were made with; a
    // field is rewritten when its row text changed or its variable gained or lost codes.
    std::vector<QString> m_shown;
    std::vector<int> m_shownCodeCounts;
    std::vector<bool> m_stale;
};
