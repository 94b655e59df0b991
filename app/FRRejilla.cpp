#include "app/FRRejilla.h"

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
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using vexaldrin::Translate;

namespace {

// The colour of the fixed row and column, 0x00BBGGRR.
constexpr int kFixedColourBgr = 0xBD916C;
constexpr int kDefaultRowHeight = 16;
constexpr int kDefaultColumnWidth = 64;
constexpr int kMaximumValueWidth = 180;

bool RightAlignedKind(std::uint8_t valueKind)
{
    return valueKind == 1 || valueKind == 3 || valueKind == 4;
}

// A failure of the core reached from a user action: said, never passed to the event loop.
void ReportFailure(const std::exception &error, const QString &caption)
{
    ShowErrorBox(QString::fromLocal8Bit(error.what()), caption);
}

QFont BoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

// ---- plain functions ------------------------------------------------------------------------

QString HeaderCaption(const QString &name)
{
    QString caption = name.toLower();
    if (!caption.isEmpty())
        caption[0] = caption[0].toUpper();
    return caption;
}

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

int VariableColumnWidth(const TVariable &variable, int nameWidth, bool showCodeNames)
{
    long long width = 32;
    const long long byName = (long long)nameWidth + 10;
    if (byName > width)
        width = byName;
    long long perValue = 1;
    if (showCodeNames) {
        const int codes = variable.CodeCount();
        if (codes > 0) {
            long long letters = 0;
            for (int i = 0; i < codes; ++i)
                letters += variable.GetCodeLabel(i).size();
            perValue = letters / (2LL * codes);
        }
    }
    const long long byValue = perValue * (long long)variable.Width + 10;
    if (byValue > width)
        width = byValue;
    if (byValue > kMaximumValueWidth)
        width = kMaximumValueWidth;
    return int(std::clamp<long long>(width, 0, 1 << 20));
}

int FindRecordMeeting(TEvaluador &evaluator, const QString &condition, TSearchStart start,
                      bool forward, int currentRecord)
{
    const auto step = [forward] {
        return forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord();
    };
    switch (start) {
    case TSearchStart::FirstSelected:
        // With nothing selected there is no record to start from.
        if (!StudyFirstSelectedRecord())
            return -1;
        break;
    case TSearchStart::LastSelected:
        if (!StudyLastSelectedRecord())
            return -1;
        break;
    case TSearchStart::CurrentRow:
        SetStudyCurrentRecord(currentRecord);
        if (!step())
            return -1;
        break;
    }
    for (;;) {
        bool holds = false;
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
    StudyNotices(TRejillaModel &model, TEstudi &study) : m_model(model), m_study(study)
    {
        m_study.AddObserver(this);
    }
    ~StudyNotices() override { m_study.RemoveObserver(this); }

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

TRejillaModel::~TRejillaModel() = default;

int TRejillaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TRejillaModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

bool TRejillaModel::IsStudyCell(int row, int column) const
{
    return row >= 0 && row < StudyRecordCount() && ColumnVariable(column) >= 0;
}

QVariant TRejillaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IsStudyCell(index.row(), index.column()))
        return {};
    const int variable = ColumnVariable(index.column());
    try {
        if (role == Qt::DisplayRole) {
            if (!m_showCodeNames)
                return StudyCellRawText(index.row(), variable);
            const TValueLabels labels =
                CollectValueLabels(ColumnVariableObject(index.column()),
                                   StudyCellText(index.row(), variable), true, false);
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
    return {};
}

QVariant TRejillaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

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
    return cell ? cell->Variable() : nullptr;
}

void TRejillaModel::SetAllColumns()
{
    const int count = StudyVariableCount();
    m_columnVariables.resize(count);
    for (int i = 0; i < count; ++i)
        m_columnVariables[i] = i;
    GrowToStudy();
    StudyChanged();
}

void TRejillaModel::ClearColumns()
{
    m_columnVariables.clear();
    StudyChanged();
}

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
    if (m_showCodeNames == show)
        return;
    m_showCodeNames = show;
    StudyChanged();
}

void TRejillaModel::StudyChanged()
{
    GrowToStudy();
    // Views ask only for what they show, so one notice over the whole range costs one screen.
    emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, m_columnCount - 1);
    emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
}

