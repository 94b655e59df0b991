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

#include <QHash>

#include <algorithm>

using vexaldrin::UpperAsciiLetters;

namespace {

// Calls `visit` with the capitalised name of every token of the capitalised text that names a
// variable: an identifier, or a quoted text that is a variable's name. Stops when `visit` says
// so (returns true), and then returns true.
template <class Visit> bool VisitNamedTokens(const QString &upperText, Visit visit)
{
    TAnaLex lexer;
    lexer.SetKeywordTable(KeywordTableCurrent);
    lexer.LoadText(upperText);
    // Every token takes at least one character; the bound only guards against a lexer that
    // stops advancing.
    for (int tokens = 0; tokens <= upperText.size() + 1; ++tokens) {
        lexer.NextToken();
        const std::uint8_t token = lexer.Token();
        if (token == tkEnd)
            return false;
        if ((token == tkIdentifier ||
             (token == tkText && StudyIndexOfVariable(lexer.TokenText()) != -1)) &&
            visit(UpperAsciiLetters(lexer.TokenText())))
            return true;
    }
    return false;
}

} // namespace

bool TextMentionsVariable(const QString &name, const QString &text)
{
    const QString upperName = UpperAsciiLetters(name);
    const QString upperText = UpperAsciiLetters(text);
    if (upperName.isEmpty() || !upperText.contains(upperName))
        return false;
    return VisitNamedTokens(upperText,
                            [&](const QString &tokenName) { return tokenName == upperName; });
}

namespace {

// The variables of the current study by their capitalised names and by their cells, so that the
// names a text holds are found as the text is read once, whatever the number of variables.
class TVariableLookup
{
public:
    TVariableLookup()
    {
        const int count = StudyVariableCount();
        for (int i = 0; i < count; ++i) {
            const TVarCellPtr cell = StudyVariable(i);
            if (!cell || !cell->Variable())
                continue;
            m_cells.insert(cell.get(), i);
            const QString upperName = UpperAsciiLetters(cell->Variable()->GetName());
            if (!upperName.isEmpty())
                m_names[upperName].push_back(i);
        }
    }

    // Adds every variable the text mentions, as TextMentionsVariable tells it for each name.
    void AddMentioned(const QString &text, std::vector<int> &found) const
    {
        const QString upperText = UpperAsciiLetters(text);
        if (upperText.isEmpty())
            return;
        VisitNamedTokens(upperText, [&](const QString &tokenName) {
            Add(tokenName, upperText, found);
            return false;
        });
    }

    // The variable whose cell this is; -1 for none.
    int IndexOfCell(const TVarCellPtr &cell) const { return m_cells.value(cell.get(), -1); }

private:
    void Add(const QString &upperName, const QString &upperText, std::vector<int> &found) const
    {
        const auto named = m_names.constFind(upperName);
        // A name that a token spells is in the text, unless the lexer wrote the token anew.
        if (named == m_names.constEnd() || !upperText.contains(upperName))
            return;
        found.insert(found.end(), named->begin(), named->end());
    }

    QHash<QString, std::vector<int>> m_names;
    QHash<const TVarCell *, int> m_cells;
};

// The other variables variable a refers to, in list order.
std::vector<int> ReferencesOf(int a, const TVariableLookup &lookup)
{
    const TVarCellPtr cell = StudyVariable(a);
    if (!cell || !cell->Variable())
        return {};
    const TVariable &variable = *cell->Variable();
    // Gathered as found, then put in list order: the time follows a's texts, not the study.
    std::vector<int> found;
    for (int j = 0; j < StudyJumpCount(a); ++j) {
        lookup.AddMentioned(StudyJumpCondition(a, j), found);
        lookup.AddMentioned(StudyJumpTarget(a, j), found);
    }
    for (int j = 0; j < StudyFilterCount(a); ++j) {
        lookup.AddMentioned(StudyFilterCondition(a, j), found);
        lookup.AddMentioned(StudyFilterTarget(a, j), found);
    }
    for (int j = 0; j < StudyControlCount(a); ++j)
        lookup.AddMentioned(StudyControlCondition(a, j), found);
    const int valueKind = variable.GetValueKind() % 128;
    if (valueKind == VarKind::ExpAri)
        lookup.AddMentioned(variable.GetDefaultValue(), found);
    if (valueKind == VarKind::Virtual)
        for (int j = 0; j < StudyCodeCount(a); ++j)
            lookup.AddMentioned(StudyCodeValue(a, j), found);
    if (variable.GetKind() % 128 == VarKind::Sinonimo) {
        const auto *synonym = dynamic_cast<const TVariableSinonimo *>(&variable);
        const int target = synonym ? lookup.IndexOfCell(synonym->TargetCell()) : -1;
        if (target >= 0)
            found.push_back(target);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    found.erase(std::remove(found.begin(), found.end(), a), found.end());
    return found;
}

} // namespace

std::unique_ptr<TIntegerList> FindReferencedVariables(int a)
{
    auto references = std::make_unique<TIntegerList>();
    if (a < 0 || a >= StudyVariableCount())
        return references;
    for (const int i : ReferencesOf(a, TVariableLookup()))
        references->Add(i);
    return references;
}

std::vector<std::vector<int>> FindAllReferencedVariables()
{
    const TVariableLookup lookup;
    const int count = StudyVariableCount();
    std::vector<std::vector<int>> references(static_cast<std::size_t>(count));
    for (int a = 0; a < count; ++a)
        references[std::size_t(a)] = ReferencesOf(a, lookup);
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
