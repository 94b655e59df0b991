// TformRegDat, the grid-style record entry form: one row per variable, the editor over the value
// cell, the code-list button.

#include "app/FRRegDat.h"

#include "app/CellText.h"
#include "app/Languages.h"
#include "app/ValueLabels.h"
#include "app/entry/KeypadCodes.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/kinds/Variable.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The background of separator rows and of the name column, as a BGR integer that ColorFromBgr
// converts on every paint.
constexpr int kFixedColourBgr = 14996421;
// Every grid row is this many pixels high. PlaceEditor makes the code-list button square from the
// cell height, so this also sets the button's side.
constexpr int kRowHeight = 21;

// The font is taken by value, so the caller's font stays as it was and a bold copy is returned.
QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

// Draws the cells: the names and the separator rows on the fixed colour (separators
// embossed), the code names through the value labels.
class TEntryRowsDelegate : public QStyledItemDelegate
{
public:
    explicit TEntryRowsDelegate(TEntryRowsModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    // There are four cases. Separator rows (variable < 0) draw an empty fixed-colour first column
    // and the row text bold and embossed elsewhere. Variable rows draw the name bold on the fixed
    // colour, then the row text on the base colour. The third column shows either the stored value
    // in blue or the code names.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const int variable = m_model.VariableOfRow(index.row());
        const QColor fixed = ColorFromBgr(kFixedColourBgr);
        // save and restore bracket every pen, brush and font change, so the view's painter is left
        // as found. restore follows the catch, so this holds even when drawing throws.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        try {
            if (variable < 0) {
                if (index.column() == 0) {
                    painter->setBrush(fixed);
                    DrawCellText(QString(), *painter, option.rect, 0, false);
                } else {
                    painter->setFont(Bold(option.font));
                    painter->setBrush(fixed);
                    DrawCellText(index.data().toString(), *painter, option.rect, 0, true);
                }
            } else if (index.column() == 0) {
                painter->setFont(Bold(option.font));
                painter->setBrush(fixed);
                DrawCellText(index.data().toString(), *painter, option.rect, 0, false);
            } else if (index.column() == 1) {
                painter->setBrush(option.palette.color(QPalette::Base));
                DrawCellText(index.data().toString(), *painter, option.rect, 0, false);
            } else if (m_model.Session().ValueColumn() == TValueColumn::StoredValue) {
                painter->setBrush(option.palette.color(QPalette::Base));
                painter->setPen(Qt::blue);
                DrawCellText(index.data().toString(), *painter, option.rect, 0, false);
            } else {
                // The cell is cleared first, then the code names are drawn from column 1's text.
                // Combo rows show the session's collected code names and other rows go through
                // DrawValueLabels. An empty text leaves the cell blank.
                painter->setBrush(option.palette.color(QPalette::Base));
                DrawCellText(QString(), *painter, option.rect, 0, false);
                const QString text = index.siblingAtColumn(1).data().toString();
                if (m_model.Session().IsComboRow(index.row()))
                    DrawCellText(m_model.Session().ComboCodeNames(index.row()), *painter, option.rect, 0, false);
                else if (!text.isEmpty())
                    DrawValueLabels(StudyVariableAt(variable), text, *painter, false, false, true,
                                    option.rect);
            }
        } catch (const std::exception &) {
            // A value whose labels cannot be found is drawn without them.
        }
        painter->restore();
    }

private:
    TEntryRowsModel &m_model;
};

} // namespace

// ---- the rows ------------------------------------------------------------------------------------

TEntryRowsModel::TEntryRowsModel(const TFormSession &session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session), m_rowCount(session.RowCount())
{
}

// Returns the cached count, not the session's live one, so the view sees a new row count only
// through RowsChanged's model reset.
int TEntryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TEntryRowsModel::columnCount(const QModelIndex &parent) const
{
    // Columns follow the session's caption list. A flat table has no children, so any valid parent
    // gets zero.
    return parent.isValid() ? 0 : int(m_session.GridColumnCaptions().size());
}

int TEntryRowsModel::VariableOfRow(int row) const
{
    return m_session.RowVariable(row);
}

