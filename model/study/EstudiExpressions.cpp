// Keeping the study's stored expressions in step with its variable list: compiled code names
// variables by position and texts name them by name, so deletes, moves and renames bring both
// up to date here.

#include "model/study/Estudi.h"
#include "model/study/EstudiNotices.h"

#include "expr/AnaLex.h"
#include "model/support/BarPro.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Propietats.h"
#include "model/support/Lists.h"
#include "model/support/MemoInfo.h"
#include "model/support/MessageTable.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableVirtual.h"
#include "platform/Cp1252.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using vexaldrin::UpperAsciiLetters;

namespace {

// Used to join the words of the messages and as the blank appended after a text before it is given
// to the lexer.
const QChar Blank = QLatin1Char(' ');

// A rule or code kept as read from a file (its text does not compile here) has no code to run:
// recompiling it would only lose it, so upkeep leaves it as it is.
template <class List> bool KeptAsRead(const List *list, int index)
{
    // A null list or an index outside it counts as not kept, so upkeep goes on to recompile that
    // entry.
    return list && index >= 0 && index < list->Count() && list->GetItem(index)->IsUnrunnable();
}

// Same test for a variable's codes. The code list may hold codes of other types; only a TCodigoVir
// can be kept as read, so for any other type the cast fails and the answer is false.
bool CodeKeptAsRead(const TVariable &variable, int index)
{
    const TCodigoList *codes = variable.Codes();
    if (!codes || index < 0 || index >= codes->Count())
        return false;
    const auto *code = dynamic_cast<const TCodigoVir *>(codes->GetItem(index));
    return code && code->IsUnrunnable();
}

// Both kinds are taken modulo 128, so a stored 131 and a stored 3 compare as the same kind.
std::uint8_t OwnKind(const TVariable &variable)
{
    return variable.GetKind() % 128;
}

std::uint8_t ValueKind(const TVariable &variable)
{
    return variable.GetValueKind() % 128;
}

// "La expresión C del salto 2 de la variable N es incorrecta y se ha eliminado".
QString RemovedRuleLine(const QString &condition, MessageId rule, int index, const QString &name)
{
    // The index is zero-based and the message shows it one-based, so the rule at index 0 reads as
    // "1".
    return LoadMessageText(MessageId::ExpressionWord) + Blank + condition + Blank +
           LoadMessageText(rule) + Blank + QString::number(index + 1) + Blank +
           LoadMessageText(MessageId::OfVariable) + Blank + name + Blank +
           LoadMessageText(MessageId::IsWrongAndRemoved);
}

// Returns null when the index is outside the list or the code there is not a TCodigoVir. Renaming
// uses it to reach a virtual code's compiled condition.
TCodigoVir *ConditionCode(const TVariable &variable, int index)
{
    const TCodigoList *codes = variable.Codes();
    if (!codes || index < 0 || index >= codes->Count())
        return nullptr;
    return dynamic_cast<TCodigoVir *>(codes->GetItem(index));
}

// The text with every reference to the old name replaced; the lexer is reused.
QString Renamed(const QString &text, TAnaLex &lexer, const QString &oldName, const QString &newName)
{
    // A copy is renamed, so callers can compare it with the old text and leave unchanged entries
    // alone.
    QString result = text;
    ReplaceVariableInText(result, lexer, oldName, newName);
    return result;
}

} // namespace

