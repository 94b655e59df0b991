// TformRejilla, the data grid window: the table model over the study, header and cell drawing,
// the view's keys, the button panel and the record search.

#include "app/FRRejilla.h"

#include "app/BandedScrollBarStyle.h"
#include "app/CellText.h"
#include "app/FRIrReg.h"
#include "app/Languages.h"
#include "app/ValueLabels.h"
#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"
#include "model/study/Propietats.h"
#include "model/study/StudyObserver.h"
#include "model/rules/ValueText.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"

#include <QApplication>
#include <QRadioButton>
#include <QTextDocument>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using vexaldrin::Translate;

namespace {

// The colour of the fixed row and column, 0x00BBGGRR.
constexpr int kFixedColourBgr = 0xBD916C;
// Height in pixels of every grid row; the window's constructor makes the column header two pixels
// taller than this.
constexpr int kDefaultRowHeight = 16;
// Width given to a new column, to the record number strip, and to every column again when Restore
// runs.
constexpr int kDefaultColumnWidth = 64;
// Upper bound applied in VariableColumnWidth when the width its values ask for goes past it.
constexpr int kMaximumValueWidth = 180;

// Decides alignment only while code names are hidden; with code names shown, both data() and the
// delegate left-align every cell whatever its kind.
bool RightAlignedKind(std::uint8_t valueKind)
{
    return valueKind == 1 || valueKind == 3 || valueKind == 4;
}

// A failure of the core reached from a user action: said, never passed to the event loop.
void ReportFailure(const std::exception &error, const QString &caption)
{
    // The callers catch the exception and call this instead of letting it travel on; the message
    // text is read as local 8-bit encoding before it is shown under the window's caption.
    ShowErrorBox(QString::fromLocal8Bit(error.what()), caption);
}

// Takes the font by value, so the caller's font keeps its weight; used both to draw captions and
// to measure them before they are fitted.
QFont BoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

// ---- plain functions ------------------------------------------------------------------------

QString HeaderCaption(const QString &name)
{
    // Lower-cases the whole name, then upper-cases only its first character, e.g. "EDAD" becomes
    // "Edad"; an empty name stays empty, which the check guards before indexing.
    QString caption = name.toLower();
    if (!caption.isEmpty())
        caption[0] = caption[0].toUpper();
    return caption;
}

// Text that already fits comes back unchanged; otherwise characters are chopped from the end until
// the rest plus "..." fits, so when even "..." alone is too wide the loop empties the text and the
// result is just "...".
QString FitHeaderText(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) > width)
        cut.chop(1);
    return cut + dots;
}

// The width is the largest of 32 pixels, the name's width plus 10, and a value estimate of
// perValue times the variable's Width plus 10. For example, a name 40 pixels wide gives 50; with
// code names on, two labels of 6 and 10 letters give perValue 4, and Width 5 gives 30, so the
// result is 50.
int VariableColumnWidth(const TVariable &variable, int nameWidth, bool showCodeNames)
{
    long long width = 32;
    const long long byName = (long long)nameWidth + 10;
    if (byName > width)
        width = byName;
    // Without code names each character of the variable's Width counts as one pixel here, so only
    // the name or the 32-pixel floor normally decide the width.
    long long perValue = 1;
    if (showCodeNames) {
        const int codes = variable.CodeCount();
        if (codes > 0) {
            long long letters = 0;
            for (int i = 0; i < codes; ++i)
                letters += variable.GetCodeLabel(i).size();
            // Integer division gives half the average label length, rounded down: 16 letters over
            // 2 codes gives 16/4 = 4. Labels of a single letter give 0, which reduces the value
            // estimate to 10.
            perValue = letters / (2LL * codes);
        }
    }
    const long long byValue = perValue * (long long)variable.Width + 10;
    if (byValue > width)
        width = byValue;
    // The cap tests byValue rather than the width reached: byName 250 with byValue 200 ends at
    // 180, while byName 250 with byValue 100 stays at 250.
    if (byValue > kMaximumValueWidth)
        width = kMaximumValueWidth;
    // The sums are done in long long and clamped so that a huge Width or label total cannot
    // overflow the int returned.
    return int(std::clamp<long long>(width, 0, 1 << 20));
}

// Walks the study's selected records from the chosen start in the given direction and returns the
// first one for which the condition holds, or -1 when the start cannot be set or the walk runs off
// its end. It moves the study's current record as it goes, so the study is left on the record
// found or on the last one tried.
int FindRecordMeeting(TEvaluador &evaluator, const QString &condition, TSearchStart start,
                      bool forward, int currentRecord)
{
    // Each step moves the study's current record to the next or previous selected record and
    // reports false when there is none.
    const auto step = [forward] {
        return forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord();
    };
    switch (start) {
    // Starting from the first or last selected record, that record itself is tested before any
    // step is taken.
    case TSearchStart::FirstSelected:
        // With nothing selected there is no record to start from.
        if (!StudyFirstSelectedRecord())
            return -1;
        break;
    case TSearchStart::LastSelected:
        if (!StudyLastSelectedRecord())
            return -1;
        break;
    // From the current row, a step is taken before the first test, so the record the grid is on is
    // never found again and repeated searches move on.
    case TSearchStart::CurrentRow:
        SetStudyCurrentRecord(currentRecord);
        if (!step())
            return -1;
        break;
    }
    for (;;) {
        bool holds = false;
        // An evaluation that fails counts the same as a condition that does not hold: the walk
        // goes on to the next record.
        if (evaluator.EvaluateCondition(condition, holds, 2) && holds)
            return StudyCurrentRecord();
        if (!step())
            return -1;
    }
}

// ---- model ----------------------------------------------------------------------------------

// The study's change notices, all brought to the model's one reaction: the grid only grows, and
// its columns follow the column list, which changes only on a rebuild.
class TRejillaModel::StudyNotices final : public TStudyObserver
{
public:
    // Registers with the study when built and unregisters when destroyed, so notices stop as soon
    // as the model owning this object is gone.
    StudyNotices(TRejillaModel &model, TEstudi &study) : m_model(model), m_study(study)
    {
        m_study.AddObserver(this);
    }
    ~StudyNotices() override { m_study.RemoveObserver(this); }

    // Each notice's arguments are ignored: whatever range changed, the model makes the same full
    // refresh.
    void RecordsInserted(int, int) override { m_model.StudyChanged(); }
    void RecordsRemoved(int, int) override { m_model.StudyChanged(); }
    void CellsChanged(int, int, int) override { m_model.StudyChanged(); }
    void VariablesInserted(int, int) override { m_model.StudyChanged(); }
    void VariablesRemoved(int, int) override { m_model.StudyChanged(); }
    void VariableMoved(int, int) override { m_model.StudyChanged(); }
    void VariableRenamed(int, const QString &) override { m_model.StudyChanged(); }
    void VariableReplaced(int) override { m_model.StudyChanged(); }
    void SelectionChanged(int, int) override { m_model.StudyChanged(); }
    void StudyReset() override { m_model.StudyChanged(); }

private:
    TRejillaModel &m_model;
    TEstudi &m_study;
};

// The start study lives as long as the program, so the notices never outlive it.
TRejillaModel::TRejillaModel(QObject *parent)
    : QAbstractTableModel(parent), m_notices(std::make_unique<StudyNotices>(*this, *StartStudy()))
{
}

// Defined here, where StudyNotices is a complete type, so the unique_ptr member can destroy it.
TRejillaModel::~TRejillaModel() = default;

// Rows are the count the model has grown to, which stays above the study's record count after
// records are removed; those extra rows read as empty through IsStudyCell.
int TRejillaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TRejillaModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

// A cell holds study data only when its row is below the current record count and its column maps
// to a variable that still exists; rows and columns left after a removal fail this test.
bool TRejillaModel::IsStudyCell(int row, int column) const
{
    return row >= 0 && row < StudyRecordCount() && ColumnVariable(column) >= 0;
}

