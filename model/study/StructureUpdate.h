#pragma once

// Updating a study's variable definitions from another study file, position by position.

#include <QString>

class TEstudi;

// Takes the variable definitions of another study file into the study, position by position:
// the other study is read without records, the differences of every position are shown in the
// information memo, and on the user's Yes every definition of the other study is copied over the
// one at the same position (its kind changed first where the kinds differ); the records stay.
// A file that cannot be read or holds another number of variables is reported in an error box.
// True when definitions were copied: the study is then marked modified and its views should be
// read again. However it ends, the study is current again before the other study is freed.
bool UpdateVariableStructure(TEstudi &study, const QString &otherFileName);
