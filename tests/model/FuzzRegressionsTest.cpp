// Inputs that once broke the study file reader, kept in fuzz-regressions beside this file. Each
// must open or fail cleanly; one that opens must save, open again and, from the second round on,
// save to the same bytes.

#include "model/study/Estudi.h"
#include "platform/Conversions.h"

#include "support/MessageBoxRecorder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vexaldrin::test::MessageBoxRecorder;

namespace {

QString RegressionFolder()
{
    return QStringLiteral(VEXALDRIN_TESTS_DIR "/model/fuzz-regressions");
}

std::vector<std::string> RegressionFiles()
{
    std::vector<std::string> names;
    const QStringList entries = QDir(RegressionFolder()).entryList(QDir::Files, QDir::Name);
    for (const QString &entry : entries)
        names.push_back(entry.toStdString());
    return names;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Test names allow letters, digits and '_' only.
std::string TestNameOf(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param;
    for (char &c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain)
            c = '_';
    }
    return name;
}

// What the program shows of a study it opened: cells of the first records, entry fields, codes.
void ShowAsTheProgramWould(TEstudi &study)
{
    const int variables = std::min(study.VariableCount(), 64);
    const int records = std::min(study.RecordCount(), 16);
    for (int v = 0; v < variables; ++v) {
        study.ComputeEntrySize(v);
        study.EntryMaxLength(v);
        for (int code = 0; code < std::min(study.CodeCount(v), 16); ++code) {
            study.GetCodeName(v, code);
            study.GetCodeValue(v, code);
        }
        for (int record = 0; record < records; ++record) {
            study.GetCellText(record, v);
            study.GetCellNumber(record, v);
            study.IsCellBlank(record, v);
            try {
                study.GetCellCodes(record, v);
            } catch (const vexaldrin::EConvertError &) {
                // A stored line that is no list of codes; its callers report it to the user.
            }
        }
    }
}

class FuzzRegression : public ::testing::TestWithParam<std::string>
{
};

} // namespace

TEST(FuzzRegressions, FolderHoldsInputs)
{
    EXPECT_FALSE(RegressionFiles().empty()) << RegressionFolder().toStdString();
}

TEST_P(FuzzRegression, OpensOrFailsCleanlyAndSavesTheSameBytesFromTheSecondRound)
{
    const QString input =
        RegressionFolder() + QLatin1Char('/') + QString::fromStdString(GetParam());
    const QString work = vexaldrin::test::TestConfigDir();
    const MessageBoxRecorder boxes;

    {
        TEstudi definitions;
        if (!definitions.Open(input, false, true)) {
            EXPECT_EQ(definitions.VariableCount(), 0);
            EXPECT_FALSE(definitions.Modified());
        }
    }

    TEstudi study;
    if (!study.Open(input, true, false)) {
        EXPECT_EQ(study.VariableCount(), 0);
        EXPECT_EQ(study.RecordCount(), 0);
        EXPECT_FALSE(study.Modified());
        EXPECT_TRUE(boxes.Boxes().empty());
        return;
    }
    ShowAsTheProgramWould(study);

    const QString rounds[] = {work + QStringLiteral("/round1.kvt"),
                              work + QStringLiteral("/round2.kvt"),
                              work + QStringLiteral("/round3.kvt")};
    ASSERT_TRUE(study.SaveToFile(rounds[0], true));
    for (int round = 1; round < 3; ++round) {
        TEstudi reopened;
        ASSERT_TRUE(reopened.Open(rounds[round - 1], true, false)) << "round " << round;
        ASSERT_TRUE(reopened.SaveToFile(rounds[round], true)) << "round " << round;
    }
    EXPECT_EQ(ReadAll(rounds[1]), ReadAll(rounds[2]));
    EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(KeptInputs, FuzzRegression, ::testing::ValuesIn(RegressionFiles()),
                         TestNameOf);
