// TFormSelVarsVal, the choice of variables to verify: the lists, adding the variables a chosen one
// reads, and the choice the entry rows read meanwhile.

#include "app/FRSelVarsVal.h"

#include "app/FRImageListBox.h"
#include "app/FRPrinc.h"
#include "app/Help.h"
#include "app/KindIcons.h"
#include "app/Languages.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Lin.h"
#include "model/support/Lists.h"
#include "model/support/Messages.h"
#include "model/kinds/Variable.h"
#include "model/study/VariableReferences.h"
#include "platform/LanguageDictionary.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each list allows several items selected at once and draws a kind icon beside each entry.
TImageListBox *NewListBox(QWidget *parent)
{
    auto *box = new TImageListBox(parent);
    box->setSelectionMode(QAbstractItemView::MultiSelection);
    box->SetImageList(KindImageList());
    return box;
}

} // namespace

TFormSelVarsVal::TFormSelVarsVal(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Selección de variables para validación de datos"));
    setObjectName(QStringLiteral("FormSelVarsVal"));

    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    auto *panelVar = new QGroupBox(QStringLiteral("Variables"), this);
    auto *panelVarLayout = new QVBoxLayout(panelVar);
    ListBoxVar = NewListBox(panelVar);
    panelVarLayout->addWidget(ListBoxVar);
    lists->addWidget(panelVar);

    auto *moves = new QVBoxLayout;
    botoAfegir = new QToolButton(this);
    botoAfegir->setArrowType(Qt::RightArrow);
    botoAfegir->setToolTip(QStringLiteral("Añadir selección"));
    botoLlevar = new QToolButton(this);
    botoLlevar->setArrowType(Qt::LeftArrow);
    botoLlevar->setToolTip(QStringLiteral("Eliminar Selección"));
    BitBtn1 = new QPushButton(QStringLiteral("*"), this);
    BitBtn1->setToolTip(QStringLiteral("Seleccionar todo"));
    BitBtn1->setAutoDefault(false);
    moves->addStretch();
    moves->addWidget(botoAfegir);
    moves->addWidget(botoLlevar);
    moves->addWidget(BitBtn1);
    moves->addStretch();
    lists->addLayout(moves);

    auto *right = new QVBoxLayout;
    auto *panelCol = new QGroupBox(QStringLiteral("Selección"), this);
    auto *panelColLayout = new QVBoxLayout(panelCol);
    lbSel = NewListBox(panelCol);
    panelColLayout->addWidget(lbSel);
    panelColLayout->addWidget(new QLabel(QStringLiteral("Variable de selección de registro"), panelCol));
    cmbVarSel = new QComboBox(panelCol);
    panelColLayout->addWidget(cmbVarSel);
    right->addWidget(panelCol, 2);
    auto *groupBox2 = new QGroupBox(QStringLiteral("Variables vinculadas"), this);
    auto *linkedLayout = new QVBoxLayout(groupBox2);
    lbVinculades = NewListBox(groupBox2);
    // The linked list takes the tooltip background and is disabled, so it only shows which
    // variables the selected chosen ones read and cannot be selected.
    QPalette tooltipColour = lbVinculades->palette();
    tooltipColour.setColor(QPalette::Base, tooltipColour.color(QPalette::ToolTipBase));
    lbVinculades->setPalette(tooltipColour);
    lbVinculades->setEnabled(false);
    linkedLayout->addWidget(lbVinculades);
    right->addWidget(groupBox2, 1);
    lists->addLayout(right);
    layout->addLayout(lists);

    auto *panelBot = new QHBoxLayout;
    auto *btnEnsPro = new QPushButton(this);
    btnEnsPro->setObjectName(QStringLiteral("btnEnsPro"));
    btnEnsPro->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    btnEnsPro->setToolTip(QStringLiteral("Enseña propiedades"));
    btnEnsPro->setAutoDefault(false);
    auto *btnAyuda = new QPushButton(this);
    btnAyuda->setObjectName(QStringLiteral("btnAyuda"));
    btnAyuda->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btnAyuda->setToolTip(QStringLiteral("Ayuda"));
    btnAyuda->setAutoDefault(false);
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setAutoDefault(false);
    panelBot->addWidget(btnEnsPro);
    panelBot->addWidget(btnAyuda);
    panelBot->addStretch();
    panelBot->addWidget(btnAceptar);
    panelBot->addWidget(btnCancelar);
    layout->addLayout(panelBot);

    connect(botoAfegir, &QToolButton::clicked, this, &TFormSelVarsVal::AddSelected);
    // A double click runs the same add as the arrow button, on whatever is selected in the list at
    // that moment.
    connect(ListBoxVar, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(botoLlevar, &QToolButton::clicked, this, &TFormSelVarsVal::RemoveSelected);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormSelVarsVal::SelectAllVariables);
    // The linked list follows the selection in the chosen list, recomputed on each change.
    connect(lbSel, &TImageListBox::Change, this, &TFormSelVarsVal::UpdateLinkedFlags);
    connect(btnAyuda, &QPushButton::clicked, this, [] { ShowHelp(HelpContext); });
    connect(btnAceptar, &QPushButton::clicked, this, &TFormSelVarsVal::Accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Translation runs before the lists and the combo box are filled, so variable names are added
    // after it.
    TranslateWidgetTree(this);

    // Found once: the study's definitions do not change while the dialog is open.
    m_references = FindAllReferencedVariables();
    const int count = StudyVariableCount();
    // Both flag vectors are indexed by study variable index and sized once here; every later
    // bounds check compares against these sizes.
    m_chosen.assign(std::size_t(count), false);
    m_linked.assign(std::size_t(count), false);
    // Installs the predicate the entry rows ask while the dialog exists; it reads m_chosen through
    // this, and indexes outside the study count as not chosen.
    SetVerificationChoice([this](int variable) {
        return variable >= 0 && std::size_t(variable) < m_chosen.size() &&
               m_chosen[std::size_t(variable)];
    });
    // Preselects the first variable whose name contains "CUEST": with names A, CUESTIONARIO,
    // CUEST2 it picks index 1; with no match the combo stays empty and ValidateChoice asks for a
    // choice.
    int preselected = -1;
    for (int v = 0; v < count; ++v) {
        // At start every variable is unchosen and listed here with its "*" marker; the combo box
        // rows match study indexes one to one.
        AddItem(*ListBoxVar, v, true);
        const QString name = CurrentStudy()->VariableAt(v)->GetName();
        cmbVarSel->addItem(name);
        if (preselected < 0 && name.contains(QStringLiteral("CUEST")))
            preselected = v;
    }
    cmbVarSel->setCurrentIndex(preselected);
}

TFormSelVarsVal::~TFormSelVarsVal()
{
    // The predicate captures this, so it is removed before the flags it reads are destroyed.
    SetVerificationChoice(nullptr);
}

QString TFormSelVarsVal::ItemText(int variable, bool markLinked) const
{
    const TVariable *v = CurrentStudy()->VariableAt(variable);
    if (!v)
        return QString();
    // ItemVariable strips this "*" again before looking the name up.
    if (markLinked && !ReferencedVariables(variable).empty())
        return v->GetName() + QLatin1Char('*');
    return v->GetName();
}

void TFormSelVarsVal::AddItem(TImageListBox &box, int variable, bool markLinked)
{
    const TVariable *v = CurrentStudy()->VariableAt(variable);
    if (!v)
        return;
    auto *item = new QListWidgetItem(ItemText(variable, markLinked));
    const std::vector<int> &linked = ReferencedVariables(variable);
    // Only the variable list gets the tooltip naming what the variable reads.
    if (&box == ListBoxVar && !linked.empty()) {
        // The linked variables as a hint, shown as plain text.
        QString hint = vexaldrin::Translate(QStringLiteral("variables vinculadas a la variable:")) +
                       QLatin1Char(' ') + v->GetName();
        for (int other : linked)
            if (const TVariable *o = CurrentStudy()->VariableAt(other))
                hint += QLatin1Char('\n') + o->GetName();
        // The text is HTML-escaped before newlines become <br>, so names with < or & show
        // literally, and white-space:pre keeps each name on its own line.
        item->setToolTip(QStringLiteral("<p style='white-space:pre'>") +
                         hint.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                         QStringLiteral("</p>"));
    }
    box.addItem(item);
    // The icon is set on the item just appended, keeping the image entries aligned with the items.
    box.SetItemImage(box.count() - 1, KindImageIndex(v->GetKind()));
}

int TFormSelVarsVal::ItemVariable(const TImageListBox &box, int item) const
{
    const QListWidgetItem *entry = box.item(item);
    if (!entry)
        return -1;
    // One trailing "*" is dropped and the rest is looked up by name in the study.
    QString name = entry->text();
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    return StudyIndexOfVariable(name);
}

const std::vector<int> &TFormSelVarsVal::ReferencedVariables(int variable) const
{
    // The static empty vector lets out-of-range indexes, including -1, return a reference that
    // stays valid.
    static const std::vector<int> none;
    return variable >= 0 && std::size_t(variable) < m_references.size()
               ? m_references[std::size_t(variable)]
               : none;
}

bool TFormSelVarsVal::IsLinkedTo(int variable, int other) const
{
    const std::vector<int> &linked = ReferencedVariables(variable);
    return std::find(linked.begin(), linked.end(), other) != linked.end();
}

void TFormSelVarsVal::AddSelected()
{
    // The chosen list is rebuilt below, so its selection is cleared first.
    lbSel->clearSelection();
    std::vector<int> selected;
    for (int i = 0; i < ListBoxVar->count(); ++i)
        if (ListBoxVar->item(i)->isSelected())
            selected.push_back(i);
    auto choose = [this](int variable) {
        if (variable >= 0 && std::size_t(variable) < m_chosen.size())
            m_chosen[std::size_t(variable)] = true;
    };
    // Every selected variable is marked before references are scanned, so a referenced variable
    // that was itself selected is not reported as added: selecting A and B where A reads B reports
    // nothing.
    for (int item : selected)
        choose(ItemVariable(*ListBoxVar, item));
    QStringList added;
    for (int item : selected) {
        for (int other : ReferencedVariables(ItemVariable(*ListBoxVar, item))) {
            // Already chosen variables are skipped, so a variable read by two selected ones is
            // marked and listed only once.
            if (other < 0 || std::size_t(other) >= m_chosen.size() || m_chosen[std::size_t(other)])
                continue;
            choose(other);
            added << CurrentStudy()->VariableAt(other)->GetName();
        }
    }
    // Items are taken from the highest index down so the lower indexes still to be removed stay
    // valid; the image at the same index goes with each item.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        delete ListBoxVar->takeItem(*it);
        ListBoxVar->DeleteItemImage(*it);
    }
    if (!added.isEmpty())
        ShowInfoBox(vexaldrin::Translate(QStringLiteral("Se han añadido las siguientes variables "
                                                        "vinculadas a alguna de las variables "
                                                        "seleccionadas:")) +
                        QLatin1Char('\r') + added.join(QLatin1Char('\r')),
                    kApplicationTitle);
    // The chosen list is refilled from m_chosen in study order, not in the order of choosing.
    RebuildChosenList();
}