QVariant TRejillaModel::data(const QModelIndex &index, int role) const
{
    // Cells outside the study give an empty QVariant for every role, so extra rows and unmapped
    // columns show blank.
    if (!index.isValid() || !IsStudyCell(index.row(), index.column()))
        return {};
    const int variable = ColumnVariable(index.column());
    try {
        // Raw text is shown when code names are off; otherwise the cell's text goes through the
        // variable's value labels.
        if (role == Qt::DisplayRole) {
            if (!m_showCodeNames)
                return StudyCellRawText(index.row(), variable);
            const TValueLabels labels =
                CollectValueLabels(ColumnVariableObject(index.column()),
                                   StudyCellText(index.row(), variable), true, false);
            // When the labels report that nothing was drawn, the cell shows empty rather than the
            // raw code.
            return labels.Drawn ? labels.Text : QString();
        }
        if (role == Qt::TextAlignmentRole) {
            const TVariable *object = ColumnVariableObject(index.column());
            const bool right =
                !m_showCodeNames && object && RightAlignedKind(object->GetValueKind());
            return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
    } catch (...) {
        // A value that cannot be shown leaves the cell empty.
    }
    // Roles other than display and alignment, and cells whose value threw, all end here with an
    // empty QVariant.
    return {};
}

QVariant TRejillaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical header sections are numbered from 1, so row 0 shows "1".
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        return {};
    }
    const TVariable *variable = ColumnVariableObject(section);
    if (role == Qt::DisplayRole)
        return variable ? HeaderCaption(variable->GetName())
                        : Translate(QStringLiteral("Var%1")).arg(section + 1);
    if (role == Qt::ToolTipRole && variable && !variable->GetLabel().isEmpty())
        return Qt::convertFromPlainText(variable->GetLabel());
    return {};
}

Qt::ItemFlags TRejillaModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited; the window also sets NoEditTriggers on the view.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Maps a grid column to a study variable index through the column list; -1 when the column lies
// outside the list or its stored index is no longer below the study's variable count, as after
// variables were removed without a rebuild.
int TRejillaModel::ColumnVariable(int column) const
{
    if (column < 0 || column >= int(m_columnVariables.size()))
        return -1;
    const int variable = m_columnVariables[column];
    return variable < StudyVariableCount() ? variable : -1;
}

TVariable *TRejillaModel::ColumnVariableObject(int column) const
{
    const int variable = ColumnVariable(column);
    if (variable < 0)
        return nullptr;
    const auto cell = StudyVariable(variable);
    // A variable index can still lead to a missing cell object; that case also gives nullptr.
    return cell ? cell->Variable() : nullptr;
}

// Maps column i to variable i for every variable, grows the grid to fit, then sends one full
// refresh; this is the only place here that fills the column list.
void TRejillaModel::SetAllColumns()
{
    const int count = StudyVariableCount();
    m_columnVariables.resize(count);
    for (int i = 0; i < count; ++i)
        m_columnVariables[i] = i;
    GrowToStudy();
    StudyChanged();
}

// Leaves every column without a variable; the column count itself never shrinks, so the old
// columns stay and show "VarN" captions.
void TRejillaModel::ClearColumns()
{
    m_columnVariables.clear();
    StudyChanged();
}

// Only grows: new columns and rows are announced with the begin/end insert pairs the view needs,
// and when the study shrinks the counts stay where they are.
void TRejillaModel::GrowToStudy()
{
    const int variables = StudyVariableCount();
    if (variables > m_columnCount) {
        beginInsertColumns(QModelIndex(), m_columnCount, variables - 1);
        m_columnCount = variables;
        endInsertColumns();
    }
    const int records = StudyRecordCount();
    if (records > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, records - 1);
        m_rowCount = records;
        endInsertRows();
    }
}

void TRejillaModel::SetShowCodeNames(bool show)
{
    // Returns early so that setting the same state again costs no full refresh.
    if (m_showCodeNames == show)
        return;
    m_showCodeNames = show;
    StudyChanged();
}

// Holds nest through the counter; only the last one released sends a refresh, and only if a notice
// arrived meanwhile. For example, two nested holds with three notices in between give one
// StudyChanged when the outer hold ends.
TRejillaModel::TChangesHeld::~TChangesHeld()
{
    if (--m_model.m_changesHeld > 0 || !m_model.m_changedWhileHeld)
        return;
    m_model.m_changedWhileHeld = false;
    m_model.StudyChanged();
}

void TRejillaModel::StudyChanged()
{
    // While any hold is alive, notices are only recorded here, and the TChangesHeld destructor
    // sends the one refresh later.
    if (m_changesHeld > 0) {
        m_changedWhileHeld = true;
        return;
    }
    // Growing comes first so that the range announced below already covers any new rows and
    // columns.
    GrowToStudy();
    // The grid's view paints again what shows, so one notice over the whole range costs one
    // screen.
    emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1));
    // Both headers are announced as changed too, because variable names and the row count can
    // change with any notice.
    emit headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
    emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
}

// ---- fixed row and column -------------------------------------------------------------------

namespace {

// Fills a cell of the fixed row or column with the fixed colour, draws the text and the cell's
// right and bottom lines.
void PaintFixedCell(QPainter &painter, const QRect &rect, const QString &text, bool bold,
                    int alignment, bool embossed, const QFont &font, const QColor &lines)
{
    // The painter's state is saved and restored around the cell, so the brush, font and pen set
    // here never reach the next cell drawn.
    painter.save();
    try {
        painter.setBrush(ColorFromBgr(kFixedColourBgr));
        painter.setFont(bold ? BoldFont(font) : font);
        // Bold captions are drawn in white and plain ones in black on the fixed colour.
        painter.setPen(bold ? Qt::white : Qt::black);
        DrawCellText(text, painter, rect, alignment, embossed);
        painter.setPen(lines);
        // Only the right and bottom edges are drawn, in the palette's Dark colour, so neighbouring
        // cells share one line rather than doubling it.
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    } catch (...) {
        // A header that cannot be drawn stays as filled.
    }
    painter.restore();
}

} // namespace

TRejillaHeader::TRejillaHeader(TRejillaModel *model, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model)
{
}

void TRejillaHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Columns without a variable get a plain "VarN" caption; columns with a variable get their
    // capitalised name in bold.
    const QColor lines = palette().color(QPalette::Dark);
    const TVariable *variable = m_model->ColumnVariableObject(logicalIndex);
    if (!variable) {
        PaintFixedCell(*painter, rect, Translate(QStringLiteral("Var%1")).arg(logicalIndex + 1),
                       false, 1, false, font(), lines);
        return;
    }
    // The caption is measured with the bold font because it is drawn bold; measuring it with the
    // plain font could let the drawn caption overflow the section.
    const QString text = FitHeaderText(HeaderCaption(variable->GetName()),
                                       QFontMetrics(BoldFont(font())), rect.width());
    PaintFixedCell(*painter, rect, text, true, 0, false, font(), lines);
}

TRejillaRowNumbers::TRejillaRowNumbers(TRejillaView *view) : QWidget(view), m_view(view) {}

void TRejillaRowNumbers::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor lines = palette().color(QPalette::Dark);
    // Rows are painted only from the first one touching the dirty area down to its bottom edge; a
    // RowAt of -1 above all rows is clamped to row 0.
    const int height = m_view->RowHeight();
    const int rows = m_view->model() ? m_view->model()->rowCount() : 0;
    const int records = StudyRecordCount();
    const QRect area = event->rect();
    const int first = std::max(m_view->RowAt(std::max(area.top(), 0)), 0);
    for (int row = first; row < rows; ++row) {
        const int top = m_view->RowViewportPosition(row);
        if (top > area.bottom())
            break;
        const QRect rect(0, top, width(), height);
        // Numbers of rows at or past the record count, which remain after records are deleted, are
        // drawn plain; record rows are drawn bold and embossed while their record is not selected
        // in the study.
        const bool record = row < records;
        PaintFixedCell(painter, rect, QString::number(row + 1), record, 0,
                       record && !StudyIsRecordSelected(row), font(), lines);
    }
}

