#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

// The name a kept backup copy gets: the copy's folder and base name, "-", day, month and year,
// "-", hour, minute and second (each without leading zeros), ".kvt".
QString KeptBackupCopyName(const QString &backupCopy, const QDateTime &when);

// "Copia de seguridad": asked when a study is opened while its backup copy (".cps") still
// exists, that is when the program did not end normally.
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

    // Shows the dialog modally for the study file and returns the answer.
    int Execute(const QString &studyFileName);
    int AnswerGiven() const { return m_answer; }

private:
    void Choose(int answer);
    void KeepCopyUnderNewName();

    QString m_studyFileName;
    int m_answer = NoAnswer;
};
