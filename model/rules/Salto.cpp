// Jumps, filters and controls: compiling and keeping their conditions, their file records and
// lists, and compiling what a study file held once every variable is read.

#include "model/rules/Salto.h"

#include "expr/AnaLex.h"
#include "expr/CompExpAri.h"
#include "expr/ExpressionTranslation.h"
#include "expr/Keywords.h"
#include "model/rules/Compilador.h"
#include "model/study/CurrentStudy.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <exception>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

// ---- deferred compilation ---------------------------------------------------------------------

namespace {

// This counts the live guards. Nested guards each add one, so Active stays true until the
// outermost guard is destroyed.
int g_deferredCompilations = 0;

} // namespace

TDeferredConditionCompilation::TDeferredConditionCompilation()
{
    ++g_deferredCompilations;
}

TDeferredConditionCompilation::~TDeferredConditionCompilation()
{
    --g_deferredCompilations;
}

bool TDeferredConditionCompilation::Active()
{
    return g_deferredCompilations > 0;
}

// ---- the condition ------------------------------------------------------------------------

bool TCondicionCompilada::CompileText(const QString &text, bool logical, bool internalKeywords,
                                      QByteArray &code)
{
    // Any std::exception from the shared compiler becomes false. Code is written only on full
    // success.
    try {
        TCompExpAri &compiler = StudyCompiler();
        // Internal keywords are used for the file form and the current table for
        // interface-language text.
        TKeywordTableGuard guard(compiler,
                                 internalKeywords ? KeywordTableInternal : KeywordTableCurrent);
        // A text "A>1" is compiled as "RESULT:=A>1;", so the result type is that of the whole
        // condition.
        compiler.SetExpression(QStringLiteral("RESULT:=") + text + QLatin1Char(';'));
        compiler.Compile();
        if (compiler.Failed() || compiler.ErrorCount() > 0)
            return false;
        // The type check applies only when logical is set. Every caller in this file asks for a
        // logical value.
        if (logical && compiler.ResultType() != ExprType::Logical)
            return false;
        ByteWriter stream;
        compiler.SaveToStream(stream);
        code = stream.data();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString TCondicionCompilada::ToInternalForm(const QString &text)
{
    // Letters are upper-cased outside quotes before the keywords are translated, in both
    // directions.
    return CanonicalizeExpression(UpperCaseOutsideQuotes(text));
}

QString TCondicionCompilada::FromInternalForm(const QString &text)
{
    return LocalizeExpression(UpperCaseOutsideQuotes(text));
}

void TCondicionCompilada::DropKept()
{
    m_kept = false;
    m_keptCondition.clear();
    m_keptCode.clear();
}

bool TCondicionCompilada::CompileCondition(const QString &text)
{
    // An empty text also resets the global compiler's expression and clears the kept state. It
    // returns false without MarkCompiled, so emptying does not mark the rule modified.
    if (text.isEmpty()) {
        StudyCompiler().SetExpression(QStringLiteral("RESULT:=;"));
        m_bytes.clear();
        m_condition.clear();
        DropKept();
        return false;
    }
    QByteArray code;
    // A refused text returns here, before any member is touched.
    if (!CompileText(text, true, false, code))
        return false;
    // The text goes with its code, so that the two never disagree.
    m_bytes = code;
    m_condition = text;
    DropKept();
    MarkCompiled();
    return true;
}

void TCondicionCompilada::SetCondition(const QString &text)
{
    if (CompileCondition(text))
        return;
    m_condition.clear();
    m_bytes.clear();
    DropKept();
}

void TCondicionCompilada::SetConditionUncompiled(const QString &text)
{
    // The same text again keeps a condition that is held as it was read.
    if (text == m_condition)
        return;
    m_condition = text;
    DropKept();
}

void TCondicionCompilada::SaveCondition(ByteWriter &stream)
{
    // A kept condition is written back exactly as read: its internal text and its stored code.
    if (m_kept) {
        stream.writeString(m_keptCondition);
        stream.writeInt32(static_cast<std::int32_t>(m_keptCode.size()));
        stream.writeBytes(m_keptCode);
        return;
    }
    // The file's code is compiled from the internal form with the internal keywords; the
    // condition and code in memory stay as they are.
    const QString internal = ToInternalForm(m_condition);
    QByteArray code;
    if (!internal.isEmpty() && !CompileText(internal, true, true, code))
        code.clear();
    stream.writeString(internal);
    stream.writeInt32(static_cast<std::int32_t>(code.size()));
    stream.writeBytes(code);
}

void TCondicionCompilada::LoadCondition(ByteReader &stream)
{
    QString internal;
    std::int32_t size = 0;
    // Record: string, int32 size, then the code bytes. A size of 0 or less reads no code bytes.
    if (!stream.readString(internal) || !stream.readInt32(size))
        throw EVariableReadError("rule: condition");
    QByteArray code;
    if (size > 0 && !stream.readBytes(size, code))
        throw EVariableReadError("rule: compiled condition");

    DropKept();
    const QString text = FromInternalForm(internal);
    QByteArray compiled;
    // There are three outcomes: nothing stored; compiled now from the localized text; or kept as
    // read. Keeping happens under deferral, when the text is empty, or when it does not compile
    // here.
    if (internal.isEmpty() && code.isEmpty()) {
        m_condition.clear();
        m_bytes.clear();
    } else if (!TDeferredConditionCompilation::Active() && !text.isEmpty() &&
               CompileText(text, true, false, compiled)) {
        // What runs is compiled here from the text, never taken from the file.
        m_condition = text;
        m_bytes = compiled;
    } else {
        // The localized text is shown, while the internal text and file code are kept for writing
        // back and for CompileKept.
        m_condition = text;
        m_bytes.clear();
        m_kept = true;
        m_keptCondition = internal;
        m_keptCode = code;
    }
}

bool TCondicionCompilada::CompileKept()
{
    // For a condition that is not kept, the answer is simply whether code exists.
    if (!m_kept)
        return !m_bytes.isEmpty();
    QByteArray compiled;
    // This compiles the interface-language text. On failure, the kept state and stored data are
    // left for a later try.
    if (m_condition.isEmpty() || !CompileText(m_condition, true, false, compiled))
        return false;
    m_bytes = compiled;
    DropKept();
    return true;
}

// The kept state is set before CompileKept so that CompileKept compiles now, without checking
// deferral. On failure, the internal form is what gets written back, with no code.
bool TCondicionCompilada::SetConditionFromFile(const QString &text)
{
    DropKept();
    m_condition = text;
    m_bytes.clear();
    if (text.isEmpty())
        return false;
    m_kept = true;
    m_keptCondition = ToInternalForm(text);
    return CompileKept();
}

// ---- jumps and filters ----------------------------------------------------------------------

bool TSalto::IsValidTarget(const QString &name)
{
    // "$" (on to the next recording block) is a target of the entry forms as much as "?".
    if (name.isEmpty() || name == QLatin1String("?") || name == QLatin1String("$"))
        return true;
    // The name compiler stops after the name, so "A1 B" reads "A1", which differs from the whole
    // text and is refused.
    TCompilaNomVar compiler(name, 1);
    return compiler.Compile() && compiler.GetName() == name;
}

bool TSalto::SetRule(const QString &target, const QString &condition)
{
    // The condition is compiled only for a valid target. An empty condition also makes the rule
    // fail.
    if (IsValidTarget(target) && CompileCondition(condition)) {
        m_target = target;
        return true;
    }
    m_target.clear();
    // SetCondition with an empty text clears the condition, code and kept state.
    SetCondition(QString());
    return false;
}

void TSalto::SetRuleUncompiled(const QString &target, const QString &condition)
{
    m_target = target;
    SetConditionUncompiled(condition);
}

void TSalto::SaveToStream(ByteWriter &stream)
{
    // Record: kind byte, target string, then the condition. Writing clears Modified.
    stream.writeUInt8(m_ruleKind);
    stream.writeString(m_target);
    SaveCondition(stream);
    Modified = false;
}

void TSalto::LoadFromStream(ByteReader &stream)
{
    std::uint8_t kind = 0;
    QString target;
    if (!stream.readUInt8(kind) || !stream.readString(target))
        throw EVariableReadError("jump: target");
    m_ruleKind = kind;
    m_target = target;
    LoadCondition(stream);
    Modified = false;
}

void TSalto::SaveExtension(ByteWriter &stream)
{
    stream.writeString(Message());
}

void TSalto::LoadExtension(ByteReader &stream)
{
    std::int32_t length = 0;
    // A read failure or a length below 1 leaves the message unchanged, so a stored empty message
    // does not clear the current one.
    if (!stream.readInt32(length) || length < 1)
        return;
    QByteArray bytes;
    if (stream.readBytes(length, bytes))
        SetMessage(vexaldrin::FromCp1252(bytes));
}

// ---- controls -------------------------------------------------------------------------------

void TControl::SaveToStream(ByteWriter &stream)
{
    SaveCondition(stream);
    ControlModified = false;
}

void TControl::LoadFromStream(ByteReader &stream)
{
    LoadCondition(stream);
    ControlModified = false;
}

void TControl::SaveExtension(ByteWriter &stream)
{
    stream.writeString(Message());
    // The int32 IsWarning follows the message, which is the order LoadExtension expects.
    stream.writeInt32(IsWarning);
}

void TControl::LoadExtension(ByteReader &stream)
{
    std::int32_t length = 0;
    QByteArray bytes;
    std::int32_t warning = 0;
    // All three fields are read before either member changes, so a damaged block leaves both as
    // they were. Length 0 keeps the message but still sets IsWarning.
    if (!stream.readInt32(length) || (length > 0 && !stream.readBytes(length, bytes)) ||
        !stream.readInt32(warning))
        return;
    if (length > 0)
        SetMessage(vexaldrin::FromCp1252(bytes));
    IsWarning = warning;
}

// ---- lists ----------------------------------------------------------------------------------

namespace {

// Smallest records: rule kind, target length, condition length, code size; and a control's
// condition length and code size.
constexpr std::int64_t MinJumpSize = 1 + 4 + 4 + 4;
// A control record holds just the condition's two int32 fields.
constexpr std::int64_t MinControlSize = 4 + 4;

// The list is cleared only after the count passes the size check. Each rule is added before it is
// read, so if a later record throws, the rules read so far stay. Modified is cleared only when
// every rule has been read.
template <class Rule, class List>
void LoadRules(List &list, ByteReader &stream, std::int64_t minSize, const char *what)
{
    std::int32_t count = 0;
    if (!stream.readInt32(count) || !stream.CanHold(count, minSize))
        throw EVariableReadError(what);
    list.Clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto rule = std::make_unique<Rule>(list.OwnerKind());
        Rule *added = rule.get();
        if (!list.Add(std::move(rule)))
            throw EVariableReadError(what);
        added->LoadFromStream(stream);
    }
    list.Modified = false;
}

// This calls the base GetItem by qualified name, so it does not come back through the overriding
// GetItem that calls it. A null element gives nullptr, and an element of another type throws
// EListError(i).
template <class Rule> Rule *RuleAt(const TObjectList<TCodigoCompiladoConMod> &list, int i)
{
    TCodigoCompiladoConMod *element = list.TObjectList<TCodigoCompiladoConMod>::GetItem(i);
    if (!element)
        return nullptr;
    auto *rule = dynamic_cast<Rule *>(element);
    if (!rule)
        throw EListError(i);
    return rule;
}

} // namespace

TSalto *TSaltoList::GetItem(int i) const
{
    return RuleAt<TSalto>(*this, i);
}

void TSaltoList::LoadFromStream(ByteReader &stream)
{
    LoadRules<TSalto>(*this, stream, MinJumpSize, "jump rules");
}

void TSaltoList::LoadExtensions(ByteReader &stream)
{
    try {
        // If the read stops on damage, the messages already loaded stay, and the exception does
        // not propagate.
        TCodigoCompiladoConModList::LoadExtensions(stream);
    } catch (const EVariableReadError &) {
        // The messages read so far stay.
    }
}

TControl *TControlList::GetItem(int i) const
{
    return RuleAt<TControl>(*this, i);
}

void TControlList::LoadFromStream(ByteReader &stream)
{
    LoadRules<TControl>(*this, stream, MinControlSize, "controls");
}

void TControlList::LoadExtensions(ByteReader &stream)
{
    try {
        TCodigoCompiladoConModList::LoadExtensions(stream);
    } catch (const EVariableReadError &) {
        // The messages read so far stay.
    }
}