void TRejillaRowNumbers::mousePressEvent(QMouseEvent *event)
{
    // Clicks outside every row or with other buttons are ignored; focus moves to the view first so
    // the keys that follow reach the grid.
    const int row = m_view->RowAt(event->position().toPoint().y());
    if (event->button() != Qt::LeftButton || row < 0)
        return;
    m_view->setFocus();
    // Shift extends from the view's existing anchor; a plain click makes this row the new anchor.
    if (event->modifiers() & Qt::ShiftModifier)
        m_view->ExtendRowSelection(row);
    else
        m_view->StartRowSelection(row);
}

void TRejillaRowNumbers::mouseMoveEvent(QMouseEvent *event)
{
    const int row = m_view->RowAt(event->position().toPoint().y());
    // Dragging with the left button held keeps extending the row selection to the row under the
    // mouse.
    if ((event->buttons() & Qt::LeftButton) && row >= 0)
        m_view->ExtendRowSelection(row);
}

void TRejillaRowNumbers::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = m_view->RowAt(event->position().toPoint().y());
    // The row is passed 0-based; the window adds 1 before opening the entry form.
    if (event->button() == Qt::LeftButton && row >= 0)
        emit RowDoubleClicked(row);
}

// ---- cells ----------------------------------------------------------------------------------

TRejillaDelegate::TRejillaDelegate(TRejillaModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void TRejillaDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // Pen, brush and font are copied here and put back at the end instead of calling save() and
    // restore() on the painter.
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect;
    // What a cell changes is put back by hand: saving the painter's whole state for each of a
    // screen's cells costs more than drawing their texts.
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    const QFont font = painter->font();
    const bool otherFont = font != option.font;
    // The font is swapped only when it differs from the option's, which spares a font change on
    // most cells.
    if (otherFont)
        painter->setFont(option.font);
    // Selected cells take the Highlight and HighlightedText colours, other cells Base and Text;
    // the fill below and the text drawing use this brush and pen.
    painter->setBrush(selected ? option.palette.color(QPalette::Highlight)
                               : option.palette.color(QPalette::Base));
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    try {
        const int record = index.row();
        const int variable = m_model->ColumnVariable(index.column());
        // Cells with a study value go through value labels or raw text; every other cell is only
        // filled with the current brush.
        if (variable >= 0 && record < StudyRecordCount()) {
            if (m_model->ShowCodeNames()) {
                const QString text = StudyCellText(record, variable);
                // The study is told which text was shown, with the flag false here for label
                // display and true below for raw text.
                StudyNoteCellShown(variable, text, false);
                DrawValueLabels(m_model->ColumnVariableObject(index.column()), text, *painter,
                                selected, true, false, cell);
            } else {
                const TVariable *object = m_model->ColumnVariableObject(index.column());
                const bool right = object && RightAlignedKind(object->GetValueKind());
                const QString text = StudyCellRawText(record, variable);
                StudyNoteCellShown(variable, text, true);
                // Right-aligned kinds pass 2 to DrawCellText and all others pass 0.
                DrawCellText(text, *painter, cell, right ? 2 : 0, false);
            }
        } else {
            painter->fillRect(cell, painter->brush());
        }
    } catch (...) {
        // A cell that cannot be drawn stays as filled.
    }
    // Pen, brush and font are put back even when the drawing above threw, because the catch does
    // not leave the method.
    painter->setPen(pen);
    painter->setBrush(brush);
    if (otherFont)
        painter->setFont(font);
}

// ---- view -----------------------------------------------------------------------------------

TRejillaView::TRejillaView(QWidget *parent)
    : QAbstractItemView(parent), m_columns(nullptr), m_rowNumbers(new TRejillaRowNumbers(this))
{
    // The cells cover the viewport, and paintEvent fills what they leave: filling the whole
    // viewport first would cost a tenth of a paint.
    viewport()->setAutoFillBackground(false);
    // Opaque painting tells Qt the paint event covers every pixel itself; paintEvent fills
    // whatever the cells and lines leave.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A scroll step repaints its bar beside the cells.
    auto *scrollBarStyle = new TBandedScrollBarStyle;
    // The one style object serves both scroll bars and is parented to the view, so it is deleted
    // with it.
    scrollBarStyle->setParent(this);
    verticalScrollBar()->setStyle(scrollBarStyle);
    horizontalScrollBar()->setStyle(scrollBarStyle);
    // Tab leaves the grid for the window's buttons, as arrows and Ctrl+arrows move between the
    // cells.
    setTabKeyNavigation(false);
    // Per-item vertical scrolling makes the vertical bar's value a row index, which
    // FirstVisibleRow reads directly; horizontal scrolling stays in pixels.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
}

void TRejillaView::setModel(QAbstractItemModel *model)
{
    // The header is created once, and only for a TRejillaModel; with any other model m_columns
    // stays null and the view paints nothing but background.
    auto *grid = qobject_cast<TRejillaModel *>(model);
    if (!m_columns && grid) {
        m_columns = new TRejillaHeader(grid, this);
        m_columns->setFocusPolicy(Qt::NoFocus);
        // A resized column changes the horizontal range and the cell positions, so the geometry is
        // worked out again before repainting.
        connect(m_columns, &QHeaderView::sectionResized, this, [this] {
            updateGeometries();
            viewport()->update();
        });
        connect(m_columns, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
        connect(m_columns, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
        // A click on a header section starts a column selection, or extends it when Shift is held
        // at that moment.
        connect(m_columns, &QHeaderView::sectionPressed, this, [this](int column) {
            if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
                ExtendColumnSelection(column);
            else
                StartColumnSelection(column);
        });
        // Dragging across sections extends the column selection to each section entered.
        connect(m_columns, &QHeaderView::sectionEntered, this,
                [this](int column) { ExtendColumnSelection(column); });
    }
    // The header gets the model before the base class does, so it has its sections when the view
    // lays itself out.
    if (m_columns)
        m_columns->setModel(model);
    QAbstractItemView::setModel(model);
    if (model) {
        const auto relayout = [this] {
            updateGeometries();
            viewport()->update();
            m_rowNumbers->update();
        };
        // Inserted rows come through the rowsInserted override; removals, resets and layout
        // changes redo the geometry and repaint both the cells and the row numbers.
        connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
        connect(model, &QAbstractItemModel::modelReset, this, relayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
        // Any data notice also repaints the row number strip, so its bold and embossed states
        // follow record and selection changes.
        connect(model, &QAbstractItemModel::dataChanged, m_rowNumbers,
                qOverload<>(&QWidget::update));
    }
    updateGeometries();
}

void TRejillaView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // The header shares the view's selection model, so header and cells agree on what is selected.
    if (m_columns)
        m_columns->setSelectionModel(selectionModel);
    QAbstractItemView::setSelectionModel(selectionModel);
}

int TRejillaView::columnWidth(int column) const
{
    // Column widths live in the header sections; without a header every column reads as 0 wide and
    // setting a width does nothing.
    return m_columns ? m_columns->sectionSize(column) : 0;
}

void TRejillaView::setColumnWidth(int column, int width)
{
    if (m_columns)
        m_columns->resizeSection(column, width);
}

void TRejillaView::SetRowHeight(int height)
{
    // Kept at least 1 because RowAt, VisibleRowCount and verticalOffset divide or multiply by it.
    m_rowHeight = std::max(height, 1);
    updateGeometries();
    viewport()->update();
}

void TRejillaView::SetRowNumbersWidth(int width)
{
    m_rowNumbersWidth = std::max(width, 0);
    updateGeometries();
}

void TRejillaView::SetHeaderHeight(int height)
{
    m_headerHeight = std::max(height, 0);
    updateGeometries();
}

int TRejillaView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int TRejillaView::ColumnCount() const
{
    return model() ? model()->columnCount(rootIndex()) : 0;
}

int TRejillaView::VisibleRowCount() const
{
    // At least 1 even on a viewport shorter than a row, so paging and scrollTo always move by some
    // rows.
    return std::max(viewport()->height() / m_rowHeight, 1);
}

int TRejillaView::FirstVisibleRow() const
{
    return verticalScrollBar()->value();
}

// Converts a row to its top y in the viewport, e.g. row 10 with row 4 at the top and 16-pixel rows
// gives 96; clamping to half the int range lets callers add a row height without overflow.
int TRejillaView::RowViewportPosition(int row) const
{
    const qint64 top = qint64(row - FirstVisibleRow()) * m_rowHeight;
    return int(std::clamp<qint64>(top, std::numeric_limits<int>::min() / 2,
                                  std::numeric_limits<int>::max() / 2));
}

int TRejillaView::ColumnViewportPosition(int column) const
{
    return m_columns ? m_columns->sectionViewportPosition(column) : -1;
}

// Rounds y down to whole rows even when it is negative: y 40 with 16-pixel rows gives offset 2, y
// -1 gives -1, the row above the first one shown.
int TRejillaView::RowAt(int y) const
{
    const qint64 offset = y >= 0 ? y / m_rowHeight : -((qint64(-y) + m_rowHeight - 1) / m_rowHeight);
    const qint64 row = FirstVisibleRow() + offset;
    // Points above the first row or below the last one give -1.
    return row >= 0 && row < RowCount() ? int(row) : -1;
}

int TRejillaView::ColumnAt(int x) const
{
    return m_columns ? m_columns->logicalIndexAt(x) : -1;
}

int TRejillaView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int TRejillaView::verticalOffset() const
{
    // Rows scroll whole, so the vertical offset in pixels is the first visible row times the row
    // height.
    return FirstVisibleRow() * m_rowHeight;
}

bool TRejillaView::isIndexHidden(const QModelIndex &index) const
{
    // A column hidden in the header hides every cell in it; rows are never hidden.
    return m_columns && m_columns->isSectionHidden(index.column());
}

QRect TRejillaView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || !m_columns)
        return {};
    // The grid line takes the last pixel of the row and of the column.
    return QRect(ColumnViewportPosition(index.column()), RowViewportPosition(index.row()),
                 columnWidth(index.column()) - 1, m_rowHeight - 1);
}