void ReplaceVariableInText(QString &text, TAnaLex &lexer, const QString &oldName,
                           const QString &newName)
{
    // Old names are matched upper-cased. Identifier tokens are compared with the key as read,
    // while quoted texts are upper-cased first.
    const QString key = UpperAsciiLetters(oldName);
    if (text.isEmpty() || key.isEmpty())
        return;
    // A place in text to replace: the start index and the length of the old name.
    struct Span
    {
        int start;
        int length;
    };
    std::vector<Span> spans;
    // The blank goes at the end, so the token starts found in the loaded text are also positions
    // in text.
    lexer.LoadText(text + Blank);
    lexer.NextToken();
    // Every token takes at least one character; the bound only guards against a lexer that
    // would stop advancing.
    for (qsizetype tokens = 0; lexer.Token() != tkEnd && tokens <= text.size() + 1; ++tokens) {
        if (lexer.Token() == tkIdentifier && lexer.TokenText() == key) {
            spans.push_back({lexer.TokenStart(), int(key.size())});
        } else if (lexer.Token() == tkText && UpperAsciiLetters(lexer.TokenText()) == key) {
            // A quoted name: its contents follow the opening quote.
            spans.push_back({lexer.TokenStart() + 1, int(key.size())});
        }
        lexer.NextToken();
    }
    // Replaced from the last match back to the first, so that a name of another length does not
    // move the places still to be replaced. With "A+A" and A renamed to BB, the spans start at 0
    // and 2: first "A+BB", then "BB+BB". Going forward, the second start would have moved to 3.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        // A span that would reach past the end of the text is skipped.
        if (span->start >= 0 && span->start + span->length <= text.size())
            text.replace(span->start, span->length, newName);
    }
}

void TEstudi::RecompileAllExpressions(bool showProgress)
{
    // An empty name: the whole study goes through the same pass.
    RecompileExpressions(QString(), showProgress);
}