void TFormSelVarsVal::RemoveSelected()
{
    // A chosen variable that a later kept one reads stays chosen.
    for (int kept = 0; kept < lbSel->count(); ++kept) {
        // Only an unselected item, one that will stay, can hold back a selected later item.
        // Example: chosen list A, B with A reading B; selecting B alone shows the error and B is
        // deselected and kept.
        if (lbSel->item(kept)->isSelected())
            continue;
        const int keptVariable = ItemVariable(*lbSel, kept);
        for (int later = kept + 1; later < lbSel->count(); ++later) {
            QListWidgetItem *item = lbSel->item(later);
            if (!item->isSelected() || !IsLinkedTo(keptVariable, ItemVariable(*lbSel, later)))
                continue;
            ShowErrorBox(vexaldrin::Translate(QStringLiteral("La variable ")) + item->text() +
                             vexaldrin::Translate(QStringLiteral(" no se puede eliminar por está "
                                                                 "vinculada a la variable ")) +
                             lbSel->item(kept)->text(),
                         kApplicationTitle);
            item->setSelected(false);
        }
    }
    // Removal runs from the last item down so earlier indexes stay valid while items are taken
    // out.
    for (int item = lbSel->count() - 1; item >= 0; --item) {
        if (!lbSel->item(item)->isSelected())
            continue;
        const int variable = ItemVariable(*lbSel, item);
        if (variable >= 0 && std::size_t(variable) < m_chosen.size())
            m_chosen[std::size_t(variable)] = false;
        delete lbSel->takeItem(item);
        lbSel->DeleteItemImage(item);
    }
    // The variable list is refilled in study order with every unchosen variable and without "*"
    // markers.
    RebuildVariableList();
    // Removed items were selected, so the linked list is recomputed from what remains selected.
    UpdateLinkedFlags();
}

