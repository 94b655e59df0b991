// Values that only a damaged study file holds, read without harm.

#include "model/Variable.h"
#include "model/VariableExpAri.h"
#include "model/VariableReal.h"
#include "platform/Conversions.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DamagedStudyFile, HugeDecimalCountKeepsTheDisplayMaskSmallAndShowsValuesInFull)
{
    const double values[] = {0.1, 1.0 / 3.0, 123456.789, -2.5e-7,
                             std::numeric_limits<double>::denorm_min()};
    const QString widest = QStringLiteral("0.") + QString(1000, QLatin1Char('#'));
    for (const std::int32_t decimals : {std::numeric_limits<std::int32_t>::max(), 100000, 341}) {
        for (const double value : values) {
            TVariableNumMet variable(QStringLiteral("PESO"));
            variable.SetDecimals(decimals);
            EXPECT_EQ(variable.GetDecimals(), decimals);
            EXPECT_LE(variable.DisplayMask().size(), 400);
            variable.SetValue(0, value);
            EXPECT_EQ(variable.GetValueText(0), vexaldrin::FormatFloat(widest, value))
                << decimals << " decimals, value " << value;
        }
    }
}

TEST(DamagedStudyFile, HugeDecimalCountKeepsTheMaskOfAComputedVariableSmall)
{
    TVariableExpAri variable(QStringLiteral("CALCULO"), nullptr);
    variable.SetDecimals(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(variable.GetDecimals(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(variable.DisplayMask(), QStringLiteral("0.") + QString(340, QLatin1Char('#')));
}
