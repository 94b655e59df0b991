// TformAcercaDe, the "about" box: its layout and its button to the help.

#include "app/FRAcercaDe.h"

#include "app/Help.h"
#include "app/Languages.h"
#include "platform/LanguageDictionary.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString &StoredFileVersion()
{
    static QString version;
    return version;
}

} // namespace

TformAcercaDe::TformAcercaDe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formAcercaDe"));
    // The box deletes itself when closed, so whoever shows it does not keep or free it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Acerca de Zelvan Vexaldrin"));
    auto *layout = new QVBoxLayout(this);
    auto *product = new QLabel(QStringLiteral("Zelvan Vexaldrin V6"), this);
    product->setObjectName(QStringLiteral("LabelProducto"));
    layout->addWidget(product);
    m_versionLabel = new QLabel(QStringLiteral("Versión"), this);
    m_versionLabel->setObjectName(QStringLiteral("LabelVer"));
    // Plain text, so a version string holding markup characters still shows exactly as it was
    // read.
    m_versionLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_versionLabel);
    auto *buttons = new QHBoxLayout;
    auto *news = new QPushButton(QStringLiteral("&Novedades"), this);
    news->setObjectName(QStringLiteral("btnNov"));
    // Not auto-default, so focusing this button does not make it take Enter; Enter stays with the
    // accept button.
    news->setAutoDefault(false);
    connect(news, &QPushButton::clicked, this, [] { ShowHelp(); });
    auto *accept = new QPushButton(QStringLiteral("&Aceptar"), this);
    accept->setObjectName(QStringLiteral("btnAceptar"));
    connect(accept, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(news);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    // Runs after every caption is set, including the "Versión" placeholder the label shows until a
    // version is known.
    TranslateWidgetTree(this);
}

void TformAcercaDe::ForgetFileVersion()
{
    StoredFileVersion().clear();
}

void TformAcercaDe::showEvent(QShowEvent *event)
{
    QString &version = StoredFileVersion();
    // The program file is read only while nothing is stored. A failed read leaves the store empty,
    // so the next box shown tries again and meanwhile keeps the placeholder text.
    if (version.isEmpty()) {
        QString read;
        if (vexaldrin::ReadVersionInfo(QCoreApplication::applicationFilePath(), read))
            version = read;
    }
    // The label is rebuilt on every show, so each box gets the version in the interface language
    // current at that moment.
    if (!version.isEmpty())
        m_versionLabel->setText(vexaldrin::Translate(QStringLiteral("Versión")) + QLatin1Char(' ') +
                                version);
    QDialog::showEvent(event);
}
