#pragma once

// Finding the next record that holds a search condition among the selected records.

#include "app/entry/EntryServices.h"

class TEvaluador;

// The first selected record, from where the search starts (the first or last selected record,
// or the one after or before the record shown) in its direction, whose condition holds (a
// condition that cannot be evaluated does not); -1 when none. The study's current record is none
// again afterwards, so that conditions read the entry rows.
int FindSelectedRecord(TEvaluador &evaluator, const TSearchRequest &search, int shownRecord,
                       bool forward);
