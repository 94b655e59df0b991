#pragma once

// TSalto ("salto", jump) and TControl, a variable's jump, filter and control rules over a compiled
// condition, with their lists and the deferred compilation of a study being read.

#include "model/rules/CodigoCompilado.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// While a study file is read, the conditions it holds are kept as read instead of compiled: a
// synonym names its target only once its own record is read, so a condition that mentions it
// would compile against the wrong variable. The reader compiles them (CompileKept) once every
// variable is in place. Nests; ends with the last guard.
class TDeferredConditionCompilation
{
public:
    TDeferredConditionCompilation();
    ~TDeferredConditionCompilation();
    TDeferredConditionCompilation(const TDeferredConditionCompilation &) = delete;
    TDeferredConditionCompilation &operator=(const TDeferredConditionCompilation &) = delete;
    static bool Active();
};

// A condition of the expression language kept with its compiled code, as the rules of a
// variable hold it: the text in the interface language, and the code of its last successful
// compilation (the study's global compiler's stream form: expression text, then code).
//
// In a study file the text is written in the internal form (the Spanish keywords, letters
// upper-cased outside double quotes) followed by the code compiled from that form, so that the
// file reads the same under every interface language.
//
// Conditions compile with the global compiler, which names the variables of the current study:
// the study owning the rule is current while its rules are compiled, written or read.
//
// A condition read from a file whose text does not compile here (a variable renamed on reading,
// a file from another study) keeps its stored text and code untouched and writes them back as
// read; such a condition has no code to run (Bytes() is empty) until it is given a new text.
class TCondicionCompilada : public TCodigoCompiladoConMod
{
public:
    explicit TCondicionCompilada(std::uint8_t ownerKind) : m_ownerKind(ownerKind) {}

    // The kind of the owning variable, given at creation.
    std::uint8_t OwnerKind() const { return m_ownerKind; }
    const QString &Condition() const { return m_condition; }
    const QString &Message() const { return m_message; }
    void SetMessage(const QString &text) { m_message = text; }

    // "RESULT:=" + text + ";" compiles to a logical value: the code replaces this one's and the
    // result is true. An empty text empties the code and the condition and gives false. A
    // refused text leaves everything as it was.
    bool CompileCondition(const QString &text);
    // CompileCondition, and when it refuses the text the condition and the code are emptied.
    void SetCondition(const QString &text);
    // Stores the text as it is, without compiling it; the code of the last compilation stays.
    void SetConditionUncompiled(const QString &text);

    // The condition was read from a file and does not compile here: it is kept as stored and
    // never run.
    bool IsUnrunnable() const { return m_kept; }
    // The stored internal text of an unrunnable condition ("" otherwise).
    const QString &StoredCondition() const { return m_keptCondition; }
    // Variables moved or went: the stored code of an unrunnable condition names them by their
    // old positions, so it is dropped; the stored text stays and is written without code.
    void ForgetKeptCode() { m_keptCode.clear(); }
    // A condition kept as read is compiled again from its text: when it compiles now it runs
    // from then on; otherwise it stays as stored. True when the condition has code to run.
    bool CompileKept();
    // A condition read from a file that carries no code (the older study files): it compiles
    // now, or it is kept as read and never run. True when it has code to run.
    bool SetConditionFromFile(const QString &text);

    // Compiles "RESULT:=" + text + ";" with the global compiler (keywords of the interface
    // language, or the internal ones) and gives the compiler's stream form. With logical, the
    // result must be a logical value. Never throws; false leaves code untouched.
    static bool CompileText(const QString &text, bool logical, bool internalKeywords,
                            QByteArray &code);
    // The internal form of an interface-language text, and back. Letters are upper-cased
    // outside double quotes, so a quoted text keeps its case.
    static QString ToInternalForm(const QString &text);
    static QString FromInternalForm(const QString &text);

protected:
    // Called when a compilation changed the condition.
    virtual void MarkCompiled() = 0;
    // int32 length + the internal text; int32 size + the code compiled from it.
    void SaveCondition(vexaldrin::ByteWriter &stream);
    // Reads what SaveCondition wrote and compiles the text in the interface language. Throws
    // EVariableReadError on a damaged record.
    void LoadCondition(vexaldrin::ByteReader &stream);

private:
    void DropKept();

