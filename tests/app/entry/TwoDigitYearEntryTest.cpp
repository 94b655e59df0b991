// Dates keyed in a record form with a two-digit year, written out or compact.

#include "EntryTestSupport.h"

#include "model/kinds/Variable.h"
#include "platform/Conversions.h"

#include <utility>

namespace vexaldrin::test {
namespace {

// Empty fixture naming the suite; record and entry helpers come from EntryTest.
class TwoDigitYearEntry : public EntryTest
{
};

TEST_F(TwoDigitYearEntry, ADateKeyedWithSeparatorsOrCompactTakesTheSameCentury)
{
    const int typed = Add("TECLEADA", VarKind::Fecha);
    const int compact = Add("COMPACTA", VarKind::Fecha);
    // Both spellings must map a year alike: the cases put 00 to 49 in the 2000s and 50 to 99 in
    // the 1900s, so 75 gives 1975.
    const std::pair<const char *, int> cases[] = {
        {"00", 2000}, {"49", 2049}, {"50", 1950}, {"75", 1975}, {"99", 1999}};
    for (const auto &[yy, year] : cases) {
        SCOPED_TRACE(yy);
        // A fresh empty record per case, taken as the last index, so an earlier case's values
        // cannot mask this one.
        AddRecord({});
        const int record = study.RecordCount() - 1;
        Open(record);
        Enter(QStringLiteral("1/1/") + QLatin1String(yy));
        Enter(QStringLiteral("0101") + QLatin1String(yy));
        ASSERT_TRUE(session->StoreRecord());
        // The session is dropped before the cells are read, so the check sees what StoreRecord
        // wrote.
        session.reset();
        const double expected = EncodeDate(year, 1, 1);
        EXPECT_EQ(study.GetCellNumber(record, typed), expected);
        EXPECT_EQ(study.GetCellNumber(record, compact), expected);
    }
}

} // namespace
} // namespace vexaldrin::test
