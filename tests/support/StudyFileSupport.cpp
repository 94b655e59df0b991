/*
 * Builds and reads study files for tests. It covers raw file bytes, a compiled numeric range list,
 * a small study saved to disk, a study read back, and the current study put back to a new one's
 * state.
 */
#include "support/StudyFileSupport.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "model/rules/CodigoCompilado.h"
#include "platform/ByteStream.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vexaldrin::test {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure, ASSERT_TRUE ends only this function; the calling test goes on unless it checks
    // for a fatal failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray NumberRanges(const std::vector<std::pair<double, double>> &ranges)
{
    ByteWriter writer;
    // For {{1,3},{5,5}} it writes the list tag and the count 2, then, for each pair, the range tag
    // and two number-tagged doubles: 1 and 3, then 5 and 5.
    writer.writeUInt8(TCodigoCompilado::TagList);
    writer.writeInt32(static_cast<std::int32_t>(ranges.size()));
    for (const auto &[low, high] : ranges) {
        writer.writeUInt8(TCodigoCompilado::TagRange);
        writer.writeUInt8(TCodigoCompilado::TagNumber);
        writer.writeDouble(low);
        writer.writeUInt8(TCodigoCompilado::TagNumber);
        writer.writeDouble(high);
    }
    return writer.data();
}

void WriteStudyFile(const QString &path, const QStringList &names, int records, int weight)
{
    TEstudi study;
    const TCurrentStudyScope scope(&study);
    for (int v = 0; v < names.size(); ++v)
        study.AddVariable(names.at(v), v == weight ? VarKind::NumMet : 1);
    for (int r = 0; r < records; ++r) {
        study.AppendRecord(true);
        for (int v = 0; v < names.size(); ++v)
            study.SetCellText(r, v, QString::number(r + 1));
    }
    study.Properties().WeightVariable = weight;
    ASSERT_TRUE(study.SaveToFile(path, true)) << path.toStdString();
}

std::unique_ptr<TEstudi> ReadStudy(const QString &path)
{
    auto study = std::make_unique<TEstudi>();
    const TCurrentStudyScope scope(study.get());
    if (!study->Open(path, true, false))
        return nullptr;
    return study;
}

void ResetCurrentStudy()
{
    // Called first so that there is a current study to reset.
    CreateCurrentStudy();
    TEstudi empty;
    CurrentStudy()->ReplaceWith(empty);
    CurrentStudy()->SetFilePath(QString());
    CurrentStudy()->Properties().FileOrigin = TPropietats::OriginStream;
    SetStudyModified(false);
}

} // namespace vexaldrin::test
