/*
 * Helps the tests of stored variable kinds: it takes out the bytes a kind adds to its saved
 * record, and it checks the special-answer flags record by record.
 */
#include "support/VariableTestSupport.h"

#include "model/kinds/VariableFisica.h"
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

namespace vexaldrin::test {

QByteArray TailOf(TVariableFisica &variable, bool withData)
{
    ByteWriter head;
    // The qualified call skips virtual dispatch and writes only the shared head. The full save is
    // then cut at the head's length, which leaves the kind's own bytes.
    variable.TVariableFisica::SaveToStream(head, withData);
    ByteWriter all;
    variable.SaveToStream(all, withData);
    return all.data().mid(head.size());
}

void ExpectSpecialAnswers(const TVariable &variable, const std::vector<SpecialAnswerRow> &rows)
{
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SpecialAnswerRow &row = rows[static_cast<std::size_t>(r)];
        EXPECT_EQ(variable.IsFiltered(r), row[0]) << "record " << r;
        EXPECT_EQ(variable.IsNs(r), row[1]) << "record " << r;
        EXPECT_EQ(variable.IsNc(r), row[2]) << "record " << r;
        EXPECT_EQ(variable.IsBlank(r), row[3]) << "record " << r;
        EXPECT_EQ(variable.IsSpecial(r), row[4]) << "record " << r;
    }
}

} // namespace vexaldrin::test
