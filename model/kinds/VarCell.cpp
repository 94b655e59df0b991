// TVarCell: holding, replacing and detaching the variable of a list entry.

#include "model/kinds/VarCell.h"

#include "model/kinds/VariableFisica.h"

#include <utility>

// Caches the variable cast to TVariableFisica. It is nullptr for an empty cell or another kind,
// and Replace recomputes it so that Stored() always matches Variable().
TVarCell::TVarCell(std::unique_ptr<TVariable> variable)
    : m_variable(std::move(variable)), m_stored(dynamic_cast<TVariableFisica *>(m_variable.get()))
{
}

TVarCell::~TVarCell() = default;

void TVarCell::Detach()
{
    m_detached = true;
    // The flag is set even for an empty cell. Only a held variable is told of the release.
    if (m_variable)
        m_variable->StudyReleased();
}

std::unique_ptr<TVariable> TVarCell::Replace(std::unique_ptr<TVariable> variable)
{
    std::unique_ptr<TVariable> previous = std::exchange(m_variable, std::move(variable));
    m_stored = dynamic_cast<TVariableFisica *>(m_variable.get());
    return previous;
}