// ---- fixed row and column -------------------------------------------------------------------

TRejillaHeader::TRejillaHeader(Qt::Orientation orientation, TRejillaModel *model,
                               QWidget *parent)
    : QHeaderView(orientation, parent), m_model(model)
{
}

void TRejillaHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    try {
        painter->setBrush(ColorFromBgr(kFixedColourBgr));
        painter->setPen(Qt::black);
        QFont normal = font();
        const QColor lines = palette().color(QPalette::Dark);
        if (orientation() == Qt::Horizontal) {
            const TVariable *variable = m_model->ColumnVariableObject(logicalIndex);
            if (variable) {
                painter->setFont(BoldFont(normal));
                painter->setPen(Qt::white);
                const QString text = FitHeaderText(HeaderCaption(variable->GetName()),
                                                   painter->fontMetrics(), rect.width());
                DrawCellText(text, *painter, rect, 0, false);
            } else {
                painter->setFont(normal);
                DrawCellText(Translate(QStringLiteral("Var%1")).arg(logicalIndex + 1), *painter,
                             rect, 1, false);
            }
        } else {
            const QString number = QString::number(logicalIndex + 1);
            if (logicalIndex < StudyRecordCount()) {
                painter->setFont(BoldFont(normal));
                painter->setPen(Qt::white);
                DrawCellText(number, *painter, rect, 0, !StudyIsRecordSelected(logicalIndex));
            } else {
                painter->setFont(normal);
                DrawCellText(number, *painter, rect, 0, false);
            }
        }
        painter->setPen(lines);
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    } catch (...) {
        // A header that cannot be drawn stays as filled.
    }
    painter->restore();
}

// ---- cells ----------------------------------------------------------------------------------

TRejillaDelegate::TRejillaDelegate(TRejillaModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

void TRejillaDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QRect cell = option.rect;
    painter->save();
    painter->setFont(option.font);
    painter->setBrush(selected ? option.palette.color(QPalette::Highlight)
                               : option.palette.color(QPalette::Base));
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : option.palette.color(QPalette::Text));
    try {
        const int record = index.row();
        const int variable = m_model->ColumnVariable(index.column());
        if (variable >= 0 && record < StudyRecordCount()) {
            if (m_model->ShowCodeNames()) {
                const QString text = StudyCellText(record, variable);
                StudyNoteCellShown(variable, text, false);
                DrawValueLabels(m_model->ColumnVariableObject(index.column()), text, *painter,
                                selected, true, false, cell);
            } else {
                const TVariable *object = m_model->ColumnVariableObject(index.column());
                const bool right = object && RightAlignedKind(object->GetValueKind());
                const QString text = StudyCellRawText(record, variable);
                StudyNoteCellShown(variable, text, true);
                DrawCellText(text, *painter, cell, right ? 2 : 0, false);
            }
        } else {
            painter->fillRect(cell, painter->brush());
        }
    } catch (...) {
        // A cell that cannot be drawn stays as filled.
    }
    painter->restore();
}

// ---- view -----------------------------------------------------------------------------------

void TRejillaView::keyPressEvent(QKeyEvent *event)
{
    bool used = false;
    try {
        used = KeyHandler && KeyHandler(event);
    } catch (const std::exception &error) {
        used = true;
        ReportFailure(error, window()->windowTitle());
    }
    if (used) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags TRejillaView::selectionCommand(const QModelIndex &index,
                                                                   const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    m_extendedTo = command & QItemSelectionModel::Current ? QPersistentModelIndex(index)
                                                          : QPersistentModelIndex();
    return command;
}

void TRejillaView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (current.isValid() && current != m_extendedTo)
        SetAnchor(current.row(), current.column());
    m_extendedTo = QPersistentModelIndex();
    QTableView::currentChanged(current, previous);
}

// ---- window ---------------------------------------------------------------------------------

