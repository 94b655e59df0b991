// TFormDlgCopiaSeg, the backup-copy choice: the two files' dates, the default button, and the name
// a kept copy gets.

#include "app/FRDlgCopiaSeg.h"

#include "app/BackupCopy.h"
#include "app/Languages.h"
#include "app/StudyFileNames.h"
#include "model/support/Messages.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "platform/LanguageDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using vexaldrin::Translate;

namespace {

// One caption shared by the success box and the failure box that KeepCopyUnderNewName shows.
QString RecoveryCaption()
{
    return Translate(QStringLiteral("Recuperación de copias de seguridad"));
}

// A name next to `name` that no file has yet: the name itself, else with "-1", "-2"... before
// its extension.
QString FreeFileName(const QString &name)
{
    // A name that is still free is returned unchanged, with no suffix.
    if (!QFileInfo::exists(name))
        return name;
    // The extension is whatever follows the stem that WithExtension leaves. For "folder/a.kvt" the
    // candidates would be "folder/a-1.kvt", "folder/a-2.kvt" and so on. The loop has no upper
    // bound and stops at the first name with no file.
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
    // The file name part is needed only for its length, to cut the folder off the full path.
    const QString name = QFileInfo(backupCopy).fileName();
    const QString base = FileBaseName(backupCopy);
    const QDate date = when.date();
    const QTime time = when.time();
    // left() keeps the folder, including its last separator. The base name and a time stamp
    // follow, and ".kvt" replaces the copy's own extension. Numbers are not padded, so hour 9,
    // minute 7 and second 3 end the name with "-973.kvt".
    return backupCopy.left(backupCopy.size() - name.size()) + base +
           QStringLiteral("-%1%2%3-%4%5%6.kvt")
               .arg(date.day())
               .arg(date.month())
               .arg(date.year())
               .arg(time.hour())
               .arg(time.minute())
               .arg(time.second());
}

QString FileModificationText(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A missing file gives an empty text, so its date label stays blank instead of showing an
    // invalid date.
    if (!info.exists())
        return QString();
    return vexaldrin::MomentText(info.lastModified());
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
    // The two files, each with its modification date and time; the names are shown as they
    // are.
    auto *files = new QGridLayout;
    // Every label is plain text because file names are shown exactly as they are on disk. Only the
    // four value labels are kept in members, for ShowFiles to fill.
    const auto addLabel = [&](const char *name, const QString &text, int row, int column) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        files->addWidget(label, row, column);
        return label;
    };
    addLabel("labelEstudio", QStringLiteral("Estudio:"), 0, 0);
    m_studyFile = addLabel("labelFicheroEstudio", QString(), 0, 1);
    m_studyDate = addLabel("labelFechaEstudio", QString(), 0, 2);
    addLabel("labelCopia", QStringLiteral("Copia de seguridad:"), 1, 0);
    m_copyFile = addLabel("labelFicheroCopia", QString(), 1, 1);
    m_copyDate = addLabel("labelFechaCopia", QString(), 1, 2);
    files->setColumnStretch(1, 1);
    layout->addLayout(files);
    // Two wrapping lines under the file grid, one for who made the copy and one for the warning
    // about later saves. ShowFiles sets their text and visibility.
    for (QLabel **line : {&m_copyMaker, &m_savedSince}) {
        *line = new QLabel(this);
        (*line)->setTextFormat(Qt::PlainText);
        (*line)->setWordWrap(true);
        layout->addWidget(*line);
    }
    m_copyMaker->setObjectName(QStringLiteral("labelAutorCopia"));
    m_savedSince->setObjectName(QStringLiteral("labelGuardadoDespues"));