void TEstudi::RecompileExpressions(const QString & /*name*/, bool showProgress)
{
    TCurrentStudyScope current(this);
    // Collects one line for each expression that failed. The lines are shown together after the
    // pass.
    QStringList lines;
    {
        // The bar exists only when progress is shown. The enclosing block closes before the memo
        // appears, so the bar is gone by then.
        std::optional<TBarProGuard> progress;
        // One step for each variable plus one for the bases.
        if (showProgress)
            progress.emplace(LoadMessageText(MessageId::RecompilingExpressions),
                             VariableCount() + 1);

        for (int i = 0; i < VariableCount(); ++i) {
            if (showProgress)
                TformBarPro::StepIt();
            TVariable *variable = VariableAt(i);
            if (!variable)
                continue;
            const QString name = variable->GetName();

            if (auto *expression = dynamic_cast<TVariableExpAri *>(variable)) {
                // An expression that no longer compiles is reset to 0: its old code would read
                // the variables now at the positions it was compiled for.
                const TCellsChangeNotice notice(*this, expression);
                if (!expression->RecompileExpression())
                    lines << LoadMessageText(MessageId::TheVariable) + Blank + name + Blank +
                                 LoadMessageText(MessageId::ResetToZero);
            }

            if (OwnKind(*variable) == VarKind::Virtual) {
                // Codes and rules are walked from the last to the first. A delete at j then shifts
                // only entries already handled.
                for (int j = CodeCount(i) - 1; j >= 0; --j) {
                    if (CodeKeptAsRead(*variable, j))
                        continue;
                    // Setting the code again from its own text recompiles it against the current
                    // positions. An empty text afterwards is reported as wrong, but the code stays
                    // in the list.
                    const QString value = GetCodeValue(i, j);
                    SetCode(i, j, value, GetCodeName(i, j));
                    if (GetCodeValue(i, j).isEmpty())
                        lines << LoadMessageText(MessageId::TheCode) + Blank +
                                     QString::number(j + 1) + Blank +
                                     LoadMessageText(MessageId::OfVariable) + Blank + name + Blank +
                                     LoadMessageText(MessageId::IsWrongMasculine);
                }
            }

            const auto *stored = dynamic_cast<const TVariableFisica *>(variable);
            for (int j = JumpCount(i) - 1; j >= 0; --j) {
                if (stored && KeptAsRead(stored->Jumps(), j))
                    continue;
                // Read before SetJump, so the message can quote the text even after the failed
                // rule has lost it.
                const QString condition = GetJumpCondition(i, j);
                SetJump(i, j, true, GetJumpMessage(i, j), condition, GetJumpTarget(i, j));
                if (GetJumpCondition(i, j).isEmpty()) {
                    lines << RemovedRuleLine(condition, MessageId::OfJump, j, name);
                    DeleteJump(i, j);
                }
            }
            for (int j = FilterCount(i) - 1; j >= 0; --j) {
                if (stored && KeptAsRead(stored->Filters(), j))
                    continue;
                const QString condition = GetFilterCondition(i, j);
                SetFilter(i, j, true, GetFilterMessage(i, j), condition, GetFilterTarget(i, j));
                if (GetFilterCondition(i, j).isEmpty()) {
                    lines << RemovedRuleLine(condition, MessageId::OfFilter, j, name);
                    DeleteFilter(i, j);
                }
            }
            for (int j = ControlCount(i) - 1; j >= 0; --j) {
                if (stored && KeptAsRead(stored->Controls(), j))
                    continue;
                const QString condition = GetControlCondition(i, j);
                SetControl(i, j, GetControlMessage(i, j), ControlIsWarning(i, j), true, condition);
                if (GetControlCondition(i, j).isEmpty()) {
                    lines << RemovedRuleLine(condition, MessageId::OfControl, j, name);
                    DeleteControl(i, j);
                }
            }

            // The weighting variable is found again by name; only a numeric one weights.
            if (variable->WeightingIndex >= 0) {
                // IndexOfVariable gives -1 when no variable has the name. A found variable whose
                // value kind is not NumMet, NumOrd or ExpAri also ends as -1.
                int weighting = IndexOfVariable(variable->WeightingName);
                if (weighting >= 0) {
                    const std::uint8_t kind = ValueKind(*VariableAt(weighting));
                    if (kind != VarKind::NumMet && kind != VarKind::NumOrd &&
                        kind != VarKind::ExpAri)
                        weighting = -1;
                }
                variable->WeightingIndex = weighting;
            }
        }
        if (showProgress)
            TformBarPro::StepIt();

        // Walked from the last base back to the first, since DeleteBase(k) shifts the later ones.
        for (int k = m_bases->Count() - 1; k >= 0; --k) {
            TBase *base = m_bases->GetItem(k);
            if (base->IsUnrunnable())
                continue;
            const QString expression = base->GetText();
            // The base itself, not the first one of its name: two bases may share a name.
            base->SetText(expression);
            // Both modified flags are set for every runnable base, whether or not its text
            // changed.
            m_bases->Modified = true;
            m_modified = true;
            // Unlike the second list, a base of this list whose text no longer compiles is deleted
            // and reported.
            if (base->GetText().isEmpty()) {
                lines << LoadMessageText(MessageId::ExpressionWord) + Blank + expression + Blank +
                             LoadMessageText(MessageId::OfBase) + Blank + base->GetLabel() + Blank +
                             LoadMessageText(MessageId::IsWrongAndRemoved);
                DeleteBase(k);
            }
        }
        // The second base list travels in the file with code that names variables by position
        // like any other: it follows the same changes. One that no longer compiles keeps its
        // text without code, rather than code that would read other variables.
        for (int k = 0; k < m_extraBases->Count(); ++k) {
            TBase *base = m_extraBases->GetItem(k);
            if (!base || base->IsUnrunnable() || base->GetText().isEmpty())
                continue;
            const QString expression = base->GetText();
            // When SetText returns false, the text is stored without code. Nothing is deleted, so
            // this list is walked forward.
            if (!base->SetText(expression))
                base->SetTextUncompiled(expression);
            m_extraBases->Modified = true;
            m_modified = true;
        }
    }

    if (showProgress && !lines.isEmpty()) {
        // The count is read before this line is appended, so it counts only the message lines:
        // three failures give "3".
        lines << LoadMessageText(MessageId::RemovedCount) + Blank + QString::number(lines.size()) +
                     Blank + LoadMessageText(MessageId::ExpressionsPlural) + Blank +
                     LoadMessageText(MessageId::ForBeingWrong);
        ShowInformationMemo(lines);
    }
}

