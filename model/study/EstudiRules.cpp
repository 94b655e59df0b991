// The study's access to the jump, filter and control rules of its variables and to its
// calculation bases, by index and as texts.

#include "model/study/Estudi.h"

#include "model/support/MessageTable.h"

#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/support/MemoInfo.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"

#include <memory>

namespace {

// Only variables that are TVariableFisica carry jump, filter and control lists. For any other
// kind, and for a null result from VariableAt, the dynamic_cast gives null, so every rule accessor
// below falls back to null, 0 or an empty text.
TVariableFisica *StoredVariable(const TEstudi &study, int variable)
{
    return dynamic_cast<TVariableFisica *>(study.VariableAt(variable));
}

// JumpList and the two functions after it return null when the variable is not a stored one, and
// otherwise return whichever list that variable hands out.
TSaltoList *JumpList(const TEstudi &study, int variable)
{
    TVariableFisica *stored = StoredVariable(study, variable);
    return stored ? stored->Jumps() : nullptr;
}

TSaltoList *FilterList(const TEstudi &study, int variable)
{
    TVariableFisica *stored = StoredVariable(study, variable);
    return stored ? stored->Filters() : nullptr;
}

TControlList *ControlList(const TEstudi &study, int variable)
{
    TVariableFisica *stored = StoredVariable(study, variable);
    return stored ? stored->Controls() : nullptr;
}

// The rule type is taken from what GetItem returns, so one template serves both TSaltoList and
// TControlList. A missing list or an index outside [0, Count) gives a typed null; with Count 3,
// index 3 gives null. The Delete functions use it as their range check.
template <class List> auto *RuleAt(List *list, int index)
{
    using Rule = std::remove_pointer_t<decltype(list->GetItem(0))>;
    if (!list || index < 0 || index >= list->Count())
        return static_cast<Rule *>(nullptr);
    return list->GetItem(index);
}

// A variable with no rule list counts as having no rules, so loops over RuleCount simply do not
// run.
template <class List> int RuleCount(List *list)
{
    return list ? list->Count() : 0;
}

// A checked rule leads somewhere: the end ("", "?" and "$" are the entry forms' own marks) or
// a variable of the study.
bool NamesAVariableOrAMark(const TEstudi &study, const QString &target)
{
    if (target.isEmpty() || target == QLatin1String("?") || target == QLatin1String("$"))
        return true;
    // Any name other than the three marks must give a non-negative index among the study's
    // variables.
    return study.IndexOfVariable(target) >= 0;
}

// The rule is fully set up before it reaches the list. On any refusal the unique_ptr drops it, so
// the list is unchanged and false comes back. The uncompiled path stores the texts without
// checking the target at all.
bool AddSalto(TEstudi &study, TSaltoList *list, std::uint8_t ruleKind, int variable,
              const QString &target, bool compile, const QString &message, const QString &condition)
{
    if (!list)
        return false;
    // This line is reached only with a non-null list, and that list came from this same variable
    // through StoredVariable, so VariableAt(variable) is not null here.
    auto rule = std::make_unique<TSalto>(study.VariableAt(variable)->GetValueKind());
    rule->SetRuleKind(ruleKind);
    rule->SetMessage(message);
    if (compile) {
        // The target is checked first, so SetRule is not even tried for a target that is neither a
        // mark nor one of the study's variables.
        if (!NamesAVariableOrAMark(study, target) || !rule->SetRule(target, condition))
            return false;
    } else {
        rule->SetRuleUncompiled(target, condition);
    }
    return list->Add(std::move(rule));
}

// Unlike AddSalto, this does not check the target against the study's variables and returns no
// result. Callers mark the study modified whenever the rule exists.
void SetSalto(TSalto *rule, bool compile, const QString &message, const QString &condition,
              const QString &target)
{
    if (!rule)
        return;
    rule->SetMessage(message);
    if (compile)
        rule->SetRule(target, condition);
    else
        rule->SetRuleUncompiled(target, condition);
}

// The line reads: the expression word, the condition, the rule kind's text, the 1-based position,
// the "of variable" text, the name, and the closing text. Index 0 is shown as 1.
QString RuleLine(const QString &condition, MessageId rule, int index, const QString &name)
{
    const QChar blank = QLatin1Char(' ');
    return LoadMessageText(MessageId::ExpressionWord) + blank + condition + blank +
           LoadMessageText(rule) + blank + QString::number(index + 1) + blank +
           LoadMessageText(MessageId::OfVariable) + blank + name + blank +
           LoadMessageText(MessageId::CannotCompileNorRun);
}

} // namespace