TformRejilla::TformRejilla(QWidget *parent)
    : QWidget(parent), m_model(new TRejillaModel(this)), m_view(new TRejillaView(this)),
      m_evaluator(std::make_unique<TEvaluador>())
{
    setObjectName(QStringLiteral("formRejilla"));
    setWindowTitle(QStringLiteral("Tabla de datos"));
    m_view->setObjectName(QStringLiteral("gridDatos"));
    m_view->setHorizontalHeader(new TRejillaHeader(Qt::Horizontal, m_model, m_view));
    m_view->setVerticalHeader(new TRejillaHeader(Qt::Vertical, m_model, m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new TRejillaDelegate(m_model, m_view));
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setShowGrid(true);
    m_view->setMouseTracking(true);
    QHeaderView *columns = m_view->horizontalHeader();
    QHeaderView *rows = m_view->verticalHeader();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    columns->setDefaultSectionSize(kDefaultColumnWidth);
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setHighlightSections(false);
    rows->setFixedWidth(kDefaultColumnWidth);
    columns->setFixedHeight(kDefaultRowHeight + 2);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panelBotones"));
    BuildButtons(panel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_view);
    TranslateWidgetTree(this);

    m_view->KeyHandler = [this](QKeyEvent *event) { return HandleGridKey(event); };
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TformRejilla::UpdateButtonsForAnchor);
    connect(columns, &QHeaderView::sectionMoved, this, &TformRejilla::ColumnMoved);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            OpenEntryFormAt(index.row() + 1);
    });
    connect(rows, &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { OpenEntryFormAt(section + 1); });

    m_searchAsker = [this](QWidget *owner, const QString &condition, SearchAnswer &answer) {
        TformIrReg dialog(owner, condition, m_columnCodeSwitch);
        if (dialog.exec() == QDialog::Rejected)
            return false;
        answer.condition = dialog.Condition();
        answer.start = dialog.radioPrinc->isChecked()   ? TSearchStart::FirstSelected
                       : dialog.radioFinal->isChecked() ? TSearchStart::LastSelected
                                                        : TSearchStart::CurrentRow;
        answer.forward = dialog.radioAdelante->isChecked();
        return true;
    };

    SetCurrentCell(0, 0);
    UpdateButtonsForAnchor();
    SetGridFontName(CurrentStudy()->Properties().FontNom);
    StartWidthJob();
}

TformRejilla::~TformRejilla() = default;

void TformRejilla::BuildButtons(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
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
    return findChild<QToolButton *>(QLatin1String(name));
}

void TformRejilla::SetGridFontName(const QString &family)
{
    QFont font = m_view->font();
    if (!family.isEmpty())
        font.setFamily(family);
    m_view->setFont(font);
    m_view->horizontalHeader()->setFont(font);
    m_view->verticalHeader()->setFont(font);
    m_view->viewport()->update();
}

void TformRejilla::SetCurrentCell(int row, int column)
{
    row = std::clamp(row, 0, m_model->rowCount() - 1);
    column = std::clamp(column, 0, m_model->columnCount() - 1);
    m_view->SetAnchor(row, column);
    m_view->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                              QItemSelectionModel::ClearAndSelect);
}

QRect TformRejilla::SelectionBounds() const
{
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
    const int count = m_model->VariableColumnCount();
    return count > 0 ? count - 1 : m_model->columnCount() - 1;
}

int TformRejilla::LastRecordRow() const
{
    const int records = StudyRecordCount();
    return records > 0 ? records - 1 : m_model->rowCount() - 1;
}

void TformRejilla::UpdateButtonsForAnchor()
{
    // The selection may have grown past the last record from a row that holds one: its
    // existing records can still be deleted.
    UpdateButtons(m_view->AnchorColumn() + 1, m_view->AnchorRow() + 1);
}

void TformRejilla::UpdateButtons(int, int row)
{
    const int records = StudyRecordCount();
    Button("btnBorReg")->setEnabled(row - 1 < records);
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
    if (StudyVariableCount() == 0) {
        m_model->ClearColumns();
        SetCurrentCell(0, 0);
        m_view->scrollToTop();
        m_view->horizontalScrollBar()->setValue(0);
        m_view->setFocus();
        m_view->viewport()->update();
        UpdateButtonsForAnchor();
        return;
    }
    if (allColumns)
        m_model->SetAllColumns();
    else
        m_model->StudyChanged();
    SetCurrentCell(0, 0);
    m_view->scrollToTop();
    m_view->horizontalScrollBar()->setValue(0);
    m_view->viewport()->update();
    m_searchCondition.clear();
    UpdateButtonsForAnchor();
    emit SelectionStatusChanged();
    StartWidthJob();
}