// Drops the code kept with every entry that is marked unrunnable. This covers the jumps, filters
// and controls of stored variables, each variable's virtual codes and both base lists.
void TEstudi::ForgetUnrunnableCode()
{
    for (const TVarCellPtr &cell : m_variables) {
        TVariable *variable = cell->Variable();
        if (!variable)
            continue;
        // Only stored variables carry jumps, filters and controls here. Any of these lists may be
        // null.
        if (auto *stored = dynamic_cast<TVariableFisica *>(variable)) {
            for (TSaltoList *rules : {stored->Jumps(), stored->Filters()})
                for (int j = 0; rules && j < rules->Count(); ++j)
                    if (TSalto *rule = rules->GetItem(j); rule && rule->IsUnrunnable())
                        rule->ForgetKeptCode();
            TControlList *controls = stored->Controls();
            for (int j = 0; controls && j < controls->Count(); ++j)
                if (TControl *control = controls->GetItem(j); control && control->IsUnrunnable())
                    control->ForgetKeptCode();
        }
        if (TCodigoList *codes = variable->Codes())
            for (int j = 0; j < codes->Count(); ++j)
                if (auto *code = dynamic_cast<TCodigoVir *>(codes->GetItem(j));
                    code && code->IsUnrunnable())
                    code->ForgetKeptCode();
    }
    for (TBaseList *bases : {m_bases.get(), m_extraBases.get()})
        for (int k = 0; k < bases->Count(); ++k)
            if (TBase *base = bases->GetItem(k); base && base->IsUnrunnable())
                base->ForgetKeptCode();
}

void TEstudi::RenameInExpressions(const QString &oldName, const QString &newName)
{
    TCurrentStudyScope current(this);
    // Progress is always shown here: one step for each variable and one for the bases.
    TBarProGuard progress(LoadMessageText(MessageId::ChangingExpressions), VariableCount() + 1);
    // One lexer serves every text, because Renamed loads each text into it afresh.
    TAnaLex lexer;
    // The texts are held in the interface language.
    lexer.SetKeywordTable(KeywordTableCurrent);

    for (int i = 0; i < VariableCount(); ++i) {
        TformBarPro::StepIt();
        TVariable *variable = VariableAt(i);
        if (!variable)
            continue;

        if (auto *expression = dynamic_cast<TVariableExpAri *>(variable)) {
            const QString text = expression->GetDefaultValue();
            const QString renamed = Renamed(text, lexer, oldName, newName);
            // The positions did not change, so the code compiled from the new text is the same.
            if (renamed != text)
                expression->SetDefaultValue(renamed);
        }

        // Codes are never deleted while renaming, so they are walked forward.
        if (OwnKind(*variable) == VarKind::Virtual) {
            for (int j = 0; j < CodeCount(i); ++j) {
                const QString value = GetCodeValue(i, j);
                const QString renamed = Renamed(value, lexer, oldName, newName);
                if (renamed == value)
                    continue;
                SetCode(i, j, renamed, GetCodeName(i, j));
                // A condition that did not compile before keeps its text, renamed.
                if (TCodigoVir *code = ConditionCode(*variable, j);
                    code && code->GetText().isEmpty())
                    code->SetTextUncompiled(renamed);
            }
        }

        // A jump's condition and its target are both renamed. The entry is left alone when neither
        // changed.
        for (int j = 0; j < JumpCount(i); ++j) {
            const QString condition = GetJumpCondition(i, j);
            const QString target = GetJumpTarget(i, j);
            const QString newCondition = Renamed(condition, lexer, oldName, newName);
            const QString newTarget = Renamed(target, lexer, oldName, newName);
            if (newCondition == condition && newTarget == target)
                continue;
            SetJump(i, j, true, GetJumpMessage(i, j), newCondition, newTarget);
            // When the renamed condition does not compile, the same jump is set again with the
            // third argument false. Unlike recompiling, renaming never deletes a rule.
            if (GetJumpCondition(i, j).isEmpty())
                SetJump(i, j, false, GetJumpMessage(i, j), newCondition, newTarget);
        }
        for (int j = 0; j < FilterCount(i); ++j) {
            const QString condition = GetFilterCondition(i, j);
            const QString target = GetFilterTarget(i, j);
            const QString newCondition = Renamed(condition, lexer, oldName, newName);
            const QString newTarget = Renamed(target, lexer, oldName, newName);
            if (newCondition == condition && newTarget == target)
                continue;
            SetFilter(i, j, true, GetFilterMessage(i, j), newCondition, newTarget);
            if (GetFilterCondition(i, j).isEmpty())
                SetFilter(i, j, false, GetFilterMessage(i, j), newCondition, newTarget);
        }
        for (int j = 0; j < ControlCount(i); ++j) {
            const QString condition = GetControlCondition(i, j);
            const QString newCondition = Renamed(condition, lexer, oldName, newName);
            if (newCondition == condition)
                continue;
            SetControl(i, j, GetControlMessage(i, j), ControlIsWarning(i, j), true, newCondition);
            if (GetControlCondition(i, j).isEmpty())
                SetControl(i, j, GetControlMessage(i, j), ControlIsWarning(i, j), false,
                           newCondition);
        }

        // Compared exactly, with case, unlike references in texts, which are matched upper-cased.
        if (variable->WeightingName == oldName)
            variable->WeightingName = newName;
    }
    TformBarPro::StepIt();

    // In both lists a renamed text that no longer compiles is kept without code; no base is
    // deleted.
    for (TBaseList *bases : {m_bases.get(), m_extraBases.get()}) {
        for (int k = 0; k < bases->Count(); ++k) {
            TBase *base = bases->GetItem(k);
            const QString expression = base->GetText();
            const QString renamed = Renamed(expression, lexer, oldName, newName);
            if (renamed == expression)
                continue;
            if (!base->SetText(renamed))
                base->SetTextUncompiled(renamed);
            bases->Modified = true;
        }
    }
    // Set even when no text held the old name.
    m_modified = true;
}

