// TformInfEst, the variable table window: the study's description and one row per variable, kept
// in step with the study's change notices.

#include "app/FRInfEst.h"

#include "app/CellText.h"
#include "app/Languages.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "platform/LanguageDictionary.h"
#include "platform/LineBreaks.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using vexaldrin::Translate;

namespace {

// The header background colour, passed through ColorFromBgr.
constexpr int kFixedColour = 0x5A9AEF;
// Every row has this fixed height; the vertical header is set so its sections are not resized.
constexpr int kRowHeight = 16;
// The first value is the vertical header's width; the other three are the first widths of the
// name, kind and extra text columns.
constexpr std::array<int, 4> kDesignWidths = {64, 199, 139, 545};

enum Column
{
    ColumnName,
    ColumnKind,
    ColumnExtraText,
    // Three columns; the std::array<int, 3> width arrays depend on this count.
    ColumnCount
};

// The text of one variable column, "" outside the study.
QString VariableColumnText(const TEstudi &study, int variable, int column)
{
    const TVariable *var = study.VariableAt(variable);
    // A null variable, such as the blank row 0 of an empty study, gives empty text in every
    // column.
    if (!var)
        return QString();
    switch (column) {
    case ColumnName: return var->GetName();
    case ColumnKind: return StudyVariableKindName(var->GetKind());
    case ColumnExtraText: return var->GetLabel();
    default: return QString();
    }
}

QFont StudyFont(const TEstudi &study, const QFont &base)
{
    QFont font = base;
    // Only the family comes from the study, and only when its properties name one; size and style
    // stay as in `base`.
    const QString &name = study.Properties().FontNom;
    if (!name.isEmpty())
        font.setFamily(name);
    return font;
}

// What a cell takes besides its text: the grid line and the style's margin either side of the
// text.
int CellMargins(const QTableView &grid)
{
    // With a text margin of 3 and the grid shown, a cell needs 2 × 3 + 1 = 7 pixels besides its
    // text.
    return 2 * ItemTextMargin(&grid) + (grid.showGrid() ? 1 : 0);
}

} // namespace

TVariableTableModel::TVariableTableModel(TEstudi &study, QObject *parent)
    : QAbstractTableModel(parent), m_study(study)
{
    // The model follows the study's change notices from construction on, and stops listening in
    // its destructor. The study, held by reference, must outlive the model.
    m_study.AddObserver(this);
}

TVariableTableModel::~TVariableTableModel()
{
    m_study.RemoveObserver(this);
}

int TVariableTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // There is at least one row: an empty study shows one blank row 0. The insert and remove
    // handlers below keep the row count in step with this.
    return std::max(1, m_study.VariableCount());
}

int TVariableTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TVariableTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return VariableText(index.row(), index.column());
}

QString TVariableTableModel::VariableText(int variable, int column) const
{
    return VariableColumnText(m_study, variable, column);
}

QVariant TVariableTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    switch (section) {
    case ColumnName: return Translate(QStringLiteral("Nombre"));
    case ColumnKind: return Translate(QStringLiteral("Tipo"));
    case ColumnExtraText: return Translate(QStringLiteral("Texto Extra"));
    default: return QVariant();
    }
}

