#pragma once

#include <QByteArray>

#include <array>
#include <vector>

class TVariable;
class TVariableFisica;

namespace vexaldrin::test {

// The bytes a stored kind's definition record writes after the head every stored kind shares.
QByteArray TailOf(TVariableFisica &variable, bool withData);

// What the special-answer tests of one record give: filtered, don't know, no answer, empty,
// special.
using SpecialAnswerRow = std::array<bool, 5>;

// Checks the special-answer tests of records 0.. against the rows, one row a record.
void ExpectSpecialAnswers(const TVariable &variable, const std::vector<SpecialAnswerRow> &rows);

} // namespace vexaldrin::test
