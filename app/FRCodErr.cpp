// TformCodErr, the wrong-code dialog: its buttons by mode and the answer it gives.

#include "app/FRCodErr.h"

#include "app/BoxKeys.h"
#include "app/Languages.h"

#include "platform/MessageBoxes.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *TextLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The code and the variable's name come from the study.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Builds the whole dialog at once; `mode` decides only which accept button can be seen, and "&No
// aceptar" is shown in every mode.
TformCodErr::TformCodErr(int mode, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("formCodErr"));
    setWindowTitle(QStringLiteral("Código erroneo"));
    // With these flags the frame has a title, a system menu and a close button; closing the window
    // goes through reject() and so answers IdCancel.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    imageIcono = new QLabel(this);
    imageIcono->setObjectName(QStringLiteral("imageIcono"));
    // Uses the current style's standard warning icon, drawn at 32 by 32 pixels.
    imageIcono->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    labelElCod = TextLabel("labelElCod", QStringLiteral("El(los) código(s)"), this);
    // Starts empty; AskUndefinedCodeDialog fills labelCod, labelVar and labelTipo after
    // construction.
    labelCod = TextLabel("labelCod", QString(), this);
    labelDeLaVar = TextLabel("labelDeLaVar", QStringLiteral("de la variable"), this);
    labelVar = TextLabel("labelVar", QString(), this);
    labelDeTip = TextLabel("labelDeTip", QStringLiteral("de tipo"), this);
    labelTipo = TextLabel("labelTipo", QString(), this);
    labelNoEstDef = TextLabel("labelNoEstDef", QStringLiteral("no está(n) definido(s)"), this);

    btnNoAce = new QPushButton(QStringLiteral("&No aceptar"), this);
    btnNoAce->setObjectName(QStringLiteral("btnNoAce"));
    btnAce = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAce->setObjectName(QStringLiteral("btnAce"));
    btnAceAny = new QPushButton(QStringLiteral("A&ceptar y añadir"), this);
    btnAceAny->setObjectName(QStringLiteral("btnAceAny"));
    // "&No aceptar" is the default, so Enter refuses the value unless the user picks another
    // button. The other two lose auto-default so focusing them does not take Enter away from it.
    btnNoAce->setDefault(true);
    btnAce->setAutoDefault(false);
    btnAceAny->setAutoDefault(false);
    // Mode 1 shows only "&Aceptar" beside "&No aceptar", and mode 2 shows only "A&ceptar y
    // añadir". Mode 0 or any other value leaves just "&No aceptar".
    btnAce->setVisible(mode == 1);
    btnAceAny->setVisible(mode == 2);
    // Each button ends exec() with its own answer through done(), so the caller gets IdCancel,
    // IdOk or IdYes instead of QDialog's Accepted or Rejected.
    connect(btnNoAce, &QPushButton::clicked, this, [this] { done(vexaldrin::IdCancel); });
    connect(btnAce, &QPushButton::clicked, this, [this] { done(vexaldrin::IdOk); });
    connect(btnAceAny, &QPushButton::clicked, this, [this] { done(vexaldrin::IdYes); });

    auto *texts = new QGridLayout;
    texts->addWidget(labelElCod, 0, 0);
    texts->addWidget(labelCod, 0, 1);
    texts->addWidget(labelDeLaVar, 1, 0);
    texts->addWidget(labelVar, 1, 1);
    texts->addWidget(labelDeTip, 2, 0);
    texts->addWidget(labelTipo, 2, 1);
    // The closing phrase spans both columns, under the label and value pairs.
    texts->addWidget(labelNoEstDef, 3, 0, 1, 2);
    // Only the value column stretches, so a long code or variable name widens the values and not
    // the fixed phrases.
    texts->setColumnStretch(1, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(imageIcono, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAce);
    buttons->addWidget(btnAceAny);
    buttons->addWidget(btnNoAce);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Called only after every label and button exists, so that it reaches all of their texts.
    TranslateWidgetTree(this);
    btnNoAce->setFocus();

    // The beep sounds when the dialog is constructed, before it is shown.
    vexaldrin::CurrentSoundService().DefaultBeep();
}

void TformCodErr::reject()
{
    // Gives IdCancel instead of QDialog::Rejected, so Escape answers the same as "&No aceptar".
    done(vexaldrin::IdCancel);
}

int AskUndefinedCodeDialog(QWidget *owner, int mode, const QString &code, const QString &variable,
                           const QString &kind)
{
    // The dialog lives on the stack only for this call; the three texts are set after construction
    // and before it is run.
    TformCodErr dialog(mode, owner);
    dialog.labelCod->setText(code);
    dialog.labelVar->setText(variable);
    dialog.labelTipo->setText(kind);
    return ExecAnsweredByNewKeys(dialog);
}