void TFormSelVarsVal::SelectAllVariables()
{
    ListBoxVar->selectAll();
    // Focus moves to the add button after selecting every variable.
    botoAfegir->setFocus();
}

void TFormSelVarsVal::RebuildChosenList()
{
    // Signals from the chosen list are blocked during the refill, so any Change it emits does not
    // reach UpdateLinkedFlags mid-rebuild.
    const QSignalBlocker quiet(lbSel);
    lbSel->ClearItems();
    for (int v = 0; v < int(m_chosen.size()); ++v)
        if (m_chosen[std::size_t(v)])
            AddItem(*lbSel, v, true);
}

void TFormSelVarsVal::RebuildVariableList()
{
    ListBoxVar->ClearItems();
    for (int v = 0; v < int(m_chosen.size()); ++v)
        if (!m_chosen[std::size_t(v)])
            AddItem(*ListBoxVar, v, false);
}

void TFormSelVarsVal::UpdateLinkedFlags()
{
    // The flags are rebuilt from scratch: the union of what each selected chosen variable reads.
    std::fill(m_linked.begin(), m_linked.end(), false);
    for (int item = 0; item < lbSel->count(); ++item) {
        if (!lbSel->item(item)->isSelected())
            continue;
        for (int other : ReferencedVariables(ItemVariable(*lbSel, item)))
            if (other >= 0 && std::size_t(other) < m_linked.size())
                m_linked[std::size_t(other)] = true;
    }
    RebuildLinkedList();
}

