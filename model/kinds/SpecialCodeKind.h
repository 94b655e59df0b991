#pragma once

// A variable kind that keeps its special codes as numbers of its own (filtered, don't know, no
// answer, empty), and the texts the variable gives and takes for them: one place for the integer,
// real and computed kinds.

#include "model/kinds/SpecialCodes.h"

#include <QString>

#include <utility>

template <class Base, class T> class TWithSpecialCodes : public Base
{
public:
    T FilteredCode() const { return m_special.Filtered; }
    T NsCode() const { return m_special.Ns; }
    T NcCode() const { return m_special.Nc; }
    T BlankCode() const { return m_special.Blank; }
    bool StandardCodes() const { return m_special.Standard; }
    const TSpecialCodes<T> &SpecialCodes() const { return m_special; }

    QString GetFilteredCode() const override { return m_special.FilteredText(); }
    void SetFilteredCode(const QString &text) override { m_special.SetFilteredText(text); }
    QString GetBlankCode() const override { return m_special.BlankText(); }
    void SetBlankCode(const QString &text) override { m_special.SetBlankText(text); }
    QString GetNsCode() const override { return m_special.NsText(); }
    QString GetNcCode() const override { return m_special.NcText(); }
    void SetNsCode(const QString &text) override { m_special.SetNsText(text); }
    void SetNcCode(const QString &text) override { m_special.SetNcText(text); }

protected:
    // The codes to start from, then what the kind's base is made from.
    template <class... BaseArguments>
    explicit TWithSpecialCodes(const TSpecialCodes<T> &special, BaseArguments &&...arguments)
        : Base(std::forward<BaseArguments>(arguments)...), m_special(special)
    {
    }

    TSpecialCodes<T> m_special;
};