void TformRejilla::StartWidthJob()
{
    // A newer job makes the ones still queued no-ops.
    const std::uint64_t generation = ++m_widthGeneration;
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

void TformRejilla::ClearSelectedCells()
{
    m_view->setFocus();
    const QRect bounds = SelectionBounds();
    const int lastRow = std::min(bounds.bottom(), StudyRecordCount() - 1);
    const int lastColumn = std::min(bounds.right(), m_model->VariableColumnCount() - 1);
    const QItemSelection selection = m_view->selectionModel()->selection();
    for (int row = bounds.top(); row <= lastRow; ++row)
        for (int column = bounds.left(); column <= lastColumn; ++column) {
            const int variable = m_model->ColumnVariable(column);
            if (variable >= 0 && (selection.isEmpty() ||
                                  selection.contains(m_model->index(row, column))))
                StudySetCellText(row, variable, QString());
        }
    SetCurrentCell(bounds.top(), bounds.left());
    m_model->StudyChanged();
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
    SetCurrentCell(LastRecordRow(), LastVariableColumn());
}

void TformRejilla::DeleteSelectedRecords()
{
    if (StudyLocked())
        return;
    m_view->setFocus();
    if (AskYesNo(Translate(QStringLiteral("¿ Está seguro que desea borrar los registros ?")),
                 Translate(QStringLiteral("Borrar registro"))) == vexaldrin::IdNo)
        return;
    const QRect bounds = SelectionBounds();
    StudyDeleteRecords(bounds.top(), bounds.bottom());
    SetStudyModified(true);
    m_model->StudyChanged();
    emit SelectionStatusChanged();
    UpdateButtonsForAnchor();
}

void TformRejilla::ToggleCodeNames()
{
    m_model->SetShowCodeNames(!m_model->ShowCodeNames());
    StartWidthJob();
    m_view->viewport()->update();
}

void TformRejilla::Restore()
{
    m_view->setFocus();
    RebuildGrid(true);
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, kDefaultColumnWidth);
}

void TformRejilla::AskAndSearch()
{
    m_view->setFocus();
    if (!m_searchAsker)
        return;
    SearchAnswer answer;
    if (!m_searchAsker(this, m_searchCondition, answer))
        return;
    m_searchCondition = answer.condition;
    m_searchStart = answer.start;
    m_searchForward = answer.forward;
    SearchNext();
    UpdateButtonsForAnchor();
}

void TformRejilla::SearchNext()
{
    m_view->setFocus();
    Search(m_searchForward);
}

void TformRejilla::SearchPrevious()
{
    m_view->setFocus();
    Search(!m_searchForward);
}

void TformRejilla::Search(bool forward)
{
    if (m_searchCondition.isEmpty())
        return;
    const QModelIndex current = m_view->currentIndex();
    const int found = FindRecordMeeting(*m_evaluator, m_searchCondition, m_searchStart, forward,
                                        std::max(current.row(), 0));
    if (found < 0) {
        ShowInfoBox(Translate(QStringLiteral("No se han encontrado más registros que")) +
                        QStringLiteral(" ") + Translate(QStringLiteral("cumplan la condición")),
                    Translate(QStringLiteral("Ir a registro")));
        return;
    }
    SetCurrentCell(found, std::max(current.column(), 0));
    m_view->scrollTo(m_view->currentIndex());
}

void TformRejilla::OpenEntryFormAt(int row)
{
    if (row < 1 || row > StudyRecordCount() || StudyLocked() || !m_entryFormOpener)
        return;
    try {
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
        const QSignalBlocker blocker(columns);
        columns->moveSection(newVisualIndex, oldVisualIndex);
    }
    const int variableColumns = m_model->VariableColumnCount();
    if (StudyLocked() || oldVisualIndex >= variableColumns || newVisualIndex >= variableColumns)
        return;
    try {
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
    if (event->key() == Qt::Key_Delete) {
        ClearSelectedCells();
        return true;
    }
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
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
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        left = std::min(anchorColumn, column);
        right = std::max(anchorColumn, column);
    } else {
        top = std::min(anchorRow, row);
        bottom = std::max(anchorRow, row);
    }
    const QItemSelection selection(m_model->index(top, left), m_model->index(bottom, right));
    m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_view->viewport()->update();
    return true;
}
