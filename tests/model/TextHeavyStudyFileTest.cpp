// A study most of whose bytes are texts, saved: every line stands in the file as the format has
// it (Windows-1252, CR LF after each line, the file's separator between the codes of a multiple
// response), the file is byte for byte what the program has always written for it, and it reads
// back the same.

#include "model/study/Estudi.h"

#include "model/kinds/Variable.h"
#include "model/kinds/VariableAlfanumerica.h"
#include "model/kinds/VariableEntera.h"
#include "model/kinds/VariableMultiple.h"
#include "model/kinds/VariableReal.h"
#include "platform/Cp1252.h"
#include "platform/RegionalSettings.h"
#include "support/MessageBoxRecorder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int Records = 40000;
constexpr int TextVariables = 4;
// Longer than the length a line's place can hold, so that it keeps its length before its text.
constexpr int LongLineLength = (1 << 23) + 5;
constexpr int LongLineRecord = 7;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Line r of text variable v: empty, special signs, plain words, Latin letters, the code page's
// own characters above 0x7F, and characters outside it (written as '?').
QString Line(int v, int r)
{
    static const QString words[] = {
        QStringLiteral("Respuesta"), QStringLiteral("abierta"), QStringLiteral("mañana"),
        QStringLiteral("Ñandú"),     QStringLiteral("café"),    QStringLiteral("5 €"),
        QStringLiteral("“citas”"),   QStringLiteral("— ‰ Š"),   QStringLiteral("Ωμέγα"),
        QStringLiteral("☃"),         QStringLiteral("no sabe"), QStringLiteral("x")};
    if (v == TextVariables - 1 && r == LongLineRecord) {
        QString line(LongLineLength, QLatin1Char('x'));
        line[1000] = QChar(0xE9);
        return line;
    }
    switch ((r * 7 + v) % 13) {
    case 0: return QString();
    case 1: return QStringLiteral("+");
    case 2: return QStringLiteral("&");
    default: {
        QString line;
        const int count = 1 + (r + v) % 6;
        for (int w = 0; w < count; ++w)
            line += words[(r * 5 + w * 3 + v) % 12] + QLatin1Char(' ');
        return line + QString::number(r);
    }
    }
}

class TextHeavyStudyFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Codes of a multiple response are kept with ',' and written with the file's ';'.
        m_settings = vexaldrin::CurrentFormatSettings();
        vexaldrin::FormatSettings comma = m_settings;
        comma.listSeparator = QLatin1Char(',');
        vexaldrin::SetFormatSettings(comma);
    }
    void TearDown() override { vexaldrin::SetFormatSettings(m_settings); }

    static void Build(TEstudi &study)
    {
        study.SetDescription(QStringLiteral("Textos"));
        auto *number = dynamic_cast<TVariableReal *>(
            study.VariableAt(study.AddVariable(QStringLiteral("NUM"), VarKind::NumMet)));
        auto *category = dynamic_cast<TVariableEntera *>(
            study.VariableAt(study.AddVariable(QStringLiteral("CAT"), VarKind::CatNom)));
        for (int r = 0; r < Records; ++r) {
            number->SetValue(r, r / 4.0);
            category->SetValue(r, 1 + r % 7);
        }
        for (int v = 0; v < TextVariables; ++v) {
            auto *text = dynamic_cast<TVariableAlfanumerica *>(study.VariableAt(
                study.AddVariable(QStringLiteral("T%1").arg(v), VarKind::Alfanumerica)));
            for (int r = 0; r < Records; ++r)
                text->SetValue(r, Line(v, r));
        }
        auto *multiple = dynamic_cast<TVariableMultiple *>(
            study.VariableAt(study.AddVariable(QStringLiteral("MUL"), VarKind::Multiple)));
        for (int r = 0; r < Records; ++r)
            multiple->SetValueFromText(
                r, QStringLiteral("%1,%2,%3").arg(1 + r % 4).arg(5 + r % 3).arg(10 + r % 20));
    }

    // The stored form of a text column as the format defines it: the int32 size, then each line
    // in Windows-1252 followed by CR LF, `from` written as `to`.
    static QByteArray StoredColumn(const TVariable &variable, const QString &from = QString(),
                                   const QString &to = QString())
    {
        QByteArray lines;
        for (int r = 0; r < Records; ++r) {
            QString line = variable.GetValueText(r);
            if (!from.isEmpty())
                line.replace(from, to);
            lines += vexaldrin::ToCp1252(line) + QByteArrayLiteral("\r\n");
        }
        QByteArray size(4, '\0');
        qToLittleEndian<std::int32_t>(std::int32_t(lines.size()), size.data());
        return size + lines;
    }

    vexaldrin::FormatSettings m_settings;
    vexaldrin::test::MessageBoxRecorder boxes;
    QTemporaryDir dir;
};

} // namespace

TEST_F(TextHeavyStudyFile, HoldsEveryLineAsTheFormatHasItAndTheSameBytesAsEver)
{
    TEstudi study;
    Build(study);
    const QString path = dir.filePath(QStringLiteral("textos.kvt"));
    ASSERT_TRUE(study.SaveToFile(path, true));
    const QByteArray bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 8 << 20) << "several chunks of the writer";

    for (int v = 0; v < TextVariables; ++v) {
        const QByteArray column = StoredColumn(*study.VariableAt(2 + v));
        EXPECT_GE(bytes.indexOf(column), 0) << "T" << v;
    }
    const QByteArray multiple = StoredColumn(*study.VariableAt(2 + TextVariables),
                                             QStringLiteral(","), QStringLiteral(";"));
    EXPECT_TRUE(multiple.contains("1;5;10\r\n"));
    EXPECT_GE(bytes.indexOf(multiple), 0) << "MUL";

    // What the program wrote for this study before its save wrote on a thread of its own.
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              "00ce2bb2a07b483b8877e49ffcf61b054ff9b91b3a8faccd5f8b55149831ffba");

    // Read back: the same lines, '?' for a character outside the code page.
    TEstudi reread;
    ASSERT_TRUE(reread.Open(path, true, false));
    for (int v = 0; v < TextVariables; ++v) {
        for (int r = 0; r < Records; ++r) {
            const QString expected = vexaldrin::FromCp1252(vexaldrin::ToCp1252(Line(v, r)));
            if (reread.VariableAt(2 + v)->GetValueText(r) != expected) {
                ADD_FAILURE() << "T" << v << " record " << r;
                break;
            }
        }
    }
}