// Only the display role carries data. Rows beyond the session's current count yield nothing, which
// covers a cached count that is larger until RowsChanged resets. Separator rows give their text in
// column 1 and a single space in column 2.
QVariant TEntryRowsModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_session.RowCount() || role != Qt::DisplayRole)
        return QVariant();
    const int variableIndex = m_session.RowVariable(row);
    if (variableIndex < 0)
        return index.column() == 1 ? m_session.RowText(row)
               : index.column() == 2 ? QStringLiteral(" ")
                                     : QString();
    switch (index.column()) {
    case 0: {
        const TVariable *variable = CurrentStudy()->VariableAt(variableIndex);
        if (!variable)
            return QString();
        // The name carries the centre mode and, when the study shows field sizes, the recording
        // field and type.
        return DecoratedVariableName(variable->GetName(), CalcCentreMode, StudyShowFieldSize(),
                                     variable->RecordingField, variable->RecordingType);
    }
    case 1: return m_session.RowText(row);
    // The third column has model data only when stored values are shown. Otherwise the delegate
    // draws code names from column 1 itself.
    case 2: return m_session.ValueColumn() == TValueColumn::StoredValue ? QVariant(m_session.StoredText(row)) : QVariant();
    default: return QVariant();
    }
}

QVariant TEntryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::FontRole)
        return Bold(QFont());
    if (role != Qt::DisplayRole)
        return QVariant();
    return m_session.GridColumnCaptions().value(section);
}

// A new row count needs a full reset so the view asks rowCount again. With the same count, one
// dataChanged over the whole table repaints every cell. Zero rows give no valid range, hence the
// guard.
void TEntryRowsModel::RowsChanged()
{
    const int count = m_session.RowCount();
    if (count != m_rowCount) {
        beginResetModel();
        m_rowCount = count;
        endResetModel();
        return;
    }
    if (count > 0)
        emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
}

// ---- the form ------------------------------------------------------------------------------------