    auto *buttons = new QHBoxLayout;
    // Auto-default is off on every button, so focus never moves the Enter key. ShowFiles alone
    // decides which of "&Sí" and "&No" is the default.
    const auto addButton = [&](const char *name, const QString &caption, auto onClick) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, onClick);
        buttons->addWidget(button);
        return button;
    };
    // The three plain answers are stored by Choose. "&Guardar Copia" first renames the copy and
    // then closes the dialog.
    m_yes = addButton("botoSi", QStringLiteral("&Sí"), [this] { Choose(LoadCopy); });
    m_no = addButton("botoNO", QStringLiteral("&No"), [this] { Choose(IgnoreCopy); });
    addButton("botoCancel", QStringLiteral("&Cancelar"), [this] { Choose(CancelOpen); });
    addButton("botoGuardar", QStringLiteral("&Guardar Copia"), [this] { KeepCopyUnderNewName(); });
    layout->addLayout(buttons);
    TranslateWidgetTree(this);
}

int TFormDlgCopiaSeg::Execute(const QString &studyFileName, const vexaldrin::FileMaker &maker)
{
    // Resetting the answer lets one dialog be run more than once. A dialog closed through the
    // frame calls reject(), which stores nothing, so it returns NoAnswer.
    m_answer = NoAnswer;
    m_studyFileName = studyFileName;
    m_maker = maker;
    // The texts and the default button are set before exec(), so they are in place when the dialog
    // first shows.
    ShowFiles();
    exec();
    // exec()'s own result is ignored; the answer is the one stored by Choose or
    // KeepCopyUnderNewName.
    return m_answer;
}

void TFormDlgCopiaSeg::ShowFiles()
{
    // The copy's path is worked out from the study's name each time it is needed, not stored.
    const QString copy = BackupCopyName(m_studyFileName);
    m_studyFile->setText(QDir::toNativeSeparators(m_studyFileName));
    m_studyDate->setText(FileModificationText(m_studyFileName));
    m_copyFile->setText(QDir::toNativeSeparators(copy));
    m_copyDate->setText(FileModificationText(copy));
    // Saved since the copy was made: loading the copy would undo that work.
    const bool studyNewer =
        QFileInfo(m_studyFileName).lastModified() > QFileInfo(copy).lastModified();
    // The line about who made the copy appears only when the file's record names its maker; the
    // time is shown in local time.
    m_copyMaker->setVisible(m_maker.Known());
    if (m_maker.Known())
        m_copyMaker->setText(Translate(QStringLiteral("La copia la hizo %1 en el equipo %2 el %3."))
                                 .arg(m_maker.user, m_maker.host,
                                      vexaldrin::MomentText(m_maker.since.toLocalTime())));
    // The warning is shown, and the text set, only when the study file's date is later than the
    // copy's.
    m_savedSince->setVisible(studyNewer);
    m_savedSince->setText(studyNewer ? Translate(QStringLiteral("El estudio se ha guardado "
                                                                "después de hacerse la copia: "
                                                                "cargarla desharía lo guardado "
                                                                "desde entonces."))
                                     : QString());
    // Exactly one of "&Sí" and "&No" becomes the default. A newer study file makes it "&No", so
    // pressing Enter does not discard the later saves.
    QPushButton *preferred = studyNewer ? m_no : m_yes;
    m_yes->setDefault(!studyNewer);
    m_no->setDefault(studyNewer);
    preferred->setFocus();
}

void TFormDlgCopiaSeg::Choose(int answer)
{
    // The answer is stored before accept(), which ends exec() and lets Execute return it.
    m_answer = answer;
    accept();
}

void TFormDlgCopiaSeg::KeepCopyUnderNewName()
{
    // The answer is KeepCopy whether or not the rename below works.
    m_answer = KeepCopy;
    const QString copy = BackupCopyName(m_studyFileName);
    // A kept copy never replaces a file that is there already.
    const QString kept = FreeFileName(KeptBackupCopyName(copy, vexaldrin::CurrentClock().Now()));
    // The target is a name no file has, so the rename does not meet an existing file. The copy's
    // record is forgotten only when the rename succeeds.
    if (QFile::rename(copy, kept)) {
        // A study file from now on, no longer the copy of anything.
        ForgetBackupCopyRecord(copy);
        // The box shows three lines, separated by '\r': the heading, the copy's old name and its
        // new name.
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
    // The dialog closes in both outcomes, so a failed rename still answers KeepCopy after the
    // error box.
    accept();
}
