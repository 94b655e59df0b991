#pragma once

// TCodigoVir ("código virtual", condition code) of a virtual variable, and TBase, the study's
// calculation bases, both conditions over the record.

#include "model/rules/Codigo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// A code defined by a condition over the record instead of a list of values: the codes of a
// virtual variable. The compiled bytes are the global compiler's stream form of
// "RESULT:=" + condition + ";".
//
// Record in a study file: kind byte 6, the label (with its flag marker), int32 size + the
// compiled bytes as they are in memory, int32 code group, int32-length condition in the
// internal form (Spanish keywords, letters upper-cased outside double quotes), the compiled
// flag byte. No extension data.
//
// A stored condition whose text does not compile here keeps its stored text and code, which
// are written back as read, and has no code to run (Bytes() is empty) until it is given a new
// text.
class TCodigoVir : public TCodigo
{
public:
    explicit TCodigoVir(const QString &label) : TCodigo(label) {}

    std::uint8_t GetKind() const override { return 6; }
    // The condition, in the interface language.
    QString GetText() const override { return m_condition; }
    // The text compiles without errors as "RESULT:=" + text + ";" (of any result type). The
    // code is left as it is; SetText stores a compilation.
    bool IsValidText(const QString &text) const override;
    // A text that compiles becomes the condition with its code and the compiled flag; any
    // other text leaves the code without condition, bytes or compiled flag (false).
    bool SetText(const QString &text) override;
    // Stores the text as it is, without compiling it; the code of the last compilation stays.
    void SetTextUncompiled(const QString &text);
    // A condition holds no ranges.
    int RangeCount() const override { return 0; }
    QString GetBoundText(int, bool) const override { return QString(); }

    bool IsCompiled() const { return m_compiled; }
    // The condition was read from a file and does not compile here.
    bool IsUnrunnable() const { return m_kept; }
    // Variables moved or went: the stored code of an unrunnable condition names them by their
    // old positions, so it is dropped; the stored text stays and is written without code.
    void ForgetKeptCode() { m_keptCode.clear(); }
    // A condition kept as read is compiled again from its text (see
    // TDeferredConditionCompilation): when it compiles now it runs from then on; otherwise it
    // stays as stored. True when the condition has code to run.
    bool CompileKept();
    // A condition read from a file that carries no code (the older study files): it compiles
    // now, or it is kept as read and never run. True when it has code to run.
    bool SetTextFromFile(const QString &text);

    void SaveToStream(vexaldrin::ByteWriter &stream) override;
    // Reads the record after its kind byte. Throws EVariableReadError on a damaged record.
    void LoadFromStream(vexaldrin::ByteReader &stream) override;

protected:
    // The stored code is never run as it is read, so any bytes are accepted.
    bool IsWellFormed(const QByteArray &) const override { return true; }

private:
    void DropKept();

    bool m_compiled = false;
    QString m_condition;
    bool m_kept = false;
    QString m_keptCondition;
    QByteArray m_keptCode;
};

// A calculation base of the study: a named condition selecting the records on which a table is
// computed. The label is the base's name.
class TBase : public TCodigoVir
{
public:
    using TCodigoVir::TCodigoVir;
};

// The study's calculation bases. Stream form: int32 count, then each base's record; the
// extension area holds one empty block per base.
class TBaseList : public TCodigoCompiladoConModList
{
public:
    explicit TBaseList(std::uint8_t kind = 0) : m_kind(kind) {}

    std::uint8_t Kind() const { return m_kind; }
    // The base at i; EListError outside 0..Count-1.
    TBase *GetItem(int i) const override;
    // Replaces the bases; every element is read as a base whatever its kind byte says. Throws
    // EVariableReadError on a damaged list.
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    // A damaged area stops the reading.
    void LoadExtensions(vexaldrin::ByteReader &stream) override;

private:
    std::uint8_t m_kind;
};
