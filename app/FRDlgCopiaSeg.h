#pragma once

// TFormDlgCopiaSeg ("copia de seguridad", backup copy): the choice between a study file and the
// backup copy left by a run that did not end normally.

#include "platform/FileMaker.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The name a kept backup copy gets: the copy's folder and base name, "-", day, month and year,
// "-", hour, minute and second (each without leading zeros), ".kvt".
QString KeptBackupCopyName(const QString &backupCopy, const QDateTime &when);

// How the dialog shows a file's modification date and time (vexaldrin::MomentText); "" for a
// file that is not there.
QString FileModificationText(const QString &fileName);

// "Copia de seguridad": asked when a study is opened while its backup copy (".cps") still
// exists, that is when the program did not end normally. It shows both files with their
// modification date and time, and who made the copy (user, computer, when) as its record says:
// on a folder shared by two computers the copy may be another computer's program's. When the
// study file is newer than the copy, the study was saved after the copy was made and loading
// the copy would undo that work: the dialog says so and "&No" is the default button (Enter),
// else "&Sí".
class TFormDlgCopiaSeg final : public QDialog
{
    Q_OBJECT

public:
    // What the user chose.
    enum Answer
    {
        NoAnswer = -1,  // closed by the window frame
        LoadCopy = 0,   // "&Sí"
        IgnoreCopy = 1, // "&No"
        CancelOpen = 2, // "&Cancelar"
        KeepCopy = 3,   // "&Guardar Copia": the copy was kept under a new name
    };

    explicit TFormDlgCopiaSeg(QWidget *parent = nullptr);

    // Shows the dialog modally for the study file, whose copy `maker` made (nothing when its
    // record does not say), and returns the answer.
    int Execute(const QString &studyFileName, const vexaldrin::FileMaker &maker = {});
    int AnswerGiven() const { return m_answer; }

private:
    void Choose(int answer);
    void KeepCopyUnderNewName();
    // Fills in the two files and picks the default button.
    void ShowFiles();

    QString m_studyFileName;
    vexaldrin::FileMaker m_maker;
    int m_answer = NoAnswer;
    QLabel *m_studyFile = nullptr;
    QLabel *m_studyDate = nullptr;
    QLabel *m_copyFile = nullptr;
    QLabel *m_copyDate = nullptr;
    QLabel *m_copyMaker = nullptr;
    QLabel *m_savedSince = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};