    std::uint8_t m_ownerKind;
    QString m_condition;
    QString m_message;
    bool m_kept = false;
    QString m_keptCondition;
    QByteArray m_keptCode;
};

// A jump (rule kind 0) or filter (rule kind 1) of a variable: a target variable and a
// condition. Record: rule kind byte, int32-length target, the condition (see above). Extension
// block: int32 length + the message.
class TSalto : public TCondicionCompilada
{
public:
    static constexpr std::uint8_t JumpRule = 0;
    static constexpr std::uint8_t FilterRule = 1;

    explicit TSalto(std::uint8_t ownerKind) : TCondicionCompilada(ownerKind) {}

    std::uint8_t RuleKind() const { return m_ruleKind; }
    void SetRuleKind(std::uint8_t kind) { m_ruleKind = kind; }
    const QString &Target() const { return m_target; }

    // "", "?" and "$" are targets; any other name must be exactly one variable name as the
    // name compiler reads it (no blanks, no lower case, no keyword, nothing after it).
    static bool IsValidTarget(const QString &name);
    // Both valid: both set, true. Otherwise target, condition and code are emptied, false.
    bool SetRule(const QString &target, const QString &condition);
    // Stores both texts as they are, without checking or compiling them.
    void SetRuleUncompiled(const QString &target, const QString &condition);

    void SaveToStream(vexaldrin::ByteWriter &stream) override;
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;
    // A damaged block leaves the message as it was.
    void LoadExtension(vexaldrin::ByteReader &stream) override;

protected:
    void MarkCompiled() override { Modified = true; }

private:
    std::uint8_t m_ruleKind = JumpRule;
    QString m_target;
};

// A validation rule of a variable: when its condition holds, the value is refused, or with
// IsWarning the user is warned and may go on. Record: the condition (see above). Extension
// block: int32 length + the message, int32 IsWarning.
class TControl : public TCondicionCompilada
{
public:
    explicit TControl(std::uint8_t ownerKind) : TCondicionCompilada(ownerKind) {}

    bool ControlModified = true;
    // 1: the control only warns; 0: the value is refused.
    std::int32_t IsWarning = 0;

    void SaveToStream(vexaldrin::ByteWriter &stream) override;
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    void SaveExtension(vexaldrin::ByteWriter &stream) override;
    // A damaged block leaves the message and the flag as they were.
    void LoadExtension(vexaldrin::ByteReader &stream) override;

protected:
    void MarkCompiled() override { ControlModified = true; }
};

// The jump or filter rules of a variable. Every rule made by the list gets its owner kind.
class TSaltoList : public TCodigoCompiladoConModList
{
public:
    explicit TSaltoList(std::uint8_t ownerKind) : m_ownerKind(ownerKind) {}

    std::uint8_t OwnerKind() const { return m_ownerKind; }
    // The rule at i; EListError outside 0..Count-1.
    TSalto *GetItem(int i) const override;
    // int32 count, then the rules. Throws EVariableReadError on a damaged list.
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    // A damaged area stops the reading; what was read stays.
    void LoadExtensions(vexaldrin::ByteReader &stream) override;

private:
    std::uint8_t m_ownerKind;
};

// The controls of a variable.
class TControlList : public TCodigoCompiladoConModList
{
public:
    explicit TControlList(std::uint8_t ownerKind) : m_ownerKind(ownerKind) {}

    std::uint8_t OwnerKind() const { return m_ownerKind; }
    TControl *GetItem(int i) const override;
    void LoadFromStream(vexaldrin::ByteReader &stream) override;
    void LoadExtensions(vexaldrin::ByteReader &stream) override;

private:
    std::uint8_t m_ownerKind;
};
