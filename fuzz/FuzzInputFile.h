#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace vexaldrin::fuzz {

// Writes one input to a file of that name in the folder and returns its path; stops the run
// when the file cannot be written.
QString WriteInputFile(const QString &folder, const char *name, const std::uint8_t *data,
                       std::size_t size);

} // namespace vexaldrin::fuzz