void TFormSelVarsVal::RebuildLinkedList()
{
    lbVinculades->ClearItems();
    for (int v = 0; v < int(m_linked.size()); ++v)
        if (m_linked[std::size_t(v)])
            AddItem(*lbVinculades, v, false);
}

bool TFormSelVarsVal::ValidateChoice()
{
    // An empty chosen list is reported before the selection variable is checked, so only one error
    // shows per attempt.
    if (lbSel->count() == 0) {
        ShowErrorBox(vexaldrin::Translate(QStringLiteral("Debe elegir alguna variable para visualizar")),
                     kApplicationTitle);
        lbSel->setFocus();
        return false;
    }
    if (cmbVarSel->currentIndex() < 0) {
        ShowErrorBox(vexaldrin::Translate(
                         QStringLiteral("Debe elegir alguna variable de selección de registro")),
                     kApplicationTitle);
        cmbVarSel->setFocus();
        return false;
    }
    return true;
}

void TFormSelVarsVal::Accept()
{
    if (!ValidateChoice())
        return;
    // The combo box was filled in study order, so its current index is the study index of the
    // selection variable; the dialog and its verification predicate stay alive while this runs.
    if (OpenVerification)
        OpenVerification(cmbVarSel->currentIndex());
    StudySetSelection(QString(), QString());
    if (RefreshMainWindow)
        RefreshMainWindow();
    // The dialog closes only after verification and the refresh have returned.
    accept();
}
