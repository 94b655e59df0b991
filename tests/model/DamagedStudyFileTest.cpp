// Values that only a damaged study file holds, read without harm.

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableReal.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Returns the exact bytes ByteWriter emits for one double, so the test can find that encoding
// inside a saved study file and swap it.
QByteArray DoubleBytes(double value)
{
    vexaldrin::ByteWriter writer;
    writer.writeDouble(value);
    return writer.data();
}

} // namespace

TEST(DamagedStudyFile, HugeDecimalCountKeepsTheDisplayMaskSmallAndShowsValuesInFull)
{
    const double values[] = {0.1, 1.0 / 3.0, 123456.789, -2.5e-7,
                             std::numeric_limits<double>::denorm_min()};
    // The expected text uses a mask of 1000 optional digits, so values must show in full even
    // though the variable's own display mask is capped.
    const QString widest = QStringLiteral("0.") + QString(1000, QLatin1Char('#'));
    for (const std::int32_t decimals : {std::numeric_limits<std::int32_t>::max(), 100000, 341}) {
        for (const double value : values) {
            TVariableNumMet variable(QStringLiteral("PESO"));
            variable.SetDecimals(decimals);
            EXPECT_EQ(variable.GetDecimals(), decimals);
            // The decimal count reads back unchanged, yet the display mask stays at 400 characters
            // or fewer for every count tried, down to 341.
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
    // For a computed variable the mask is held to exactly 340 optional digits after the point,
    // while GetDecimals still returns the full count.
    EXPECT_EQ(variable.DisplayMask(), QStringLiteral("0.") + QString(340, QLatin1Char('#')));
}

TEST(DamagedStudyFile, HugeWidthAndDecimalsGiveTheWidestEntryFieldInsteadOfOverflowing)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    TEstudi study;
    const TCurrentStudyScope current(&study);
    const int metric = study.AddVariable(QStringLiteral("PESO"), VarKind::NumMet);
    const int ordinal = study.AddVariable(QStringLiteral("ORDEN"), VarKind::NumOrd);
    for (const int v : {metric, ordinal}) {
        study.VariableAt(v)->Length1 = Max;
        study.VariableAt(v)->SetDecimals(Max);
        study.VariableAt(v)->RecordingField = 0;
        // Length plus decimals would overflow a 32-bit int here; both sizes stop at the int32
        // maximum instead of wrapping.
        EXPECT_EQ(study.ComputeEntrySize(v), Max);
        EXPECT_EQ(study.EntryMaxLength(v), Max);
    }
    study.VariableAt(ordinal)->Length1 = 3;
    study.VariableAt(ordinal)->SetDecimals(2);
    // With sane values the ordinal width is 3 + 2 + 1 + 1 = 7: the length, the decimals and two
    // extra characters.
    EXPECT_EQ(study.ComputeEntrySize(ordinal), 7);
    EXPECT_EQ(study.EntryMaxLength(ordinal), 7);

    // Read from a file, the field width is computed on opening.
    study.VariableAt(ordinal)->Length1 = Max;
    // Both variables go to disk with RecordingField still 0.
    study.VariableAt(ordinal)->SetDecimals(Max);
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/ancho.kvt");
    ASSERT_TRUE(study.SaveToFile(path, true));
    TEstudi reopened;
    ASSERT_TRUE(reopened.Open(path, true, false));
    // Max here, where 0 was saved, shows the width was computed again on Open and stopped at the
    // int32 maximum.
    EXPECT_EQ(reopened.VariableAt(metric)->RecordingField, Max);
    EXPECT_EQ(reopened.VariableAt(ordinal)->RecordingField, Max);
}

TEST(DamagedStudyFile, HugeCodeRangesOfAMultipleResponseVariableGiveTheWidestEntryField)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    const int v = study.AddVariable(QStringLiteral("MARCAS"), VarKind::Multiple);
    ASSERT_TRUE(study.AddCode(v, QStringLiteral("Uno a doce"), QStringLiteral("1_12")));
    EXPECT_EQ(study.EntryMaxLength(v), 26);
    const QString path = vexaldrin::test::TestConfigDir() + QStringLiteral("/marcas.kvt");
    ASSERT_TRUE(study.SaveToFile(path, true));

    // Only a damaged file holds bounds beyond what a code may be typed with: the high bound 12
    // becomes each of these.
    QByteArray bytes;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    const QByteArray twelve = DoubleBytes(12.0);
    // The high bound must occur exactly once in the file, or the replace below could also change
    // some other stored double.
    ASSERT_EQ(bytes.count(twelve), 1);
    // Every bound lies beyond the int32 range, up to 9.9e299, and each must give the widest field
    // rather than overflow; each round starts again from the undamaged bytes.
    for (const double high : {9.5e18, 1e19, 1e200, 9.9e299}) {
        QByteArray damaged = bytes;
        damaged.replace(twelve, DoubleBytes(high));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(damaged), damaged.size());
        }
        TEstudi reopened;
        ASSERT_TRUE(reopened.Open(path, true, false)) << high;
        EXPECT_EQ(reopened.EntryMaxLength(v), std::numeric_limits<std::int32_t>::max()) << high;
    }
}
