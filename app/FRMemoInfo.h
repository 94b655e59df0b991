#pragma once

// TFormMemoInfo, the information memo form, and the sink that shows the core's information memo
// in it.

#include "platform/Progress.h"

#include <QDialog>

class QPlainTextEdit;

// The information memo form: "Información", the lines as plain text in a memo with both scroll
// bars, and "&Aceptar".
class TFormMemoInfo final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormMemoInfo(const QStringList &lines, QWidget *parent = nullptr);
    QPlainTextEdit *Memo() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};

// The desktop face of the core's information memo: shows the form modally.
class QtInformationMemoSink final : public vexaldrin::InformationMemoSink
{
public:
    void ShowInformationMemo(const QStringList &lines) override;
};
