// The record search of the entry forms: the selected records walked in one direction until the
// condition holds.

#include "app/entry/RecordSearch.h"

#include "expr/Evaluador.h"
#include "model/study/CurrentStudy.h"

#include <algorithm>
#include <exception>

int FindSelectedRecord(TEvaluador &evaluator, const TSearchRequest &search, int shownRecord,
                       bool forward)
{
    struct TRecordToNone
    {
        // Sets the study's current record back to -1 on every way out of the function, including a
        // return from inside the loop and any exception.
        ~TRecordToNone() { SetStudyCurrentRecord(-1); }
    } toNone;
    bool found;
    // Start 0 and 2 begin at the first or last selected record whatever the direction. Any other
    // Start steps once from the shown record, so the shown record itself is never tested.
    if (search.Start == 0) {
        found = StudyFirstSelectedRecord();
    } else if (search.Start == 2) {
        found = StudyLastSelectedRecord();
    } else {
        SetStudyCurrentRecord(std::min(shownRecord, StudyRecordCount()));
        found = forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord();
    }
    for (; found; found = forward ? StudyNextSelectedRecord() : StudyPriorSelectedRecord()) {
        bool holds = false;
        bool evaluated = false;
        try {
            evaluated = evaluator.EvaluateCondition(search.Condition, holds, 2);
        } catch (const std::exception &) {
            // A condition that throws counts as not holding, and the search moves on.
            evaluated = false;
        }
        if (evaluated && holds)
            return StudyCurrentRecord();
    }
    return -1;
}
