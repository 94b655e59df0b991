// Finding the variables a variable refers to, by reading its conditions, expression, condition
// codes and synonym target.

#include "model/study/VariableReferences.h"

#include "expr/AnaLex.h"
#include "model/study/CurrentStudy.h"
#include "model/support/Lists.h"
#include "model/study/StudyDefinitions.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/Cp1252.h"

#include <algorithm>

using vexaldrin::UpperAsciiLetters;

bool TextMentionsVariable(const QString &name, const QString &text)
{
    const QString upperName = UpperAsciiLetters(name);
    const QString upperText = UpperAsciiLetters(text);
    if (upperName.isEmpty() || !upperText.contains(upperName))
        return false;

    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(upperText);
    // Every token takes at least one character; the bound only guards against a lexer that
    // stops advancing.
    for (int tokens = 0; tokens <= upperText.size() + 1; ++tokens) {
        lexer.NextToken();
        switch (lexer.Token()) {
        case tkEnd: return false;
        case tkText:
            if (StudyIndexOfVariable(lexer.TokenText()) != -1 &&
                UpperAsciiLetters(lexer.TokenText()) == upperName)
                return true;
            break;
        case tkIdentifier:
            if (UpperAsciiLetters(lexer.TokenText()) == upperName)
                return true;
            break;
        default: break;
        }
    }
    return false;
}

namespace {

bool RefersTo(int a, const TVariable &variable, int i, const QString &name)
{
    for (int j = 0; j < StudyJumpCount(a); ++j) {
        if (TextMentionsVariable(name, StudyJumpCondition(a, j)) ||
            TextMentionsVariable(name, StudyJumpTarget(a, j)))
            return true;
    }
    for (int j = 0; j < StudyFilterCount(a); ++j) {
        if (TextMentionsVariable(name, StudyFilterCondition(a, j)) ||
            TextMentionsVariable(name, StudyFilterTarget(a, j)))
            return true;
    }
    for (int j = 0; j < StudyControlCount(a); ++j) {
        if (TextMentionsVariable(name, StudyControlCondition(a, j)))
            return true;
    }
    const int valueKind = variable.GetValueKind() % 128;
    if (valueKind == VarKind::ExpAri && TextMentionsVariable(name, variable.GetDefaultValue()))
        return true;
    if (valueKind == VarKind::Virtual) {
        for (int j = 0; j < StudyCodeCount(a); ++j) {
            if (TextMentionsVariable(name, StudyCodeValue(a, j)))
                return true;
        }
    }
    if (variable.GetKind() % 128 == VarKind::Sinonimo) {
        const auto *synonym = dynamic_cast<const TVariableSinonimo *>(&variable);
        const TVarCellPtr target = synonym ? synonym->TargetCell() : nullptr;
        if (target && target == StudyVariable(i))
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<TIntegerList> FindReferencedVariables(int a)
{
    auto references = std::make_unique<TIntegerList>();
    const TVarCellPtr cell = StudyVariable(a);
    if (!cell || !cell->Variable())
        return references;
    const int count = StudyVariableCount();
    for (int i = 0; i < count; ++i) {
        if (i == a)
            continue;
        const TVarCellPtr other = StudyVariable(i);
        if (other && other->Variable() &&
            RefersTo(a, *cell->Variable(), i, other->Variable()->GetName()))
            references->Add(i);
    }
    return references;
}

int LongestValueText(int variable)
{
    if (StudySelectedRecordCount() == 0)
        return -1;
    // Every record, not only the selected ones: a record located outside the selection must
    // still fit the field sized from this.
    int longest = 0;
    const int records = StudyRecordCount();
    for (int record = 0; record < records; ++record)
        longest = std::max(longest, int(StudyCellText(record, variable).size()));
    return longest;
}