void TVariableTableModel::RefreshRows()
{
    // Covers every row and column, for changes such as labels that send no row notice.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void TVariableTableModel::RowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TVariableTableModel::VariablesAboutToBeInserted(int first, int last)
{
    // Reads the count before the study changes. For an empty study the first new variable fills
    // the blank row 0, so only the rest are inserted. Inserting variables 0 to 2 inserts rows 1 to
    // 2 and refreshes row 0; inserting variable 0 alone inserts nothing.
    m_changesEmptyRow = m_study.VariableCount() == 0;
    const int firstRow = m_changesEmptyRow ? 1 : first;
    const int lastRow = m_changesEmptyRow ? last - first : last;
    m_rowsChanging = firstRow <= lastRow;
    if (m_rowsChanging)
        beginInsertRows(QModelIndex(), firstRow, lastRow);
}

void TVariableTableModel::VariablesInserted(int /*first*/, int /*last*/)
{
    if (m_rowsChanging)
        endInsertRows();
    // After the insert, row 0 is refreshed to show the variable that took the blank row.
    if (m_changesEmptyRow)
        RowChanged(0);
    m_rowsChanging = m_changesEmptyRow = false;
}

void TVariableTableModel::VariablesAboutToBeRemoved(int first, int last)
{
    // Removing every variable keeps row 0 as the blank row. With 3 variables, removing 0 to 2
    // removes rows 1 to 2; with 1 variable, removing it removes no row and only blanks row 0.
    const int count = m_study.VariableCount();
    m_changesEmptyRow = last - first + 1 >= count;
    const int firstRow = m_changesEmptyRow ? 1 : first;
    const int lastRow = m_changesEmptyRow ? count - 1 : last;
    m_rowsChanging = firstRow <= lastRow;
    if (m_rowsChanging)
        beginRemoveRows(QModelIndex(), firstRow, lastRow);
}

void TVariableTableModel::VariablesRemoved(int /*first*/, int /*last*/)
{
    if (m_rowsChanging)
        endRemoveRows();
    if (m_changesEmptyRow)
        RowChanged(0);
    m_rowsChanging = m_changesEmptyRow = false;
}

void TVariableTableModel::VariableAboutToBeMoved(int from, int to)
{
    // Qt wants the destination row before the move, so a move down targets to + 1; moving 2 to 5
    // gives destination 6. beginMoveRows returns false for a move it does not take, such as from
    // equal to to, and then VariableMoved ends nothing.
    m_rowsChanging =
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void TVariableTableModel::VariableMoved(int /*from*/, int /*to*/)
{
    // endMoveRows is called only after a successful beginMoveRows, and the flag is cleared for the
    // next notice.
    if (m_rowsChanging)
        endMoveRows();
    m_rowsChanging = false;
}

void TVariableTableModel::VariableRenamed(int variable, const QString & /*oldName*/)
{
    // A rename touches only its own row, and the name is read again from the study.
    RowChanged(variable);
}

void TVariableTableModel::VariableReplaced(int variable)
{
    RowChanged(variable);
}

void TVariableTableModel::StudyAboutToBeReset()
{
    // The study's reset notices are passed through as one model reset, with begin and end paired.
    beginResetModel();
}

void TVariableTableModel::StudyReset()
{
    endResetModel();
}

TformInfEst::TformInfEst(TEstudi &study, QWidget *parent) : QWidget(parent), m_study(study)
{
    setWindowTitle(QStringLiteral("Tabla de variables"));

    auto *descriptionGroup = new QGroupBox(QStringLiteral("Descripción"), this);
    // The description box is kept at a fixed height; the variable list takes all the height left
    // over.
    descriptionGroup->setFixedHeight(65);
    m_description = new QPlainTextEdit(descriptionGroup);
    m_description->setObjectName(QStringLiteral("memoDes"));
    m_description->setReadOnly(true);
    // A vertical scroll bar is always shown, even when the description is short.
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Watched by eventFilter, which hands focus on to the grid.
    m_description->installEventFilter(this);
    auto *descriptionLayout = new QVBoxLayout(descriptionGroup);
    descriptionLayout->setContentsMargins(4, 2, 4, 4);
    descriptionLayout->addWidget(m_description);

    auto *listGroup = new QGroupBox(QStringLiteral("Lista de variables"), this);
    m_model = new TVariableTableModel(m_study, this);
    m_grid = new QTableView(listGroup);
    m_grid->setObjectName(QStringLiteral("gridLisVar"));
    m_grid->setModel(m_model);
    // One cell at a time can be selected, and cells cannot be edited.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header keeps the first design width, whatever row numbers it shows.
    m_grid->verticalHeader()->setFixedWidth(kDesignWidths[0]);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setHighlightSections(false);
    // One style sheet serves both headers: white bold text on the fixed colour.
    const QString headerStyle =
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; "
                       "font-weight: bold; border: 1px solid gray; padding-left: 2px; }")
            .arg(ColorFromBgr(kFixedColour).name());
    m_grid->horizontalHeader()->setStyleSheet(headerStyle);
    m_grid->verticalHeader()->setStyleSheet(headerStyle);
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setColumnWidth(column, kDesignWidths[column + 1]);
    auto *listLayout = new QVBoxLayout(listGroup);
    listLayout->setContentsMargins(4, 2, 4, 4);
    listLayout->addWidget(m_grid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(descriptionGroup);
    layout->addWidget(listGroup, 1);
    TranslateWidgetTree(this);

    // The grid shows the study's font from the start; AdjustColumnWidths sets it again on every
    // refresh.
    m_grid->setFont(StudyFont(m_study, m_grid->font()));
}

void TformInfEst::RefreshTable()
{
    // The description's line breaks become LF for the text box.
    m_description->setPlainText(vexaldrin::WithLfLineBreaks(m_study.Description()));
    // The rows follow the study's notices; labels and descriptions send none.
    m_model->RefreshRows();
    AdjustColumnWidths();
}

std::array<int, 3> TformInfEst::GrownColumnWidths(const TEstudi &study,
                                                  const std::array<int, 3> &current,
                                                  const QFontMetricsF &metrics, int cellMargins)
{
    // Widths only grow from `current`, never shrink. A text 80.3 pixels wide with 7 pixels of
    // margins needs 81 + 7 = 88, so a column 139 wide stays 139.
    std::array<int, 3> widths = current;
    // Reads every cell of every variable once for each call.
    const int count = study.VariableCount();
    for (int variable = 0; variable < count; ++variable) {
        for (int column = 0; column < ColumnCount; ++column) {
            // A text a fraction of a pixel wider than the room is cut short.
            const int width = int(std::ceil(metrics.horizontalAdvance(
                                  VariableColumnText(study, variable, column)))) +
                              cellMargins;
            widths[column] = std::max(widths[column], width);
        }
    }
    return widths;
}

void TformInfEst::AdjustColumnWidths()
{
    // The font is set before measuring, so the widths match the font the grid draws with.
    m_grid->setFont(StudyFont(m_study, m_grid->font()));
    std::array<int, 3> current;
    for (int column = 0; column < ColumnCount; ++column)
        current[column] = m_grid->columnWidth(column);
    const std::array<int, 3> widths =
        GrownColumnWidths(m_study, current, QFontMetricsF(m_grid->font()), CellMargins(*m_grid));
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setColumnWidth(column, widths[column]);
}

bool TformInfEst::eventFilter(QObject *watched, QEvent *event)
{
    // The description is only read: the keyboard belongs to the list.
    if (watched == m_description && event->type() == QEvent::FocusIn)
        m_grid->setFocus();
    return QWidget::eventFilter(watched, event);
}