QModelIndex TRejillaView::indexAt(const QPoint &point) const
{
    const int row = RowAt(point.y());
    const int column = ColumnAt(point.x());
    // Points over the row numbers or the header lie outside the viewport's rows and columns and
    // give an invalid index.
    return row >= 0 && column >= 0 ? model()->index(row, column, rootIndex()) : QModelIndex();
}

void TRejillaView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || !m_columns)
        return;
    // The vertical bar is set to the row that should be on top: PositionAtCenter puts the row half
    // a page down, and EnsureVisible moves only as far as needed, e.g. first row 10, 20 visible
    // and target 35 gives top 16.
    const int row = index.row();
    const int first = FirstVisibleRow();
    const int visible = VisibleRowCount();
    int top = first;
    switch (hint) {
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - visible + 1; break;
    case PositionAtCenter: top = row - visible / 2; break;
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + visible)
            top = row - visible + 1;
        break;
    }
    // The scroll bar clamps the value to its range, so a top past the last full page or below 0 is
    // cut back.
    verticalScrollBar()->setValue(top);

    // The column whole in view where it fits, else its left edge.
    const int left = m_columns->sectionPosition(index.column());
    const int width = columnWidth(index.column());
    const int shown = viewport()->width();
    int offset = horizontalScrollBar()->value();
    // A column wider than the viewport, or one left of the view, is shown from its left edge; one
    // past the right edge is scrolled just enough to show its right edge.
    if (left < offset || width > shown)
        offset = left;
    else if (left + width > offset + shown)
        offset = left + width - shown;
    horizontalScrollBar()->setValue(offset);
    viewport()->update();
}

void TRejillaView::updateGeometries()
{
    // The margins leave room for the row number strip on the left and the header above; both are
    // then placed in that room, outside the viewport.
    setViewportMargins(m_rowNumbersWidth, m_headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_rowNumbers->setGeometry(area.left() - m_rowNumbersWidth, area.top(), m_rowNumbersWidth,
                              area.height());
    const int visible = VisibleRowCount();
    // The range ends where the last page is full, e.g. 100 rows with 20 visible gives 0 to 80;
    // with fewer rows than fit, the range is 0 to 0.
    verticalScrollBar()->setRange(0, std::max(RowCount() - visible, 0));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    if (m_columns) {
        m_columns->setGeometry(area.left(), area.top() - m_headerHeight, area.width(),
                               m_headerHeight);
        horizontalScrollBar()->setRange(0, std::max(m_columns->length() - area.width(), 0));
        horizontalScrollBar()->setPageStep(area.width());
        // A single horizontal step is a quarter of the default column width, 16 pixels for the
        // default of 64, and never less than 1.
        horizontalScrollBar()->setSingleStep(std::max(m_columns->defaultSectionSize() / 4, 1));
        // The header's offset follows the bar so captions stay over their columns.
        m_columns->setOffset(horizontalScrollBar()->value());
    }
    QAbstractItemView::updateGeometries();
}

// The pixel amounts Qt passes are not used to scroll the viewport: the header takes the bar's new
// value and both the cells and the row numbers are repainted.
void TRejillaView::scrollContentsBy(int dx, int)
{
    // Rows scroll a whole row at a time: what shows is painted again.
    if (dx != 0 && m_columns)
        m_columns->setOffset(horizontalScrollBar()->value());
    viewport()->update();
    m_rowNumbers->update();
}

void TRejillaView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // New rows change the vertical range, so the geometry is worked out again after the base class
    // has handled them.
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    m_rowNumbers->update();
}

