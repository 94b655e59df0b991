// TformProVar, the variable properties dialog: filling it from a variable of the study.

#include "app/FRProVar.h"

#include "app/CellText.h"
#include "app/KindIcons.h"
#include "app/Languages.h"
#include "model/study/Estudi.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The code table's header colour, written blue-green-red and turned into a colour by ColorFromBgr.
constexpr int kFixedColourBgr = 0xBD916C;

// Makes a named, read-only line edit owned by `parent`; the dialog uses it for every value it
// shows, since nothing in it is edited.
QLineEdit *ReadOnlyEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // Entering an edit hands the focus on to the code table.
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

} // namespace

// Builds the whole layout first, then fills it from the study's variable at `variableIndex`. When
// the study has no variable there, every edit stays blank and the code table shows a single empty
// row.
TformProVar::TformProVar(QWidget *owner, int variableIndex, TEstudi &study) : QDialog(owner)
{
    setObjectName(QStringLiteral("formProVar"));
    setWindowTitle(QStringLiteral("Propiedades de variable"));

    editNomVar = ReadOnlyEdit("editNomVar", this);
    editTipVar = ReadOnlyEdit("editTipVar", this);
    EditTE = ReadOnlyEdit("EditTE", this);
    EditGrup = ReadOnlyEdit("EditGrup", this);
    editTamCam = ReadOnlyEdit("editTamCam", this);
    editDec = ReadOnlyEdit("editDec", this);
    labelTamCam = new QLabel(QStringLiteral("Campo"), this);
    labelDec = new QLabel(QStringLiteral("Decimales"), this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre"), editNomVar);
    form->addRow(QStringLiteral("Tipo"), editTipVar);
    form->addRow(QStringLiteral("Texto extra"), EditTE);
    form->addRow(QStringLiteral("Grupo"), EditGrup);
    form->addRow(labelTamCam, editTamCam);
    form->addRow(labelDec, editDec);

    auto *codes = new QGroupBox(QStringLiteral("Códigos"), this);
    gridCod = new QTableWidget(codes);
    gridCod->setObjectName(QStringLiteral("gridCod"));
    gridCod->setColumnCount(3);
    gridCod->setHorizontalHeaderLabels(
        {QStringLiteral("Nombre"), QStringLiteral("Código"), QStringLiteral("Marca clase")});
    gridCod->verticalHeader()->hide();
    gridCod->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These widths add up to 331 pixels, and the minimum width set below is built from that total.
    gridCod->setColumnWidth(0, 152);
    gridCod->setColumnWidth(1, 102);
    gridCod->setColumnWidth(2, 77);
    gridCod->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }")
            .arg(ColorFromBgr(kFixedColourBgr).name()));
    // Every column shows at opening: the table is as wide as its columns, its frame and the
    // scroll bar a long list of codes brings.
    gridCod->setMinimumWidth(gridCod->horizontalHeader()->length() + 2 * gridCod->frameWidth() +
                             gridCod->verticalScrollBar()->sizeHint().width());
    (new QVBoxLayout(codes))->addWidget(gridCod);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(codes, 1);
    // Runs after every widget and label above exists, so all of them are in the tree it is given.
    TranslateWidgetTree(this);

    const auto cell = study.GetVariable(variableIndex);
    // Either the cell or its variable may be missing; both cases leave `variable` null and skip
    // the filling below.
    const TVariable *variable = cell ? cell->Variable() : nullptr;
    int codeCount = 0;
    if (variable) {
        const std::uint8_t valueKind = variable->GetValueKind();
        editNomVar->setText(variable->GetName());
        QString kindName;
        VariableKindName(valueKind, kindName);
        editTipVar->setText(kindName);
        // The picture the study tree shows before the variable: that of its own kind.
        Image1->setPixmap(KindPixmap(variable->GetKind()));
        EditTE->setText(variable->GetLabel());
        EditGrup->setText(study.GetGroupName(study.GetVariableGroup(variableIndex)));
        // Value kinds 3 and 4 show both the field size and the decimals, kind 5 shows only the
        // field size, and kind 13 shows only the decimals. Every other kind hides both rows,
        // labels included.
        const bool hasField = valueKind == 3 || valueKind == 4 || valueKind == 5;
        if (hasField)
            editTamCam->setText(QString::number(variable->Length1));
        labelTamCam->setVisible(hasField);
        editTamCam->setVisible(hasField);
        const bool hasDecimals = valueKind == 3 || valueKind == 4 || valueKind == 13;
        if (hasDecimals)
            editDec->setText(QString::number(variable->GetDecimals()));
        labelDec->setVisible(hasDecimals);
        editDec->setVisible(hasDecimals);
        // Stays 0 when there is no variable, so the loop below adds no items.
        codeCount = study.CodeCount(variableIndex);
    }
    // There is always at least one row: with no codes, the table shows one blank row rather than
    // none.
    gridCod->setRowCount(std::max(codeCount, 1));
    for (int code = 0; code < codeCount; ++code) {
        gridCod->setItem(code, 0, new QTableWidgetItem(study.GetCodeName(variableIndex, code)));
        gridCod->setItem(code, 1, new QTableWidgetItem(study.GetCodeValue(variableIndex, code)));
        gridCod->setItem(code, 2,
                         new QTableWidgetItem(study.GetCodeClassMark(variableIndex, code)));
    }
}

// The focus is set after the base class has shown the dialog, so the code table holds it from the
// start. None of the edits can take it, because their focus policy is NoFocus.
void TformProVar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    gridCod->setFocus();
}
