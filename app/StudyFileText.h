#pragma once

// What the study file can hold of a text typed as a record value: its code page, Windows-1252.

#include <QString>
#include <QStringView>
#include <QValidator>

// The characters of the text that the study file cannot hold, each once, in the order they
// first appear; empty when the file holds the whole text.
QString CharactersTheStudyFileCannotHold(QStringView text);

// Text about to be typed or pasted into a record value: true when the study file holds every
// character of it. Otherwise nothing of it may be written: the error box names the characters
// refused and why, and the result is false.
bool AcceptTextForStudyFile(QStringView text);

// An editor's validator that refuses every edit that would put characters the study file cannot
// hold into it, however the text arrives (the context menu's paste, a path no key handler
// sees); the error box comes once the edit is over, outside any menu or drag still running.
class TStudyFileTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;

private:
    mutable bool m_refusalPending = false;
};
