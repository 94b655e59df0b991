// TformValEntDat, the verification difference dialog: the two values, the beeps that call the
// operator, and the value the record keeps.

#include "app/FRValEntDat.h"

#include "app/BoxKeys.h"
#include "app/Languages.h"

#include <QEventLoop>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A radio button shows its text literally: "&" is no accelerator mark.
QString Literal(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel *BoldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TformValEntDat::TformValEntDat(QWidget *owner, TEntryServices &sounds,
                               const QString &verificationText, const QString &recordedText,
                               const QString &kindName, const QString &variableName)
    : QDialog(owner), m_sounds(sounds)
{
    setWindowTitle(QStringLiteral("Verificar entrada de datos"));
    setObjectName(QStringLiteral("formValEntDat"));
    resize(427, 159);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Encontrada diferencia en verificación de datos."), this));
    auto *variableLine = new QHBoxLayout;
    variableLine->addWidget(new QLabel(QStringLiteral("Variable:"), this));
    labelNomVar = new QLabel(this);
    labelNomVar->setObjectName(QStringLiteral("labelNomVar"));
    labelNomVar->setTextFormat(Qt::PlainText);
    labelNomVar->setText(variableName + QStringLiteral(" (") + kindName + QStringLiteral(")"));
    variableLine->addWidget(labelNomVar, 1);
    texts->addLayout(variableLine);
    texts->addWidget(new QLabel(QStringLiteral("Seleccionar el valor que se desea grabar:"), this));
    top->addLayout(texts, 1);
    auto *image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(image, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(top);

    auto *values = new QGridLayout;
    values->addWidget(BoldLabel(QStringLiteral("Valor de grabación"), this), 0, 0);
    values->addWidget(BoldLabel(QStringLiteral("Valor de verificación"), this), 0, 1);
    radioGra = new QRadioButton(Literal(recordedText), this);
    radioGra->setObjectName(QStringLiteral("radioGra"));
    radioVal = new QRadioButton(Literal(verificationText), this);
    radioVal->setObjectName(QStringLiteral("radioVal"));
    radioGra->setChecked(true);
    // The arrow keys choose the value, Enter accepts it.
    radioGra->setFocus();
    values->addWidget(radioGra, 1, 0);
    values->addWidget(radioVal, 1, 1);
    layout->addLayout(values);

    auto *buttons = new QHBoxLayout;
    btnAyuda = new QPushButton(this);
    btnAyuda->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btnAyuda->setToolTip(QStringLiteral("Ayuda"));
    btnAyuda->setAutoDefault(false);
    connect(btnAyuda, &QPushButton::clicked, this, [this] { m_sounds.ShowHelp(HelpContext); });
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setDefault(true);
    connect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(btnAyuda);
    buttons->addStretch();
    buttons->addWidget(btnAceptar);
    layout->addLayout(buttons);
    // The variable and its two values come from the study.
    for (QWidget *studyText : {static_cast<QWidget *>(labelNomVar), static_cast<QWidget *>(radioGra),
                               static_cast<QWidget *>(radioVal)})
        KeepUntranslated(studyText);
    TranslateWidgetTree(this);

    // Three simple beeps half a second apart. The windows are still drawn meanwhile; what the
    // operator types before the dialog shows is not meant for it and is dropped when it shows.
    for (int beep = 0; beep < 3; ++beep) {
        if (beep > 0) {
            QEventLoop pause;
            QTimer::singleShot(BeepInterval, Qt::PreciseTimer, &pause, &QEventLoop::quit);
            pause.exec(QEventLoop::ExcludeUserInputEvents);
        }
        m_sounds.SimpleBeep();
    }
}

bool TformValEntDat::KeepRecorded() const
{
    return radioGra->isChecked();
}

bool TformValEntDat::Ask(QWidget *owner, TEntryServices &sounds, const QString &verificationText,
                         const QString &recordedText, const QString &kindName,
                         const QString &variableName)
{
    TformValEntDat dialog(owner, sounds, verificationText, recordedText, kindName, variableName);
    sounds.DefaultBeep();
    // How it was closed does not matter: only the radio buttons count.
    ExecAnsweredByNewKeys(dialog);
    return dialog.KeepRecorded();
}
