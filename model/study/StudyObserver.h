#pragma once

// TStudyObserver: the change notices a view of a study listens to.

#include <QString>

// Told by a study (`TEstudi::AddObserver`) of every change to what a view shows: its records,
// its cells, its variable list and its record selection. Each change comes as an "about to"
// notice sent before anything moves and a "done" notice sent once the study is consistent
// again, never nested within another pair of the same study except where said below; a view
// can map them one to one onto QAbstractItemModel's begin/end calls (records are rows,
// variables are columns). Indexes are the study's own: records from 0, variables by list
// position. Ranges are inclusive [first, last]. Notices must not throw and must not change the
// study. Every method does nothing by default, so an observer overrides what it needs.
//
// Computed and virtual variables and synonyms hold no cells of their own: their texts follow
// the other cells of the same record, so a view repaints whole rows on CellsChanged (or the
// computed columns with them). A study that is read or emptied sends only the reset pair.
class TStudyObserver
{
public:
    virtual ~TStudyObserver() = default;

    // Records first..last are about to be appended (always at the end of the study).
    virtual void RecordsAboutToBeInserted(int /*first*/, int /*last*/) {}
    // Records first..last now exist.
    virtual void RecordsInserted(int /*first*/, int /*last*/) {}
    // Records first..last are about to be deleted; later records move up.
    virtual void RecordsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    // Records first..last are gone.
    virtual void RecordsRemoved(int /*first*/, int /*last*/) {}

    // The cells of one variable in records first..last are about to change (typed values,
    // rules run by the executor, values cleared, a computed expression or its codes replaced).
    virtual void CellsAboutToChange(int /*variable*/, int /*firstRecord*/, int /*lastRecord*/) {}
    // Those cells hold their new values.
    virtual void CellsChanged(int /*variable*/, int /*firstRecord*/, int /*lastRecord*/) {}

    // Variables first..last are about to be inserted at that position (today always appended).
    virtual void VariablesAboutToBeInserted(int /*first*/, int /*last*/) {}
    // Variables first..last exist, their cells filled for the records there are.
    virtual void VariablesInserted(int /*first*/, int /*last*/) {}
    // Variables first..last are about to be deleted; later ones move left.
    virtual void VariablesAboutToBeRemoved(int /*first*/, int /*last*/) {}
    // Variables first..last are gone. Recompiling the remaining expressions follows and may
    // send CellsAboutToChange/CellsChanged for computed variables reset to 0.
    virtual void VariablesRemoved(int /*first*/, int /*last*/) {}
    // The variable at `from` is about to move so that it stands at `to` (both indexes in the list
    // as it is before the move; for QAbstractItemModel::beginMoveColumns the destination is
    // to + 1 when to > from, else to). Never sent when from == to.
    virtual void VariableAboutToBeMoved(int /*from*/, int /*to*/) {}
    // The variable now stands at `to`.
    virtual void VariableMoved(int /*from*/, int /*to*/) {}
    // The variable's name is about to change.
    virtual void VariableAboutToBeRenamed(int /*variable*/) {}
    // The variable's name changed from oldName to its present name (when the variable refused
    // the new name, both are the same). Expressions naming it are rewritten afterwards.
    virtual void VariableRenamed(int /*variable*/, const QString & /*oldName*/) {}
    // The variable object at that position is about to be replaced by another (a kind change):
    // its cells, texts and properties may all differ afterwards.
    virtual void VariableAboutToBeReplaced(int /*variable*/) {}
    // The new variable stands at that position.
    virtual void VariableReplaced(int /*variable*/) {}

    // Which records are selected ("REG_ACT") is about to change for records first..last: the
    // record filter (all records), a rule assigning "REG_ACT" or a single record's mark.
    virtual void SelectionAboutToChange(int /*firstRecord*/, int /*lastRecord*/) {}
    // The selection (and, for the record filter, the filter text, name, selected count and
    // current record) holds its new state. A filter that failed left everything as it was but
    // still sends both notices.
    virtual void SelectionChanged(int /*firstRecord*/, int /*lastRecord*/) {}

    // Everything is about to change: the study is emptied or a study file is read into it.
    virtual void StudyAboutToBeReset() {}
    // The study holds its new contents (or is empty after a failed read); re-read everything.
    virtual void StudyReset() {}
};
