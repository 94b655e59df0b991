#pragma once

// What the study file can hold of a text typed as a record value: its code page, Windows-1252.

#include "app/entry/RuleChecks.h"

#include <QValidator>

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