// ---- rules ----------------------------------------------------------------------------------

bool TEstudi::AddJump(int variable, const QString &target, bool compile, const QString &message,
                      const QString &condition)
{
    // The study is marked modified only when the rule was really added; a refused target,
    // condition or Add leaves the flag alone.
    const bool added = AddSalto(*this, JumpList(*this, variable), TSalto::JumpRule, variable,
                                target, compile, message, condition);
    if (added)
        m_modified = true;
    return added;
}

bool TEstudi::AddFilter(int variable, const QString &target, bool compile, const QString &message,
                        const QString &condition)
{
    const bool added = AddSalto(*this, FilterList(*this, variable), TSalto::FilterRule, variable,
                                target, compile, message, condition);
    if (added)
        m_modified = true;
    return added;
}

// This follows AddSalto's pattern, but a control has no target: only the condition is compiled,
// and the study is marked modified only after a successful Add.
bool TEstudi::AddControl(int variable, const QString &condition, const QString &message,
                         bool isWarning, bool compile)
{
    TControlList *list = ControlList(*this, variable);
    if (!list)
        return false;
    auto rule = std::make_unique<TControl>(VariableAt(variable)->GetValueKind());
    rule->SetMessage(message);
    // The warning flag is stored as 1 or 0; ControlIsWarning treats any non-zero value as a
    // warning.
    rule->IsWarning = isWarning ? 1 : 0;
    if (compile) {
        if (!rule->CompileCondition(condition))
            return false;
    } else {
        rule->SetConditionUncompiled(condition);
    }
    if (!list->Add(std::move(rule)))
        return false;
    m_modified = true;
    return true;
}

void TEstudi::SetJump(int variable, int index, bool compile, const QString &message,
                      const QString &condition, const QString &target)
{
    // A missing list or an out-of-range index makes the rule null. SetSalto then does nothing and
    // the modified flag is left as it was.
    TSalto *rule = RuleAt(JumpList(*this, variable), index);
    SetSalto(rule, compile, message, condition, target);
    if (rule)
        m_modified = true;
}

void TEstudi::SetFilter(int variable, int index, bool compile, const QString &message,
                        const QString &condition, const QString &target)
{
    TSalto *rule = RuleAt(FilterList(*this, variable), index);
    SetSalto(rule, compile, message, condition, target);
    if (rule)
        m_modified = true;
}

void TEstudi::SetControl(int variable, int index, const QString &message, bool isWarning,
                         bool compile, const QString &condition)
{
    // For a missing rule nothing changes, including the modified flag. For an existing one the
    // study is marked modified whether or not the condition compiled.
    TControl *rule = RuleAt(ControlList(*this, variable), index);
    if (!rule)
        return;
    rule->SetMessage(message);
    rule->IsWarning = isWarning ? 1 : 0;
    // A refused condition must not leave the code of the one it replaces running.
    if (compile)
        rule->SetCondition(condition);
    else
        rule->SetConditionUncompiled(condition);
    m_modified = true;
}

QString TEstudi::GetJumpTarget(int variable, int index) const
{
    // Each getter in this group returns an empty text when the variable has no such list or the
    // index is out of range. An empty result therefore cannot tell a missing rule from an empty
    // one.
    const TSalto *rule = RuleAt(JumpList(*this, variable), index);
    return rule ? rule->Target() : QString();
}

