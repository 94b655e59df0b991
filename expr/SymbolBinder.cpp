// The executor's symbol binder: where each study variable of the code takes its value from on a
// record (a number column, the selection or the study's cell accessors), bound once per code
// and study and read for one record or for the records of a block's lanes.

#include "expr/EjeCodComp.h"

#include "expr/OpcodeSemantics.h"
#include "model/kinds/VariableBooleana.h"

using namespace executor;

// Rebuilds every binding from m_variables. A KeyRegAct symbol reads the selection. A symbol with
// any other negative key gets no binding, so BindSymbols never sets it. Kinds 2, 9 and 5 stay
// ThroughStudy, and other kinds read the resolved variable's number column when it has one.
void TEjeCodComp::BindColumns()
{
    m_bindings.clear();
    TEstudi &study = *m_study;
    for (TSimbolo &symbol : m_variables) {
        TSymbolBinding binding;
        binding.Symbol = &symbol;
        // Row is the symbol's index in m_variables: the third symbol gets 2.
        binding.Row = static_cast<std::int32_t>(&symbol - m_variables.data());
        if (symbol.Key == KeyRegAct) {
            binding.From = TSymbolBinding::RecordSelected;
            m_bindings.push_back(binding);
            continue;
        }
        if (symbol.Key < 0)
            continue;
        binding.Variable = study.VariableAt(symbol.Key);
        binding.Synonym = binding.Variable && binding.Variable->GetKind() == VarKind::Sinonimo;
        // Codes and texts, and the numbers of the computed kinds, go through the study.
        const bool number = symbol.Kind != 2 && symbol.Kind != 9 && symbol.Kind != 5;
        // The column comes from the variable that ResolveVariable gives. Variable keeps the one at
        // the key, which RefreshBindings compares later.
        const TVariable *values = study.ResolveVariable(study.VariableAt(symbol.Key));
        if (number && values && values->NumberColumn()) {
            binding.From = TSymbolBinding::ColumnView;
            binding.Column = values->NumberColumn();
        }
        m_bindings.push_back(binding);
    }
}

// Rebinds everything at the first binding that is a synonym or whose key now names another
// variable. While any synonym is bound, each call therefore rebuilds all bindings.
void TEjeCodComp::RefreshBindings()
{
    const TEstudi &study = *m_study;
    for (const TSymbolBinding &binding : m_bindings) {
        if (binding.Synonym ||
            (binding.Variable && study.VariableAt(binding.Symbol->Key) != binding.Variable)) {
            BindColumns();
            return;
        }
    }
}

// For a stored record (m_record not negative), column and selection bindings read straight from
// their column. With a negative m_record, every symbol goes through the study's accessors.
void TEjeCodComp::BindSymbols()
{
    const bool stored = m_record >= 0;
    for (const TSymbolBinding &binding : m_bindings) {
        if (stored && binding.From != TSymbolBinding::ThroughStudy)
            binding.Symbol->Number = BoundNumber(binding, m_record);
        else
            BindThroughStudy(*binding.Symbol);
    }
}

const TNumberColumnView *TEjeCodComp::BoundColumn(const TSymbolBinding &binding) const
{
    switch (binding.From) {
    case TSymbolBinding::ColumnView: return binding.Column;
    case TSymbolBinding::RecordSelected: return m_study->Selection().NumberColumn();
    default: return nullptr;
    }
}

// Fills row[0..lanes) from the first lanes entries of m_laneRecords. A binding with no column
// gives NoValue in every lane.
void TEjeCodComp::BindLanes(const TSymbolBinding &binding, int lanes, double *row) const
{
    if (const TNumberColumnView *column = BoundColumn(binding))
        column->ReadNumbers(m_laneRecords.data(), lanes, row);
    else
        std::fill_n(row, lanes, NoValue);
}

double TEjeCodComp::BoundNumber(const TSymbolBinding &binding, int record) const
{
    const TNumberColumnView *column = BoundColumn(binding);
    return column ? column->ReadNumber(record) : NoValue;
}

void TEjeCodComp::BindThroughStudy(TSimbolo &symbol)
{
    TEstudi &study = *m_study;
    if (symbol.Key == KeyRegAct) {
        symbol.Number = study.IsRecordSelected(m_record) ? 1 : 0;
    } else if (symbol.Kind == 2 || symbol.Kind == 9) {
        // A null list from the study leaves the symbol with no codes.
        const std::unique_ptr<TIntegerList> codes = study.GetCellCodes(m_record, symbol.Key);
        if (codes)
            symbol.List = *codes;
        else
            symbol.List.Clear();
        // A blank answer is the blank marker, wherever the codes come from.
        if (symbol.List.Count() == 0 && study.IsCellBlank(m_record, symbol.Key))
            symbol.List.Add(BlankMarker);
    } else if (symbol.Kind == 5) {
        symbol.Text = study.GetCellText(m_record, symbol.Key).left(MaxSymbolTextLength);
    } else {
        symbol.Number = CellNumber(symbol.Key);
    }
}

// The first state that holds wins, in the order NS, NC, filtered, blank, so a cell both filtered
// and blank reads as filtered.
double TEjeCodComp::CellNumber(std::int32_t variable) const
{
    const TEstudi &study = *m_study;
    if (study.IsCellNs(m_record, variable))
        return ExprDontKnowValue;
    if (study.IsCellNc(m_record, variable))
        return ExprNoAnswerValue;
    if (study.IsCellFiltered(m_record, variable))
        return ExprFilteredValue;
    if (study.IsCellBlank(m_record, variable))
        return ExprEmptyValue;
    return study.GetCellNumber(m_record, variable);
}
