#pragma once

// TVarCell, one entry of a study's variable list, and TCellReference, what a synonym implements to
// stand for another cell.

#include <memory>

class TVariable;
class TVariableFisica;

// One entry of a study's variable list: owns one variable object. Rules, forms and synonyms
// hold the cell rather than the variable; a change of kind puts the new variable into the same
// cell, so that they follow it. The study marks a cell detached when it removes it from its list, so that a synonym
// still holding it sees no target from then on.
class TVarCell
{
public:
    explicit TVarCell(std::unique_ptr<TVariable> variable);
    ~TVarCell();
    TVarCell(const TVarCell &) = delete;
    TVarCell &operator=(const TVarCell &) = delete;

    TVariable *Variable() const { return m_variable.get(); }
    // The variable as a stored kind; nullptr for a kind that keeps no values.
    TVariableFisica *Stored() const { return m_stored; }

    bool Detached() const { return m_detached; }
    void Detach();
    // Puts another variable in the cell and gives back the one it held.
    std::unique_ptr<TVariable> Replace(std::unique_ptr<TVariable> variable);

private:
    std::unique_ptr<TVariable> m_variable;
    TVariableFisica *m_stored = nullptr;
    bool m_detached = false;
};

using TVarCellPtr = std::shared_ptr<TVarCell>;

// Implemented by a variable that stands for the variable of another cell (a synonym): the
// study follows it to read values. An expired or detached cell means no target.
class TCellReference
{
public:
    virtual ~TCellReference() = default;
    virtual TVarCellPtr TargetCell() const = 0;
};