QString TEstudi::GetFilterTarget(int variable, int index) const
{
    const TSalto *rule = RuleAt(FilterList(*this, variable), index);
    return rule ? rule->Target() : QString();
}

QString TEstudi::GetJumpCondition(int variable, int index) const
{
    const TSalto *rule = RuleAt(JumpList(*this, variable), index);
    return rule ? rule->Condition() : QString();
}

QString TEstudi::GetFilterCondition(int variable, int index) const
{
    const TSalto *rule = RuleAt(FilterList(*this, variable), index);
    return rule ? rule->Condition() : QString();
}

QString TEstudi::GetControlCondition(int variable, int index) const
{
    const TControl *rule = RuleAt(ControlList(*this, variable), index);
    return rule ? rule->Condition() : QString();
}

QString TEstudi::GetJumpMessage(int variable, int index) const
{
    const TSalto *rule = RuleAt(JumpList(*this, variable), index);
    return rule ? rule->Message() : QString();
}

QString TEstudi::GetFilterMessage(int variable, int index) const
{
    const TSalto *rule = RuleAt(FilterList(*this, variable), index);
    return rule ? rule->Message() : QString();
}

QString TEstudi::GetControlMessage(int variable, int index) const
{
    const TControl *rule = RuleAt(ControlList(*this, variable), index);
    return rule ? rule->Message() : QString();
}

bool TEstudi::ControlIsWarning(int variable, int index) const
{
    // A missing rule counts as not a warning.
    const TControl *rule = RuleAt(ControlList(*this, variable), index);
    return rule && rule->IsWarning != 0;
}

int TEstudi::JumpCount(int variable) const
{
    // These counts give 0 for variables that are not stored ones, matching what RuleAt accepts.
    return RuleCount(JumpList(*this, variable));
}

int TEstudi::FilterCount(int variable) const
{
    return RuleCount(FilterList(*this, variable));
}

int TEstudi::ControlCount(int variable) const
{
    return RuleCount(ControlList(*this, variable));
}

void TEstudi::DeleteJump(int variable, int index)
{
    TSaltoList *list = JumpList(*this, variable);
    // RuleAt doubles as the range check, so Delete is called only with a valid index on an
    // existing list. Out-of-range requests are ignored and leave the study unmodified.
    if (!RuleAt(list, index))
        return;
    list->Delete(index);
    m_modified = true;
}

void TEstudi::DeleteFilter(int variable, int index)
{
    TSaltoList *list = FilterList(*this, variable);
    if (!RuleAt(list, index))
        return;
    list->Delete(index);
    m_modified = true;
}

void TEstudi::DeleteControl(int variable, int index)
{
    TControlList *list = ControlList(*this, variable);
    if (!RuleAt(list, index))
        return;
    list->Delete(index);
    m_modified = true;
}

TSalto *TEstudi::GetJump(int variable, int index) const
{
    // This hands out the list's own rule, not a copy, or null under the same conditions as RuleAt.
    return RuleAt(JumpList(*this, variable), index);
}

TSalto *TEstudi::GetFilter(int variable, int index) const
{
    return RuleAt(FilterList(*this, variable), index);
}

TControl *TEstudi::GetControl(int variable, int index) const
{
    return RuleAt(ControlList(*this, variable), index);
}

// ---- bases ----------------------------------------------------------------------------------

bool TEstudi::SetBase(const QString &name, const QString &expression, bool compile)
{
    // Bases are matched by exact, case-sensitive label, and the first match wins.
    const int index = IndexOfBase(name);
    // A new base is held here until it is added. It is fully set before entering the list, and if
    // Add refuses it, the unique_ptr frees it when the function returns false.
    std::unique_ptr<TBase> created;
    TBase *base = nullptr;
    if (index >= 0) {
        base = m_bases->GetItem(index);
    } else {
        created = std::make_unique<TBase>(name);
        base = created.get();
    }
    // An existing base is changed in place, even on the path where a new one would have been
    // refused.
    if (compile)
        base->SetText(expression);
    else
        base->SetTextUncompiled(expression);
    if (created && !m_bases->Add(std::move(created)))
        return false;
    // Both the base list's own flag and the study's flag are set.
    m_bases->Modified = true;
    m_modified = true;
    return true;
}

