// TformIrReg, the record search dialog: its layout and the answers it gives the caller.

#include "app/FRIrReg.h"

#include "app/FRCalLog.h"
#include "app/Languages.h"
#include "app/PlainTextLimit.h"
#include "expr/Evaluador.h"
#include "model/support/Messages.h"
#include "platform/LanguageDictionary.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// The condition given is kept as m_condition, so Condition() returns it unchanged until Accept
// stores a checked one; columnCodeSwitch is only passed on to the logical calculator.
TformIrReg::TformIrReg(QWidget *owner, const QString &condition, bool columnCodeSwitch)
    : QDialog(owner), m_condition(condition), m_columnCodeSwitch(columnCodeSwitch)
{
    setObjectName(QStringLiteral("formIrReg"));
    setWindowTitle(QStringLiteral("Buscar registros"));

    auto *caption = new QLabel(QStringLiteral("Escriba la condición para ir a registro:"), this);
    memoCon = new QPlainTextEdit(this);
    memoCon->setObjectName(QStringLiteral("memoCon"));
    // The same MaximumConditionLength (1024 characters) also cuts the condition given, at the
    // constructor's end, so a longer one arrives shortened.
    LimitPlainTextLength(memoCon, MaximumConditionLength);
    // A condition has no use for a tab: Tab moves on to the next control.
    memoCon->setTabChangesFocus(true);
    caption->setBuddy(memoCon);

    btnCalLog = new QToolButton(this);
    btnCalLog->setObjectName(QStringLiteral("btnCalLog"));
    btnCalLog->setToolTip(QStringLiteral("Calculadora lógica"));
    btnCalLog->setText(QStringLiteral("..."));

    auto *from = new QGroupBox(QStringLiteral("Desde..."), this);
    radioPrinc = new QRadioButton(QStringLiteral("&Principio"), from);
    radioFinal = new QRadioButton(QStringLiteral("&Final"), from);
    radioPosAct = new QRadioButton(QStringLiteral("P&osición actual"), from);
    radioPrinc->setObjectName(QStringLiteral("radioPrinc"));
    radioFinal->setObjectName(QStringLiteral("radioFinal"));
    radioPosAct->setObjectName(QStringLiteral("radioPosAct"));
    // By default the search starts at the current position and goes forward; Restore puts back
    // this same pair.
    radioPosAct->setChecked(true);
    auto *fromLayout = new QVBoxLayout(from);
    fromLayout->addWidget(radioPrinc);
    fromLayout->addWidget(radioFinal);
    fromLayout->addWidget(radioPosAct);

    auto *towards = new QGroupBox(QStringLiteral("Hacia..."), this);
    radioAdelante = new QRadioButton(QStringLiteral("A&delante"), towards);
    radioAtras = new QRadioButton(QStringLiteral("A&trás"), towards);
    radioAdelante->setObjectName(QStringLiteral("radioAdelante"));
    radioAtras->setObjectName(QStringLiteral("radioAtras"));
    radioAdelante->setChecked(true);
    auto *towardsLayout = new QVBoxLayout(towards);
    towardsLayout->addWidget(radioAdelante);
    towardsLayout->addWidget(radioAtras);

    btnRest = new QToolButton(this);
    btnRest->setObjectName(QStringLiteral("btnRest"));
    btnRest->setToolTip(QStringLiteral("Restablecer"));
    btnRest->setText(QStringLiteral("R"));
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *memoRow = new QHBoxLayout;
    memoRow->addWidget(memoCon, 1);
    memoRow->addWidget(btnCalLog, 0, Qt::AlignTop);
    auto *groups = new QHBoxLayout;
    groups->addWidget(from);
    groups->addWidget(towards);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnRest);
    bottom->addStretch(1);
    bottom->addWidget(btnAceptar);
    bottom->addWidget(btnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(memoRow);
    layout->addLayout(groups);
    layout->addLayout(bottom);

    // A start at the beginning only makes sense going forward and a start at the end only going
    // back, so picking either start also sets its direction. The user may still change the
    // direction afterwards. Picking the current position leaves the direction as it was.
    connect(radioPrinc, &QRadioButton::clicked, this, [this] { radioAdelante->setChecked(true); });
    connect(radioFinal, &QRadioButton::clicked, this, [this] { radioAtras->setChecked(true); });
    connect(btnRest, &QToolButton::clicked, this, &TformIrReg::Restore);
    connect(btnCalLog, &QToolButton::clicked, this, &TformIrReg::OpenCalculator);
    connect(btnAceptar, &QPushButton::clicked, this, &TformIrReg::Accept);
    // Cancel leaves m_condition untouched, so the caller still reads the condition it gave.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    TranslateWidgetTree(this);
    // The user's condition, after the dialog's own texts were translated.
    memoCon->setPlainText(condition.left(MaximumConditionLength));
}

// Each time the dialog appears, the whole condition is selected and the memo has focus, so typing
// replaces it at once.
void TformIrReg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    memoCon->selectAll();
    memoCon->setFocus();
}

// Empties the memo and resets the start and the direction to their defaults; m_condition keeps the
// last accepted condition until another is accepted.
void TformIrReg::Restore()
{
    memoCon->clear();
    memoCon->setFocus();
    radioPosAct->setChecked(true);
    radioAdelante->setChecked(true);
}

// The calculator runs modally, seeded with the memo's text. The memo then takes the calculator's
// ExpressionText however the calculator was closed, with the cursor at the end so typing carries
// on from there.
void TformIrReg::OpenCalculator()
{
    TformCalLog calculator(this, memoCon->toPlainText(), m_columnCodeSwitch);
    calculator.exec();
    memoCon->setPlainText(calculator.ExpressionText());
    memoCon->moveCursor(QTextCursor::End);
}

void TformIrReg::Accept()
{
    bool holds = false;
    bool accepted = false;
    // Any exception from the check counts as a condition that does not parse, so the click only
    // shows the error box and the dialog stays open.
    try {
        accepted = CheckCondition(memoCon->toPlainText(), holds);
    } catch (...) {
        accepted = false;
    }
    // On a bad condition the dialog stays open with focus back in the memo, and m_condition is not
    // touched.
    if (!accepted) {
        ShowErrorBox(vexaldrin::Translate(QStringLiteral("La condición de búsqueda no es correcta")),
                     vexaldrin::Translate(QStringLiteral("Ir a registro")));
        memoCon->setFocus();
        return;
    }
    // The condition is stored only once the check has passed, just before the dialog closes as
    // accepted.
    m_condition = memoCon->toPlainText();
    accept();
}
