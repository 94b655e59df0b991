#pragma once

// TGruposVar ("grupos de variables", variable groups): the study's named groups and which group
// each variable belongs to.

#include "model/support/Lists.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vexaldrin {
class ByteReader;
class ByteWriter;
} // namespace vexaldrin

// The named groups of a study's variables (a name and a description each; a variable belongs to
// at most one group) and the map from variable index to group index (-1 for none). The study
// keeps the map aligned with its variable list: entry v is the group of variable v.
class TGruposVar
{
public:
    // No groups; a map of variableCount entries, each -1.
    explicit TGruposVar(int variableCount = 0);

    int Count() const { return static_cast<int>(m_names.size()); }

    // Appends the group unless a group of that name exists (letter case ignored) or the name is
    // blank once blanks and control characters are trimmed. The name is kept as given.
    void AddGroup(const QString &name, const QString &description);
    // "" for an index outside the groups.
    QString GetGroupName(int group) const;
    // Gives the description of the group; for an index outside the groups, description is left
    // as it was and the result is false.
    bool GetGroupDescription(int group, QString &description) const;
    // Index of the group of that name, letter case ignored; -1 when none.
    int IndexOf(const QString &name) const;
    // Removes the group; its variables are left without group and the variables of the later
    // groups follow their group's new index. An index outside the groups does nothing.
    void DeleteGroup(int group);
    // Removes every group and empties the map.
    void Clear();

    // Sets the group of variable v (-1 for none). Ignored unless the group is -1 or an existing
    // group, or when v is negative. A v past the end of the map extends it with -1 up to v.
    void SetVariableGroup(int variable, int group);
    // Variable v without group; nothing for a v outside the map.
    void ClearVariableGroup(int variable);
    // The group of variable v; -1 for a v outside the map.
    int GetVariableGroup(int variable) const;

    // Hooks through which the study keeps the map aligned with its variable list.
    // Moves entry from to position to, as the variable list moves its entry; nothing unless
    // both are positions of the map.
    void MoveVariable(int from, int to);
    // Removes the entry of a deleted variable; the later entries move down by one.
    void DeleteVariable(int variable);
    // Inserts the entry of a variable put in at that position, with its group (-1 for none);
    // the later entries move up by one. A position past the end of the map extends it with -1
    // first; a negative one, or a group that does not exist, does nothing.
    void InsertVariable(int variable, int group);
    // Cuts the map to variableCount entries or extends it with -1 (after reading a file).
    void SetVariableCount(int variableCount);
    // Number of entries in the map.
    int MapCount() const { return m_map.Count(); }

    // The groups block of the study file.
    bool SaveToStream(vexaldrin::ByteWriter &writer) const;
    // Replaces the groups and the map with those of the block. Every count is checked against
    // the bytes that remain. On failure the result is false and nothing is changed.
    bool LoadFromStream(vexaldrin::ByteReader &reader);

    // The groups' extension block holds nothing.
    void SaveExtension(vexaldrin::ByteWriter &writer) const;
    bool LoadExtension(vexaldrin::ByteReader &reader);

private:
    QStringList m_names;
    QStringList m_descriptions;
    TIntegerList m_map;
};
