#pragma once

// The executor's symbol binding: where a study variable's symbol takes its value from on a
// record.

#include "expr/CodComp.h"

#include <cstdint>

class TNumberColumnView;
class TVariable;

// Where a study variable's symbol takes its value from on a stored record: straight from
// the number column of a stored numeric kind, from the study's selection, or through the
// study's cell accessors for every other kind (and for the record being typed).
struct TSymbolBinding
{
    enum Source : std::uint8_t
    {
        ThroughStudy,
        ColumnView,
        RecordSelected,
    };
    TSimbolo *Symbol = nullptr;
    std::int32_t Row = 0;                      // the symbol's row in a block run
    const TVariable *Variable = nullptr;       // the study's variable at the key when bound
    const TNumberColumnView *Column = nullptr; // the column read, for the ColumnView source
    Source From = ThroughStudy;
    bool Synonym = false; // its target may change without the study's structure changing
};