void TRejillaView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                               const QList<int> &roles)
{
    // The base class unites the rectangles of every cell in the range, and a study's notice
    // covers every cell of the grid: seconds on a large study. What shows is painted again.
    if (topLeft != bottomRight) {
        viewport()->update();
        return;
    }
    // Single-cell notices still go through the base class, which repaints only that cell.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TRejillaView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Without a model or a header only the background is painted.
    if (!model() || !m_columns) {
        painter.fillRect(event->rect(), viewport()->palette().brush(viewport()->backgroundRole()));
        return;
    }
    const QRect area = event->rect();
    const int rows = RowCount();
    const int firstRow = std::max(RowAt(std::max(area.top(), 0)), 0);
    // Columns are walked in visual order from the column at the dirty area's left edge; when its
    // right edge lies past every column, the walk runs to the last one.
    const int firstVisual = std::max(m_columns->visualIndexAt(area.left()), 0);
    int lastVisual = m_columns->visualIndexAt(area.right());
    if (lastVisual < 0)
        lastVisual = m_columns->count() - 1;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The option's base state is kept apart so that each cell starts from it and the selected and
    // focus flags of one cell never carry over to the next.
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    QAbstractItemDelegate *delegate = itemDelegate();
    QItemSelectionModel *selection = selectionModel();
    int bottom = -1;
    int right = -1;
    for (int row = firstRow; row < rows; ++row) {
        const int top = RowViewportPosition(row);
        if (top > area.bottom())
            break;
        bottom = top + m_rowHeight - 1;
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = m_columns->logicalIndex(visual);
            if (m_columns->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = QRect(ColumnViewportPosition(column), top, columnWidth(column) - 1,
                                m_rowHeight - 1);
            // right tracks the right edge of the painted block, including the grid line pixel
            // beside each cell.
            right = std::max(right, option.rect.right() + 1);
            option.state = state;
            if (selection && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            // The focus mark goes only to the current cell, and only while the view has focus.
            if (index == current && hasFocus())
                option.state |= QStyle::State_HasFocus;
            delegate->paint(&painter, option, index);
        }
    }

    // The grid lines, one per row and one per column, along the cells painted.
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    painter.setPen(QPen(QColor::fromRgba(static_cast<QRgb>(gridHint)), 0, Qt::SolidLine));
    // Grid lines start at the first painted column or the dirty area's left edge, whichever lies
    // further right.
    const int left = std::max(area.left(), ColumnViewportPosition(m_columns->logicalIndex(firstVisual)));
    // What no cell nor line covers: past the last column and the last row.
    QRegion uncovered(area);
    // Only the painted block is taken out of the dirty area, so the space past the last column and
    // below the last row is filled with the background.
    if (bottom >= 0 && right >= 0)
        uncovered -= QRect(QPoint(left, std::max(area.top(), RowViewportPosition(firstRow))),
                           QPoint(right, bottom));
    for (const QRect &rect : uncovered)
        painter.fillRect(rect, viewport()->palette().brush(viewport()->backgroundRole()));
    for (int row = firstRow; row < rows; ++row) {
        const int y = RowViewportPosition(row) + m_rowHeight - 1;
        // The same top-of-row test as in the cell loop ends the horizontal lines at the first row
        // below the dirty area.
        if (y - m_rowHeight + 1 > area.bottom())
            break;
        painter.drawLine(left, y, right, y);
    }
    // Vertical lines are drawn only when at least one row was painted, and they stop at the bottom
    // of the last painted row.
    for (int visual = firstVisual; visual <= lastVisual && bottom >= 0; ++visual) {
        const int column = m_columns->logicalIndex(visual);
        if (m_columns->isSectionHidden(column))
            continue;
        const int x = ColumnViewportPosition(column) + columnWidth(column) - 1;
        painter.drawLine(x, std::max(area.top(), 0), x, bottom);
    }
}

QModelIndex TRejillaView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // With no rows, no columns or no header there is nowhere to move and an invalid index is
    // returned.
    if (!model() || !m_columns || RowCount() == 0 || ColumnCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current cell the first move lands on row 0 in the leftmost column on screen.
    if (!current.isValid())
        return model()->index(0, m_columns->logicalIndex(0), rootIndex());
    const int lastRow = RowCount() - 1;
    // Left and right moves work on visual positions, so they follow the columns as they are shown.
    const int lastVisual = m_columns->count() - 1;
    int row = current.row();
    int visual = m_columns->visualIndex(current.column());
    switch (cursorAction) {
    case MoveUp: row = std::max(row - 1, 0); break;
    case MoveDown: row = std::min(row + 1, lastRow); break;
    case MoveLeft: visual = std::max(visual - 1, 0); break;
    case MoveRight: visual = std::min(visual + 1, lastVisual); break;
    // Previous and Next wrap between rows: from the first column of row 5, Previous goes to the
    // last column of row 4; at the grid's first or last cell they stay put.
    case MovePrevious:
        if (visual > 0) {
            --visual;
        } else if (row > 0) {
            --row;
            visual = lastVisual;
        }
        break;
    case MoveNext:
        if (visual < lastVisual) {
            ++visual;
        } else if (row < lastRow) {
            ++row;
            visual = 0;
        }
        break;
    // Home and End go to the first or last column; with Ctrl they also go to the first or last
    // row.
    case MoveHome:
        visual = 0;
        if (modifiers & Qt::ControlModifier)
            row = 0;
        break;
    case MoveEnd:
        visual = lastVisual;
        if (modifiers & Qt::ControlModifier)
            row = lastRow;
        break;
    // Page moves step by the number of visible rows and stop at the first or last row.
    case MovePageUp: row = std::max(row - VisibleRowCount(), 0); break;
    case MovePageDown: row = std::min(row + VisibleRowCount(), lastRow); break;
    }
    return model()->index(row, m_columns->logicalIndex(visual), rootIndex());
}

// Needs the header: with columns in their own order the block is one range; once sections have
// been moved, each column between the two on screen is added on its own, so the block follows what
// is shown.
QItemSelection TRejillaView::CellsBetween(int row1, int column1, int row2, int column2) const
{
    const int top = std::min(row1, row2);
    const int bottom = std::max(row1, row2);
    QItemSelection cells;
    if (!m_columns->sectionsMoved()) {
        cells.select(model()->index(top, std::min(column1, column2), rootIndex()),
                     model()->index(bottom, std::max(column1, column2), rootIndex()));
        return cells;
    }
    // Moved columns: the cells between the two on screen, one column at a time.
    const int first = std::min(m_columns->visualIndex(column1), m_columns->visualIndex(column2));
    const int last = std::max(m_columns->visualIndex(column1), m_columns->visualIndex(column2));
    for (int visual = first; visual <= last; ++visual) {
        const int column = m_columns->logicalIndex(visual);
        cells.select(model()->index(top, column, rootIndex()),
                     model()->index(bottom, column, rootIndex()));
    }
    return cells;
}

void TRejillaView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    // A selection being extended (Shift+click, Shift+moves, a drag) reaches from the grid's
    // anchor to the cell it is extended to. The rectangle Qt hands in starts where Qt's view
    // last saw a click or a plain key, which knows nothing of the moves the window makes itself.
    if (command & QItemSelectionModel::Current) {
        // m_extendedTo is set by selectionCommand or MoveCurrentFromAnchor for the move under way;
        // without one the current cell is the end the selection reaches to.
        const QModelIndex to = m_extendedTo.isValid() ? QModelIndex(m_extendedTo) : currentIndex();
        if (to.isValid())
            selectionModel()->select(
                CellsBetween(m_anchorRow, m_anchorColumn, to.row(), to.column()), command);
        return;
    }
    // Other commands select the block between the cells under the rectangle's corners; a corner
    // outside every cell selects nothing.
    const QRect corners = rect.normalized();
    const QModelIndex topLeft = indexAt(corners.topLeft());
    const QModelIndex bottomRight = indexAt(corners.bottomRight());
    if (!selectionModel() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    selectionModel()->select(CellsBetween(topLeft.row(), topLeft.column(), bottomRight.row(),
                                          bottomRight.column()),
                             command);
}

// Any range touching the visible rows repaints the whole viewport in one region, rather than
// building one rectangle per cell.
QRegion TRejillaView::visualRegionForSelection(const QItemSelection &selection) const
{
    // A selection change repaints what shows of the rows it touches.
    const int first = FirstVisibleRow();
    const int last = first + VisibleRowCount();
    for (const QItemSelectionRange &range : selection)
        if (range.bottom() >= first && range.top() <= last)
            return QRegion(viewport()->rect());
    return {};
}

int TRejillaView::FirstShownColumn() const
{
    // The logical column at the viewport's left edge, or column 0 when no column lies there.
    return std::max(ColumnAt(0), 0);
}

void TRejillaView::StartRowSelection(int row)
{
    if (!model() || !selectionModel() || !m_columns || ColumnCount() == 0 || row < 0)
        return;
    // A row selection puts the current cell and the anchor on the clicked row in the leftmost
    // column shown, so the view does not scroll sideways.
    const int column = FirstShownColumn();
    MoveCurrentFromAnchor(model()->index(row, column, rootIndex()), row, column);
    SelectWholeRows(row, row);
}

void TRejillaView::ExtendRowSelection(int row)
{
    if (!model() || !selectionModel() || !m_columns || ColumnCount() == 0 || row < 0)
        return;
    // Extending keeps the existing anchor and moves only the current cell, which sits in the
    // leftmost column shown.
    MoveCurrentFromAnchor(model()->index(row, FirstShownColumn(), rootIndex()), m_anchorRow,
                          m_anchorColumn);
    SelectWholeRows(m_anchorRow, row);
}

void TRejillaView::SelectWholeRows(int row1, int row2)
{
    // The block runs from the first visual column to the last visual column, so it covers every
    // column however they are ordered; ClearAndSelect drops any earlier block.
    selectionModel()->select(CellsBetween(row1, m_columns->logicalIndex(0), row2,
                                          m_columns->logicalIndex(ColumnCount() - 1)),
                             QItemSelectionModel::ClearAndSelect);
    m_rowNumbers->update();
}

void TRejillaView::StartColumnSelection(int column)
{
    if (!model() || !selectionModel() || RowCount() == 0 || column < 0)
        return;
    // The current cell goes to the first visible row so that selecting a column does not scroll
    // the grid.
    const int row = FirstVisibleRow();
    MoveCurrentFromAnchor(model()->index(row, column, rootIndex()), row, column);
    SelectWholeColumns(column, column);
}

void TRejillaView::ExtendColumnSelection(int column)
{
    if (!model() || !selectionModel() || RowCount() == 0 || column < 0)
        return;
    MoveCurrentFromAnchor(model()->index(FirstVisibleRow(), column, rootIndex()), m_anchorRow,
                          m_anchorColumn);
    SelectWholeColumns(m_anchorColumn, column);
}

void TRejillaView::SelectWholeColumns(int column1, int column2)
{
    // Covers every grid row, including rows left past the record count.
    selectionModel()->select(CellsBetween(0, column1, RowCount() - 1, column2),
                             QItemSelectionModel::ClearAndSelect);
}

void TRejillaView::keyPressEvent(QKeyEvent *event)
{
    bool used = false;
    try {
        // The window's key handler is asked first; a handler that throws has its error shown and
        // the key counts as used.
        used = KeyHandler && KeyHandler(event);
    } catch (const std::exception &error) {
        used = true;
        ReportFailure(error, window()->windowTitle());
    }
    if (used) {
        event->accept();
        return;
    }
    // Keys the handler leaves unused get the base class's cursor moves and selection handling.
    QAbstractItemView::keyPressEvent(event);
}

void TRejillaView::SetAnchor(int row, int column)
{
    // AnchorMoved is emitted only on a real change, since the window refreshes its buttons on it.
    if (row == m_anchorRow && column == m_anchorColumn)
        return;
    m_anchorRow = row;
    m_anchorColumn = column;
    emit AnchorMoved();
}

void TRejillaView::MoveCurrentFromAnchor(const QModelIndex &index, int anchorRow, int anchorColumn)
{
    // m_extendedTo is set around setCurrentIndex so that currentChanged recognises this move and
    // keeps the anchor given here instead of moving it to the new cell; it is cleared afterwards
    // so later moves are treated normally.
    SetAnchor(anchorRow, anchorColumn);
    m_extendedTo = index;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_extendedTo = QPersistentModelIndex();
}

QItemSelectionModel::SelectionFlags TRejillaView::selectionCommand(const QModelIndex &index,
                                                                   const QEvent *event) const
{
    QItemSelectionModel::SelectionFlags command;
    // Only mouse events are rewritten; keys and other events pass to the base class unchanged.
    const auto *mouse = event ? dynamic_cast<const QMouseEvent *>(event) : nullptr;
    if (mouse && (mouse->modifiers() & Qt::ControlModifier)) {
        // The grid's selection is one block, which a click begins and a Shift+click extends:
        // Ctrl adds nothing to a click on a cell, as on a record number or a column header.
        const QMouseEvent plain(mouse->type(), mouse->position(), mouse->scenePosition(),
                                mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                mouse->modifiers() & ~Qt::ControlModifier,
                                mouse->pointingDevice());
        command = QAbstractItemView::selectionCommand(index, &plain);
    } else {
        command = QAbstractItemView::selectionCommand(index, event);
    }
    // A command with Current means the selection is being extended to this index; setSelection and
    // currentChanged read m_extendedTo to tell this apart.
    m_extendedTo = command & QItemSelectionModel::Current ? QPersistentModelIndex(index)
                                                          : QPersistentModelIndex();
    return command;
}

void TRejillaView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // A move that is not an extension makes the new current cell the anchor, so the next Shift
    // move extends from it.
    if (current.isValid() && current != m_extendedTo)
        SetAnchor(current.row(), current.column());
    m_extendedTo = QPersistentModelIndex();
    QAbstractItemView::currentChanged(current, previous);
}