TformRegDat::TformRegDat(QWidget *owner, TFormSession &session, int entryMode)
    : TEntryFormBase(owner, session, false), m_entryMode(entryMode)
{
    setObjectName(QStringLiteral("formRegDat"));

    panelDatos = new QGroupBox(QStringLiteral("Datos"), this);
    panelDatos->setObjectName(QStringLiteral("panelDatos"));
    m_model = new TEntryRowsModel(session, this);
    gridDatos = new QTableView(panelDatos);
    gridDatos->setObjectName(QStringLiteral("gridDatos"));
    gridDatos->setModel(m_model);
    // The delegate is parented to the grid and deleted with it. It keeps a reference to the model,
    // which the form owns.
    gridDatos->setItemDelegate(new TEntryRowsDelegate(*m_model, gridDatos));
    gridDatos->verticalHeader()->hide();
    gridDatos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridDatos->verticalHeader()->setDefaultSectionSize(kRowHeight);
    gridDatos->horizontalHeader()->setHighlightSections(false);
    gridDatos->setColumnWidth(0, 202);
    gridDatos->setColumnWidth(1, 202);
    gridDatos->setColumnWidth(2, 360);
    // Cells are never edited in place. Typing goes to the editor widget that PlaceEditor lays over
    // the current value cell.
    gridDatos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridDatos->setSelectionMode(QAbstractItemView::SingleSelection);
    gridDatos->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridDatos->setTabKeyNavigation(false);
    // Only a click focuses the grid. The filter installed next turns that FocusIn into
    // PostBeginRowEditing, which passes focus on to the row's editor.
    gridDatos->setFocusPolicy(Qt::ClickFocus);
    gridDatos->setShowGrid(true);
    gridDatos->installEventFilter(this);
    (new QVBoxLayout(panelDatos))->addWidget(gridDatos);

    // The editor panel lives in the viewport, so its coordinates match visualRect's and
    // PlaceEditor can lay it straight over a cell.
    m_editorPanel = new QWidget(gridDatos->viewport());
    memoDatos = new TEntryEditorEdit(*this, m_editorPanel);
    btnLisCod = new QToolButton(m_editorPanel);
    btnLisCod->setObjectName(QStringLiteral("btnLisCod"));
    btnLisCod->setArrowType(Qt::DownArrow);
    btnLisCod->setFocusPolicy(Qt::NoFocus);
    connect(btnLisCod, &QToolButton::clicked, this, &TformRegDat::CodeListClicked);
    // On combo rows the combo takes the editor panel's place in the same viewport. It stays hidden
    // and disabled until PlaceEditor shows it.
    Combodatos = new QComboBox(gridDatos->viewport());
    Combodatos->setObjectName(QStringLiteral("Combodatos"));
    Combodatos->setEditable(true);
    Combodatos->setInsertPolicy(QComboBox::NoInsert);
    // Its line edit is a TEntryEditorEdit like memoDatos, so typing on a combo row takes the same
    // entry path. CurrentEditor chooses between the two.
    m_comboEdit = new TEntryEditorEdit(*this, Combodatos);
    m_comboEdit->setObjectName(QStringLiteral("CombodatosEdit"));
    Combodatos->setLineEdit(m_comboEdit);
    Combodatos->setCompleter(nullptr);
    // Typing drops the list down while the typing goes on in the combo: a popup over the
    // combo's items that leaves the keys to the editor.
    m_comboList = new QCompleter(Combodatos->model(), m_comboEdit);
    // The unfiltered popup always lists every item, and the highlight matches case-insensitively.
    m_comboList->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_comboList->setCaseSensitivity(Qt::CaseInsensitive);
    m_comboEdit->setCompleter(m_comboList);
    // An item picked in the list is what the combo holds, as when it is typed.
    auto picked = [this](const QString &item) {
        // During Sync the form writes session state into its widgets. Changes made then must not
        // come back as typing.
        if (Syncing())
            return;
        m_comboEdit->setText(item);
        // setText alone does not emit textEdited. Emitting it by hand makes a picked item reach
        // the editor's listeners as typed text.
        emit m_comboEdit->textEdited(item);
    };
    connect(m_comboList, qOverload<const QString &>(&QCompleter::highlighted), this, picked);
    connect(m_comboList, qOverload<const QString &>(&QCompleter::activated), this, picked);
    // The list goes when the entry has taken the value or moved on.
    connect(this, &TEntryFormBase::Synced, this, [this] {
        QAbstractItemView *list = m_comboList->popup();
        // The list is hidden once the current row is no longer a combo row, or once the editor has
        // been emptied.
        if (list->isVisible() && (!Session().ComboRow() || m_comboEdit->text().isEmpty()))
            list->hide();
    });
    // Every key goes to the typing of the entry, not to the combo's own item moves.
    Combodatos->installEventFilter(this);
    Combodatos->hide();
    Combodatos->setEnabled(false);
    // Picking from the combo's own drop-down is reported as typed text, the same way as a pick
    // from the completer.
    connect(Combodatos, &QComboBox::textActivated, this, [this](const QString &item) {
        if (Syncing())
            return;
        m_comboEdit->setText(item);
        emit m_comboEdit->textEdited(item);
    });
    // The session gets the entry mode before the Sync at the end of construction, so the first
    // rows already follow that mode.
    session.SetEntryMode(entryMode);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelDatos, 1);
    layout->addWidget(ButtonPanel());
    TranslateWidgetTree(this);

    // Moving the grid's current cell selects that session row. During Sync the grid is following
    // the session, so the change is ignored.
    connect(gridDatos->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!Syncing() && current.isValid())
                    Session().SelectRow(current.row());
            });
    connect(gridDatos->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TformRegDat::GridScrolled);
    // The editor follows the columns too, also while it is not yet shown.
    connect(gridDatos->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!Syncing())
            PlaceEditor();
    });
    PlaceOverMainWindow();
    // Sync runs last, after every widget and connection exists.
    Sync();
}

// Combo rows type into the combo's line edit and every other row into memoDatos.
TEntryEditorEdit *TformRegDat::CurrentEditor() const
{
    return Session().ComboRow() ? m_comboEdit : memoDatos;
}