std::unique_ptr<TIntegerList> TEstudi::ExpressionsUsingVariable(const QString &name) const
{
    // The caller owns the list. It holds indices in ascending order.
    auto list = std::make_unique<TIntegerList>();
    for (int i = 0; i < VariableCount(); ++i) {
        const TVariable *variable = VariableAt(i);
        // The named variable itself and synonyms are skipped. Of the rest, only computed variables
        // are asked whether their expression uses the name.
        if (!variable || variable->GetName() == name || OwnKind(*variable) == VarKind::Sinonimo)
            continue;
        const auto *expression = dynamic_cast<const TVariableExpAri *>(variable);
        if (expression && expression->UsesName(name))
            list->Add(i);
    }
    return list;
}

void TEstudi::SetExpressionCache(const TIntegerList &variables, bool on)
{
    // The record count is read once and given to every cache that is switched.
    const int records = RecordCount();
    for (const std::int32_t index : variables) {
        // A synonym of a computed variable caches its target.
        if (auto *expression = dynamic_cast<TVariableExpAri *>(ResolvedAt(index)))
            expression->SetValueCache(on, records);
    }
}

// ---- decimal character ----------------------------------------------------------------------

bool TEstudi::NormalizeDecimalSeparator(QString &text) const
{
    // A text of fewer than two characters is left as it is, and the call returns false.
    if (text.size() < 2)
        return false;
    const QChar decimal = m_properties->DecimalChar;
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(text);
    // Changes go to a copy that the lexer does not read. Each change swaps one character for one,
    // so positions in text and result stay equal.
    QString result = text;
    bool replaced = false;
    // Every call reads at least one character, so the text's length bounds the loop.
    for (int guard = 0; guard <= text.size(); ++guard) {
        // Counted before each token, so a number the lexer raised an error on is left untouched.
        const int errorsBefore = lexer.ErrorCount();
        lexer.NextToken();
        const std::uint8_t token = lexer.Token();
        // The loop ends only at an end token read past the last character.
        if (token == tkEnd && lexer.Position() > lexer.Length())
            break;
        // Only a number the lexer read as one; dates between quotes stay as typed.
        if ((token != tkNumber && token != tkRange) || lexer.ErrorCount() != errorsBefore)
            continue;
        // Token bounds are clamped to the text before they are used as indices.
        const int start = std::max(0, lexer.TokenStart());
        const int end = std::min<int>(lexer.TokenEnd(), int(text.size()));
        if (QStringView(text).mid(start, end - start).contains(QLatin1Char('"')))
            continue;
        for (int i = start; i < end; ++i) {
            const QChar c = text.at(i);
            // Any '.' or ',' inside the number that differs from the study's decimal character is
            // replaced. With ',' as the decimal, "3.25" becomes "3,25".
            if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && c != decimal) {
                result[i] = decimal;
                replaced = true;
            }
        }
    }
    // The text changes only when something was replaced, and the return value says whether it did.
    if (replaced)
        text = result;
    return replaced;
}