// ---- window ---------------------------------------------------------------------------------

TformRejilla::TformRejilla(QWidget *parent)
    : QWidget(parent), m_model(new TRejillaModel(this)), m_view(new TRejillaView(this)),
      m_evaluator(std::make_unique<TEvaluador>())
{
    // The object names are used to find the widgets: Button() looks the tool buttons up by theirs.
    setObjectName(QStringLiteral("formRejilla"));
    setWindowTitle(QStringLiteral("Tabla de datos"));
    m_view->setObjectName(QStringLiteral("gridDatos"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new TRejillaDelegate(m_model, m_view));
    // Contiguous selection keeps the selection to one block, matching the block that setSelection
    // and CellsBetween build.
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setMouseTracking(true);
    QHeaderView *columns = m_view->horizontalHeader();
    // Sections can be dragged, but ColumnMoved puts each one back and moves the variable in the
    // study instead.
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    columns->setDefaultSectionSize(kDefaultColumnWidth);
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // Rows are 16 pixels, the row number strip 64 wide and the header 18 high, from the constants
    // at the top.
    m_view->SetRowHeight(kDefaultRowHeight);
    m_view->SetRowNumbersWidth(kDefaultColumnWidth);
    m_view->SetHeaderHeight(kDefaultRowHeight + 2);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panelBotones"));
    BuildButtons(panel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_view);
    // Translation runs after the panel and view have been added, so they are in the tree it walks.
    TranslateWidgetTree(this);

    // All of the grid's keys go first to HandleGridKey, which takes Delete and the Ctrl+arrow
    // moves.
    m_view->KeyHandler = [this](QKeyEvent *event) { return HandleGridKey(event); };
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TformRejilla::UpdateButtonsForSelection);
    connect(m_view, &TRejillaView::AnchorMoved, this, &TformRejilla::UpdateButtonsForSelection);
    // A selection is extended after its current cell moved: the buttons follow it there too.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TformRejilla::UpdateButtonsForSelection);
    connect(columns, &QHeaderView::sectionMoved, this, &TformRejilla::ColumnMoved);
    // Only a double click in the first grid column opens the entry form; the row number strip
    // opens it from any row.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            OpenEntryFormAt(index.row() + 1);
    });
    connect(m_view->RowNumbers(), &TRejillaRowNumbers::RowDoubleClicked, this,
            [this](int row) { OpenEntryFormAt(row + 1); });

    // The search dialog's answer is turned into condition, start and direction; a cancelled dialog
    // returns false and leaves the previous search as it was.
    m_searchAsker = [this](QWidget *owner, const QString &condition, SearchAnswer &answer) {
        TformIrReg dialog(owner, condition, m_columnCodeSwitch);
        if (dialog.exec() == QDialog::Rejected)
            return false;
        answer.condition = dialog.Condition();
        // The first radio button means the first selected record, the second the last one, and
        // otherwise the search starts from the current row.
        answer.start = dialog.radioPrinc->isChecked()   ? TSearchStart::FirstSelected
                       : dialog.radioFinal->isChecked() ? TSearchStart::LastSelected
                                                        : TSearchStart::CurrentRow;
        answer.forward = dialog.radioAdelante->isChecked();
        return true;
    };

    SetCurrentCell(0, 0);
    UpdateButtonsForSelection();
    SetGridFontName(CurrentStudy()->Properties().FontNom);
    // The width job is queued, so the columns are measured after construction has finished with
    // the font set just above.
    StartWidthJob();
}

TformRejilla::~TformRejilla() = default;