QString TEstudi::GetBaseName(int index) const
{
    // An out-of-range index, or a null entry, gives an empty name.
    if (index < 0 || index >= m_bases->Count())
        return QString();
    const TBase *base = m_bases->GetItem(index);
    return base ? base->GetLabel() : QString();
}

QString TEstudi::GetBaseExpression(int index) const
{
    if (index < 0 || index >= m_bases->Count())
        return QString();
    const TBase *base = m_bases->GetItem(index);
    return base ? base->GetText() : QString();
}

int TEstudi::BaseCount() const
{
    return m_bases->Count();
}

void TEstudi::DeleteBase(int index)
{
    if (index < 0 || index >= m_bases->Count())
        return;
    m_bases->Delete(index);
    m_modified = true;
}

int TEstudi::IndexOfBase(const QString &name) const
{
    // The loop returns the first base whose label equals name exactly, or -1 when there is none.
    for (int i = 0; i < m_bases->Count(); ++i) {
        const TBase *base = m_bases->GetItem(i);
        if (base && base->GetLabel() == name)
            return i;
    }
    return -1;
}

// ---- conditions that do not compile -----------------------------------------------------------

QStringList TEstudi::UnrunnableExpressionLines() const
{
    QStringList lines;
    // Lines come in order: variable by variable, each with its jumps, filters, controls and then
    // codes. All the bases follow at the end.
    for (int v = 0; v < VariableCount(); ++v) {
        const TVariable *variable = VariableAt(v);
        if (!variable)
            continue;
        const QString name = variable->GetName();
        // The lambda is generic, so the same loop handles TSaltoList and TControlList. A null list
        // is passed over because RuleCount gives 0 for it.
        const auto addRules = [&](auto *list, MessageId rule) {
            for (int i = 0; i < RuleCount(list); ++i) {
                const auto *item = list->GetItem(i);
                if (item && item->IsUnrunnable())
                    lines << RuleLine(item->Condition(), rule, i, name);
            }
        };
        addRules(JumpList(*this, v), MessageId::OfJump);
        addRules(FilterList(*this, v), MessageId::OfFilter);
        addRules(ControlList(*this, v), MessageId::OfControl);
        if (const TCodigoList *codes = variable->Codes()) {
            for (int i = 0; i < codes->Count(); ++i) {
                // Only TCodigoVir codes are checked; the cast skips every other kind. The position
                // shown is still the code's place among all the codes, not among the checked ones.
                const auto *code = dynamic_cast<const TCodigoVir *>(codes->GetItem(i));
                if (code && code->IsUnrunnable())
                    lines << RuleLine(code->GetText(), MessageId::OfCode, i, name);
            }
        }
    }
    for (int i = 0; i < m_bases->Count(); ++i) {
        const TBase *base = m_bases->GetItem(i);
        // Bases are written with their label rather than a position, in the same word order as
        // RuleLine.
        if (base && base->IsUnrunnable())
            lines << LoadMessageText(MessageId::ExpressionWord) + QLatin1Char(' ') +
                         base->GetText() + QLatin1Char(' ') + LoadMessageText(MessageId::OfBase) +
                         QLatin1Char(' ') + base->GetLabel() + QLatin1Char(' ') +
                         LoadMessageText(MessageId::CannotCompileNorRun);
    }
    return lines;
}

// This returns true only when a memo was shown. When every expression compiles, nothing is shown
// and it returns false.
bool TEstudi::ReportUnrunnableExpressions() const
{
    const QStringList lines = UnrunnableExpressionLines();
    if (lines.isEmpty())
        return false;
    ShowInformationMemo(lines);
    return true;
}