bool TformRegDat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Combodatos && event->type() == QEvent::KeyPress) {
        // The combo's keys are the editor's keys. Handed over directly: a key the editor leaves
        // (Escape, F2, a modifier alone) goes on to the form as the other editor's keys do,
        // never back to the combo.
        static_cast<QObject *>(m_comboEdit)->event(event);
        // Returning true keeps the combo from acting on the key itself, for example an arrow key
        // changing its item.
        return true;
    }
    // The grid hands the focus on to the editor of the current row.
    if (watched == gridDatos && event->type() == QEvent::FocusIn && !Syncing())
        Session().PostBeginRowEditing();
    return TEntryFormBase::eventFilter(watched, event);
}

void TformRegDat::SyncRows()
{
    // The model is refreshed first, so the index set next refers to the session's current rows.
    m_model->RowsChanged();
    const int row = Session().CurrentRow();
    // A current row of -1, or one past the model, leaves the selection as it is.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 1);
    // Column 1, the row text, becomes current, and ClearAndSelect keeps exactly one cell selected.
    gridDatos->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // The row in sight from its name on: before the form is first laid out the view is too
    // narrow for any cell, and showing the value cell would scroll the names away.
    gridDatos->scrollTo(m_model->index(row, 0));
}

void TformRegDat::PlaceEditor()
{
    const int row = Session().CurrentRow();
    const QRect cell = gridDatos->visualRect(m_model->index(row, 1));
    // visualRect is empty both for an invalid index and for a row scrolled out of sight. Either
    // way the editor panel is hidden.
    if (row < 0 || cell.isEmpty()) {
        m_editorPanel->hide();
        return;
    }
    if (Session().ComboRow()) {
        m_editorPanel->hide();
        // Items are refilled only when the combo moves to another row, so staying on a row keeps
        // its items and popup. Index -1 leaves no item chosen.
        if (m_comboItemsRow != row) {
            Combodatos->clear();
            Combodatos->addItems(Session().ComboItems());
            Combodatos->setCurrentIndex(-1);
            m_comboItemsRow = row;
        }
        Combodatos->setGeometry(cell.left(), cell.top(), cell.width(), cell.height());
        Combodatos->setEnabled(true);
        Combodatos->show();
        Combodatos->raise();
        return;
    }
    Combodatos->hide();
    Combodatos->setEnabled(false);
    // Resetting this means a later combo row, even the same one, gets its items loaded again.
    m_comboItemsRow = -1;
    // For example, a cell 202 wide and 21 high gives an editor 181 wide and a 21 by 21 button at
    // its right end.
    const int side = cell.height();
    m_editorPanel->setGeometry(cell);
    memoDatos->setGeometry(0, 0, cell.width() - side, side);
    btnLisCod->setGeometry(cell.width() - side, 0, side, side);
    const TVariable *variable = CurrentStudy()->VariableAt(Session().CurrentVariable());
    // A missing variable, or one without codes, leaves the button disabled.
    btnLisCod->setEnabled(variable && variable->CodeCount() > 0);
    m_editorPanel->show();
    m_editorPanel->raise();
}

void TformRegDat::GridScrolled()
{
    if (Syncing())
        return;
    // The current row stays in sight: scrolling it away makes the nearest visible row current.
    const int row = Session().CurrentRow();
    const int first = gridDatos->rowAt(0);
    int last = gridDatos->rowAt(gridDatos->viewport()->height() - 1);
    // rowAt gives -1 for a point below the last row, so the model's last row stands in. For
    // example, with rows 10 to 30 visible, current row 5 becomes 10 and current row 35 becomes 30.
    if (last < 0)
        last = m_model->rowCount() - 1;
    if (first >= 0 && row < first)
        Session().SelectRow(first);
    else if (row > last)
        Session().SelectRow(last);
    else
        PlaceEditor();
}

void TformRegDat::CodeListClicked()
{
    // The editor takes focus first, then the session gets the same Alt+Down as from the keyboard.
    // Afterwards the cursor goes to the end of the text with nothing selected.
    memoDatos->setFocus();
    Run([this] { Session().KeyPressed(TEntryKey::AltDown); });
    memoDatos->end(false);
}