void TformRejilla::BuildButtons(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Each button is described by its object name, tooltip, caption and the member it calls;
    // Button() finds it again by that name.
    const struct
    {
        const char *name;
        const char *hint;
        const char *symbol;
        void (TformRejilla::*action)();
    } buttons[] = {
        {"btnPriReg", "Ir al primer registro", "|<", &TformRejilla::GoToFirstRecord},
        {"btnUltReg", "Ir al último registro", ">|", &TformRejilla::GoToLastRecord},
        {"btnBorReg", "Borrar registro", "X", &TformRejilla::DeleteSelectedRecords},
        {"btnIrReg", "Buscar registros", "?", &TformRejilla::AskAndSearch},
        {"btnIrSig", "Buscar siguiente", ">", &TformRejilla::SearchNext},
        {"btnIrAnt", "Buscar anterior", "<", &TformRejilla::SearchPrevious},
        {"btnCamCodNom", "Cambiar entre códigos y sus nombres", "C/N",
         &TformRejilla::ToggleCodeNames},
        {"btnRest", "Restablecer", "R", &TformRejilla::Restore},
    };
    for (const auto &spec : buttons) {
        auto *button = new QToolButton(panel);
        button->setObjectName(QLatin1String(spec.name));
        button->setToolTip(QString::fromUtf8(spec.hint));
        button->setText(QString::fromUtf8(spec.symbol));
        button->setAutoRaise(true);
        const auto action = spec.action;
        connect(button, &QToolButton::clicked, this, [this, action] {
            // A failure in any button's action is shown under the window's title and never reaches
            // the event loop.
            try {
                (this->*action)();
            } catch (const std::exception &error) {
                ReportFailure(error, windowTitle());
            }
        });
        layout->addWidget(button);
    }
    layout->addStretch(1);
}

QToolButton *TformRejilla::Button(const char *name) const
{
    // Looked up by object name on each call; the names used must match the ones in BuildButtons,
    // since UpdateButtons uses the result without checking it.
    return findChild<QToolButton *>(QLatin1String(name));
}

void TformRejilla::SetGridFontName(const QString &family)
{
    QFont font = m_view->font();
    // An empty family keeps the view's current family; the header and the row numbers get the same
    // font so all three line up.
    if (!family.isEmpty())
        font.setFamily(family);
    m_view->setFont(font);
    m_view->horizontalHeader()->setFont(font);
    m_view->RowNumbers()->setFont(font);
    m_view->viewport()->update();
}

void TformRejilla::SetCurrentCell(int row, int column)
{
    // Row and column are clamped into the grid's current size before use.
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    column = std::clamp(column, 0, m_model->columnCount() - 1);
    // The anchor is set first, so the currentChanged that follows finds it already in place;
    // ClearAndSelect leaves only this cell selected.
    m_view->SetAnchor(row, column);
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                              QItemSelectionModel::ClearAndSelect);
}

QRect TformRejilla::SelectionBounds() const
{
    // The bounds of all selected ranges together, with columns along x and rows along y; with
    // nothing selected it is the current cell alone, or cell 0,0 when there is no current cell.
    const QItemSelection selection = m_view->selectionModel()->selection();
    if (selection.isEmpty()) {
        const QModelIndex current = m_view->currentIndex();
        return QRect(std::max(current.column(), 0), std::max(current.row(), 0), 1, 1);
    }
    int top = selection.first().top(), bottom = selection.first().bottom();
    int left = selection.first().left(), right = selection.first().right();
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int TformRejilla::LastVariableColumn() const
{
    // The last column mapped to a variable, or the grid's last column when no column is mapped.
    const int count = m_model->VariableColumnCount();
    return count > 0 ? count - 1 : m_model->columnCount() - 1;
}

int TformRejilla::LastRecordRow() const
{
    // The last record's row, or the grid's last row when the study has no records.
    const int records = StudyRecordCount();
    return records > 0 ? records - 1 : m_model->rowCount() - 1;
}

void TformRejilla::UpdateButtonsForSelection()
{
    // Whichever end the selection was begun at, "Borrar registro" deletes the existing records
    // among its rows: its top row decides.
    const QRect bounds = SelectionBounds();
    // Column and row are passed 1-based; UpdateButtons uses only the row.
    UpdateButtons(bounds.left() + 1, bounds.top() + 1);
}

void TformRejilla::UpdateButtons(int, int row)
{
    const int records = StudyRecordCount();
    // Deleting is allowed when the selection's top row is an existing record, e.g. with 10 records
    // a top row of 10 (1-based) enables it and 11 does not.
    Button("btnBorReg")->setEnabled(row - 1 < records);
    // Searching needs more than one record; an empty study also forgets the stored condition, so
    // Next and Previous turn off.
    Button("btnIrReg")->setEnabled(records > 1);
    if (records == 0)
        m_searchCondition.clear();
    Button("btnIrSig")->setEnabled(!m_searchCondition.isEmpty());
    Button("btnIrAnt")->setEnabled(!m_searchCondition.isEmpty());
    Button("btnCamCodNom")->setEnabled(records >= 1);
}

void TformRejilla::RebuildGrid(bool allColumns)
{
    // Code compiled for the old variable positions must never run again.
    m_evaluator = std::make_unique<TEvaluador>();
    // With no variables the column list is emptied and the view reset to the top left; the search
    // condition and the width job are left as they are.
    if (StudyVariableCount() == 0) {
        m_model->ClearColumns();
        SetCurrentCell(0, 0);
        m_view->scrollToTop();
        m_view->horizontalScrollBar()->setValue(0);
        m_view->setFocus();
        m_view->viewport()->update();
        UpdateButtonsForSelection();
        return;
    }
    // A full rebuild maps the columns to the variables again; otherwise the existing mapping is
    // kept and only refreshed.
    if (allColumns)
        m_model->SetAllColumns();
    else
        m_model->StudyChanged();
    // Every rebuild returns to the top left cell and drops the stored search condition.
    SetCurrentCell(0, 0);
    m_view->scrollToTop();
    m_view->horizontalScrollBar()->setValue(0);
    m_view->viewport()->update();
    m_searchCondition.clear();
    UpdateButtonsForSelection();
    emit SelectionStatusChanged();
    StartWidthJob();
}

void TformRejilla::StartWidthJob()
{
    // A newer job makes the ones still queued no-ops.
    const std::uint64_t generation = ++m_widthGeneration;
    // Each call bumps the generation, and a queued job runs only if no newer call has been made
    // since: two calls queue jobs 5 and 6, and only job 6 adjusts the widths.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_widthGeneration)
                AdjustColumnWidths();
        },
        Qt::QueuedConnection);
}

void TformRejilla::AdjustColumnWidths()
{
    try {
        const QFontMetrics metrics(m_view->font());
        // Only columns mapped to a variable are measured; the others keep their widths.
        for (int column = 0; column < m_model->VariableColumnCount(); ++column) {
            const TVariable *variable = m_model->ColumnVariableObject(column);
            if (!variable)
                continue;
            m_view->setColumnWidth(
                column, VariableColumnWidth(*variable,
                                            metrics.horizontalAdvance(variable->GetName()),
                                            m_model->ShowCodeNames()));
        }
    } catch (...) {
        // Widths that cannot be worked out stay as they are.
    }
}

