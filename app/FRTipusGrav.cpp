// TFormTipusGrav, the recording type dialog, and storing the choice in the current study.

#include "app/FRTipusGrav.h"

#include "app/Languages.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// One radio button per recording type, its button id equal to its position 0 to 3.
TFormTipusGrav::TFormTipusGrav(int recordingType, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Opciones"));
    auto *group = new QGroupBox(QStringLiteral("Tipo de grabación"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto *groupLayout = new QHBoxLayout(group);
    m_items = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("Básica"), QStringLiteral("Simple"),
                                  QStringLiteral("Especial"), QStringLiteral("Rejilla")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions[i], group);
        m_items->addButton(item, i);
        groupLayout->addWidget(item);
    }
    // A type outside 0 to 3 has no button, so nothing starts checked.
    if (QAbstractButton *checked = m_items->button(recordingType))
        checked->setChecked(true);

    auto *accept = new QPushButton(QStringLiteral("&Aceptar"), this);
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    TranslateWidgetTree(this);
}

int TFormTipusGrav::ItemIndex() const
{
    // checkedId gives -1 when no button is checked.
    return m_items->checkedId();
}

bool ChooseRecordingType(QWidget *parent)
{
    // A reference, so the assignment below writes straight into the current study's properties.
    TPropietats &properties = CurrentStudy()->Properties();
    TFormTipusGrav dialog(properties.TipusGrav, parent);
    // Cancel leaves the stored type unchanged and reports false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A recording type out of range shows nothing checked; OK then keeps it.
    const int chosen = dialog.ItemIndex();
    if (chosen >= 0)
        properties.TipusGrav = std::uint8_t(chosen);
    // True means the dialog was accepted, whether or not the type changed.
    return true;
}
