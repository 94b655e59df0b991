#include "app/FRDlgCopiaSeg.h"

#include "app/Languages.h"
#include "app/StudyFileNames.h"
#include "model/Messages.h"
#include "platform/Clock.h"
#include "platform/LanguageDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using vexaldrin::Translate;

namespace {

QString RecoveryCaption()
{
    return Translate(QStringLiteral("Recuperación de copias de seguridad"));
}

// A name next to `name` that no file has yet: the name itself, else with "-1", "-2"... before
// its extension.
QString FreeFileName(const QString &name)
{
    if (!QFileInfo::exists(name))
        return name;
    const QString stem = WithExtension(name, QString());
    const QString extension = name.mid(stem.size());
    for (int n = 1;; ++n) {
        const QString candidate = stem + QStringLiteral("-%1").arg(n) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

QString KeptBackupCopyName(const QString &backupCopy, const QDateTime &when)
{
    const QString name = QFileInfo(backupCopy).fileName();
    const QString base = FileBaseName(backupCopy);
    const QDate date = when.date();
    const QTime time = when.time();
    return backupCopy.left(backupCopy.size() - name.size()) + base +
           QStringLiteral("-%1%2%3-%4%5%6.kvt")
               .arg(date.day())
               .arg(date.month())
               .arg(date.year())
               .arg(time.hour())
               .arg(time.minute())
               .arg(time.second());
}

TFormDlgCopiaSeg::TFormDlgCopiaSeg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDlgCopiaSeg"));
    setWindowTitle(QStringLiteral("Copia de seguridad"));
    auto *layout = new QVBoxLayout(this);
    for (const QString &text :
         {QStringLiteral("Existe una copia de seguridad del fichero. Posiblemente es debido a que "
                         "no se cerró correctamente durante su última utilización."),
          QStringLiteral("¿Desea cargar la copia de seguridad?")}) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const char *name, const QString &caption, auto onClick) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, onClick);
        buttons->addWidget(button);
    };
    addButton("botoSi", QStringLiteral("&Sí"), [this] { Choose(LoadCopy); });
    addButton("botoNO", QStringLiteral("&No"), [this] { Choose(IgnoreCopy); });
    addButton("botoCancel", QStringLiteral("&Cancelar"), [this] { Choose(CancelOpen); });
    addButton("botoGuardar", QStringLiteral("&Guardar Copia"), [this] { KeepCopyUnderNewName(); });
    layout->addLayout(buttons);
    TranslateWidgetTree(this);
}

int TFormDlgCopiaSeg::Execute(const QString &studyFileName)
{
    m_answer = NoAnswer;
    m_studyFileName = studyFileName;
    exec();
    return m_answer;
}

void TFormDlgCopiaSeg::Choose(int answer)
{
    m_answer = answer;
    accept();
}

void TFormDlgCopiaSeg::KeepCopyUnderNewName()
{
    m_answer = KeepCopy;
    const QString copy = BackupCopyName(m_studyFileName);
    // A kept copy never replaces a file that is there already.
    const QString kept = FreeFileName(KeptBackupCopyName(copy, vexaldrin::CurrentClock().Now()));
    if (QFile::rename(copy, kept)) {
        ShowInfoBox(Translate(QStringLiteral("Copia recuperada:")) + QLatin1Char('\r') +
                        Translate(QStringLiteral("Nombre original:")) + QLatin1Char(' ') +
                        QDir::toNativeSeparators(copy) + QLatin1Char('\r') +
                        Translate(QStringLiteral("Nombre final:")) + QLatin1Char(' ') +
                        QDir::toNativeSeparators(kept),
                    RecoveryCaption());
    } else {
        ShowErrorBox(Translate(QStringLiteral("No se ha podido recuperar la copia:")) +
                         QLatin1Char(' ') + QDir::toNativeSeparators(copy),
                     RecoveryCaption());
    }
    accept();
}