std::vector<std::pair<int, int>> TformRejilla::SelectedRowRuns(int column) const
{
    const QItemSelection selection = m_view->selectionModel()->selection();
    std::vector<std::pair<int, int>> runs;
    if (selection.isEmpty()) {
        const QModelIndex current = m_view->currentIndex();
        if (current.column() == column)
            runs.emplace_back(current.row(), current.row());
        return runs;
    }
    for (const QItemSelectionRange &range : selection)
        if (range.left() <= column && column <= range.right())
            runs.emplace_back(range.top(), range.bottom());
    std::sort(runs.begin(), runs.end());
    // Runs that overlap or touch become one, so that no cell is emptied twice.
    std::vector<std::pair<int, int>> merged;
    for (const auto &run : runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    return merged;
}

void TformRejilla::ClearSelectedCells()
{
    m_view->setFocus();
    const QRect bounds = SelectionBounds();
    {
        // A column at a time, and one repaint for them all: Ctrl+A then Delete on a large study
        // empties millions of cells.
        const TRejillaModel::TChangesHeld held(*m_model);
        // Only selected columns mapped to a variable are emptied, and each column only over the
        // rows actually selected in it.
        const int lastColumn = std::min(bounds.right(), m_model->VariableColumnCount() - 1);
        for (int column = bounds.left(); column <= lastColumn; ++column) {
            const int variable = m_model->ColumnVariable(column);
            if (variable < 0)
                continue;
            for (const auto &[first, last] : SelectedRowRuns(column))
                StudyClearCells(variable, first, last);
        }
    }
    // Afterwards the current cell goes to the block's top left corner, which also leaves only that
    // cell selected, and the study is marked modified.
    SetCurrentCell(bounds.top(), bounds.left());
    SetStudyModified(true);
}

void TformRejilla::GoToFirstRecord()
{
    m_view->setFocus();
    SetCurrentCell(0, 0);
}

void TformRejilla::GoToLastRecord()
{
    m_view->setFocus();
    // Goes to the last record in the last variable column, using the fallbacks of those helpers on
    // an empty study.
    SetCurrentCell(LastRecordRow(), LastVariableColumn());
}

void TformRejilla::DeleteSelectedRecords()
{
    // A locked study deletes nothing, and the question is asked before any change is made.
    if (StudyLocked())
        return;
    m_view->setFocus();
    if (AskYesNo(Translate(QStringLiteral("¿ Está seguro que desea borrar los registros ?")),
                 Translate(QStringLiteral("Borrar registro"))) == vexaldrin::IdNo)
        return;
    const QRect bounds = SelectionBounds();
    // Every row from the top of the selection to its bottom is passed for deletion, whatever
    // columns were selected.
    StudyDeleteRecords(bounds.top(), bounds.bottom());
    SetStudyModified(true);
    // The model is refreshed by hand after the deletion, then the buttons are updated for the new
    // record count.
    m_model->StudyChanged();
    emit SelectionStatusChanged();
    UpdateButtonsForSelection();
}

void TformRejilla::ToggleCodeNames()
{
    // Widths depend on whether code names are shown, so they are worked out again through a fresh
    // width job.
    m_model->SetShowCodeNames(!m_model->ShowCodeNames());
    StartWidthJob();
    m_view->viewport()->update();
}

void TformRejilla::Restore()
{
    m_view->setFocus();
    RebuildGrid(true);
    // The width job queued by the rebuild runs after this loop, so columns mapped to a variable
    // end at their computed widths and only the others keep the default.
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, kDefaultColumnWidth);
}

void TformRejilla::AskAndSearch()
{
    m_view->setFocus();
    if (!m_searchAsker)
        return;
    SearchAnswer answer;
    // The asker is handed the current condition, so the dialog opens with the last search; a
    // cancelled dialog changes nothing.
    if (!m_searchAsker(this, m_searchCondition, answer))
        return;
    m_searchCondition = answer.condition;
    m_searchStart = answer.start;
    m_searchForward = answer.forward;
    // The new search is run at once in the chosen direction, then the buttons update, since Next
    // and Previous depend on the stored condition.
    SearchNext();
    UpdateButtonsForSelection();
}

void TformRejilla::SearchNext()
{
    m_view->setFocus();
    Search(m_searchForward);
}

void TformRejilla::SearchPrevious()
{
    m_view->setFocus();
    // Previous runs the stored search in the opposite direction to the one chosen in the dialog.
    Search(!m_searchForward);
}

void TformRejilla::Search(bool forward)
{
    if (m_searchCondition.isEmpty())
        return;
    const QModelIndex current = m_view->currentIndex();
    // The current row, or row 0 without one, is where a search from the current row starts.
    const int found = FindRecordMeeting(*m_evaluator, m_searchCondition, m_searchStart, forward,
                                        std::max(current.row(), 0));
    if (found < 0) {
        ShowInfoBox(Translate(QStringLiteral("No se han encontrado más registros que")) +
                        QStringLiteral(" ") + Translate(QStringLiteral("cumplan la condición")),
                    Translate(QStringLiteral("Ir a registro")));
        return;
    }
    // The record found becomes the current cell in the same column, and the view scrolls to show
    // it.
    SetCurrentCell(found, std::max(current.column(), 0));
    m_view->scrollTo(m_view->currentIndex());
}

void TformRejilla::OpenEntryFormAt(int row)
{
    // The row is 1-based; rows outside the records, a locked study or a missing opener do nothing.
    if (row < 1 || row > StudyRecordCount() || StudyLocked() || !m_entryFormOpener)
        return;
    try {
        // The opener gets the study's stored TipusGrav and the record's 0-based index.
        m_entryFormOpener(this, CurrentStudy()->Properties().TipusGrav, row - 1);
    } catch (const std::exception &error) {
        ReportFailure(error, windowTitle());
    }
}

void TformRejilla::ColumnMoved(int, int oldVisualIndex, int newVisualIndex)
{
    // The columns keep their places on screen; the variables move in the study instead.
    QHeaderView *columns = m_view->horizontalHeader();
    {
        // Signals are blocked while the section is moved back, so this slot is not entered a
        // second time by its own move.
        const QSignalBlocker blocker(columns);
        columns->moveSection(newVisualIndex, oldVisualIndex);
    }
    const int variableColumns = m_model->VariableColumnCount();
    // Moves are applied only between columns mapped to variables and only on an unlocked study;
    // other drags are simply undone.
    if (StudyLocked() || oldVisualIndex >= variableColumns || newVisualIndex >= variableColumns)
        return;
    try {
        // After the variable moves in the study, the grid is rebuilt with all columns so they map
        // to the new variable order.
        StudyMoveVariable(m_model->ColumnVariable(oldVisualIndex),
                          m_model->ColumnVariable(newVisualIndex), true);
        emit StudyStructureChanged();
        SetStudyModified(true);
        RebuildGrid(true);
    } catch (const std::exception &error) {
        ReportFailure(error, windowTitle());
    }
}

bool TformRejilla::HandleGridKey(QKeyEvent *event)
{
    // Delete empties the selected cells and is always taken; any other key without Ctrl goes back
    // to the view.
    if (event->key() == Qt::Key_Delete) {
        ClearSelectedCells();
        return true;
    }
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    // Ctrl+Left and Ctrl+Right jump to the first or last variable column, Ctrl+Up and Ctrl+Down to
    // the first or last record; any other Ctrl key is left to the view.
    const QModelIndex current = m_view->currentIndex();
    int row = std::max(current.row(), 0);
    int column = std::max(current.column(), 0);
    switch (event->key()) {
    case Qt::Key_Left:
        column = 0;
        break;
    case Qt::Key_Right:
        column = LastVariableColumn();
        break;
    case Qt::Key_Up:
        row = 0;
        break;
    case Qt::Key_Down:
        row = LastRecordRow();
        break;
    default:
        return false;
    }
    // Without Shift the jump just moves the current cell and scrolls to it.
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        SetCurrentCell(row, column);
        m_view->scrollTo(m_view->currentIndex());
        return true;
    }
    // The selection reaches from its anchor to the column or row.
    const QRect bounds = SelectionBounds();
    int top = bounds.top(), bottom = bounds.bottom();
    int left = bounds.left(), right = bounds.right();
    const int anchorRow = m_view->AnchorRow();
    const int anchorColumn = m_view->AnchorColumn();
    // With Shift only the axis of the key changes: with the anchor on row 5, Ctrl+Shift+Up selects
    // rows 0 to 5 and keeps the block's columns.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        left = std::min(anchorColumn, column);
        right = std::max(anchorColumn, column);
    } else {
        top = std::min(anchorRow, row);
        bottom = std::max(anchorRow, row);
    }
    const QItemSelection selection(m_model->index(top, left), m_model->index(bottom, right));
    // The block replaces the selection directly and the current cell stays where it was, so the
    // anchor is untouched for the next extension.
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_view->viewport()->update();
    return true;
}
