/*
 * Writes study and interview files straight from bytes, at any size, for timing and fuzzing the
 * program's readers. WriteOldFile lays out the older versioned study format through a ByteWriter
 * from a list of OldVariable descriptions, and most shape writers just fill that list; with stream
 * set, the distinct-variables and many-codes writers build a TEstudi instead and let it save
 * itself. The XML writer streams its text to the file in fixed blocks.
 */
#include "HostileFiles.h"

#include "model/study/Estudi.h"
#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <QFile>

#include <utility>
#include <vector>

namespace {

// One variable block of an older study file, with what the shapes need of it.
struct OldVariable
{
    QString name;
    // Written as the variable's kind byte; the writers change it only where a shape needs another
    // kind.
    std::uint8_t fileKind = 1;
    QString defaultValue;
    std::vector<QString> controls;
    std::vector<std::pair<QString, QString>> codes; // label, value
    QString valuesText;
};

void PutText(vexaldrin::ByteWriter &writer, const QString &text)
{
    // Texts are Windows-1252 bytes cut to 255, so their length fits the single length byte written
    // before them; a 300-character name keeps its first 255.
    const QByteArray bytes = vexaldrin::ToCp1252(text).left(255);
    writer.writeUInt8(std::uint8_t(bytes.size()));
    writer.writeBytes(bytes);
}

// The fields of an older study file, records of `records` empty values each.
bool WriteOldFile(const QString &path, bool version15, const std::vector<OldVariable> &variables,
                  int records)
{
    vexaldrin::ByteWriter writer;
    // The first text carries the version, and version 1.5 adds three more fields to each variable
    // block below.
    PutText(writer, version15 ? QStringLiteral("KVT1.5") : QStringLiteral("KVT1.0"));
    PutText(writer, QStringLiteral("Forma extrema"));
    writer.writeInt32(std::int32_t(variables.size()));
    writer.writeInt32(records);
    writer.writeInt32(0); // bases
    for (const OldVariable &variable : variables) {
        PutText(writer, variable.name);
        writer.writeUInt8(variable.fileKind);
        PutText(writer, QString()); // label
        writer.writeInt32(2);       // digits
        writer.writeInt32(0);       // decimals
        PutText(writer, variable.defaultValue);
        writer.writeBool(false); // beep
        writer.writeBool(false); // page break
        writer.writeInt32(0);    // jumps
        writer.writeInt32(std::int32_t(variable.controls.size()));
        for (const QString &control : variable.controls)
            PutText(writer, control);
        writer.writeInt32(std::int32_t(variable.codes.size()));
        // Each code is one text: label and value joined by a NUL character.
        for (const auto &[label, value] : variable.codes)
            PutText(writer, label + QChar(0) + value);
        if (version15) {
            writer.writeInt32(0); // filters
            PutText(writer, variable.valuesText);
            writer.writeInt32(2); // recording field
        }
    }
    // Every variable's field empty.
    const QByteArray record(qsizetype(variables.size()), '\0');
    // Every record is a 16-bit length followed by one zero byte per variable: two variables and
    // three records write 2, 0, 0 three times.
    for (int r = 0; r < records; ++r) {
        writer.writeUInt16(std::uint16_t(record.size()));
        writer.writeBytes(record);
    }
    QFile file(path);
    // True only when the file opens, every byte is written and the flush succeeds.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(writer.data()) == writer.data().size() && file.flush();
}

std::pair<QString, QString> Code(int value)
{
    // Code 7 is labelled Etiqueta 7 and has the value 7.
    return {QStringLiteral("Etiqueta %1").arg(value), QString::number(value)};
}

} // namespace

bool WriteEqualNamesFile(const QString &path, int variables)
{
    OldVariable variable;
    variable.name = QStringLiteral("A");
    // Identical copies of one variable, so every name is A.
    return WriteOldFile(path, false, std::vector<OldVariable>(std::size_t(variables), variable), 0);
}

bool WriteManyControlsFile(const QString &path, int controls)
{
    OldVariable variable;
    variable.name = QStringLiteral("V");
    variable.fileKind = 3;
    // Kind 3, with the values text that the first control repeats.
    variable.valuesText = QStringLiteral("1_100");
    // The control the values text builds, as the program writes it, first.
    variable.controls.push_back(
        QStringLiteral("NO ( \"V\" = ( 1_100 ) O \"V\" = \"&\" O \"V\" = \"+\" ) "));
    // k starts at 1, so controls - 1 more are added and the total is controls: 3 adds "V" > 1 and
    // "V" > 2.
    for (int k = 1; k < controls; ++k)
        variable.controls.push_back(QStringLiteral("\"V\" > %1 ").arg(k));
    return WriteOldFile(path, true, {variable}, 0);
}

bool WriteDistinctVariablesFile(const QString &path, int variables, bool stream)
{
    // Without stream the older layout is written by hand; with it a real study is built and saved
    // by TEstudi.
    if (!stream) {
        std::vector<OldVariable> list(static_cast<std::size_t>(variables));
        for (int v = 0; v < variables; ++v)
            list[std::size_t(v)].name = QStringLiteral("V%1").arg(v + 1);
        return WriteOldFile(path, true, list, 0);
    }
    TEstudi study;
    // A negative index from AddVariable stops with false and no file.
    for (int v = 0; v < variables; ++v)
        if (study.AddVariable(QStringLiteral("V%1").arg(v + 1), VarKind::CatNom) < 0)
            return false;
    return study.SaveToFile(path, true);
}

bool WriteManyCodesFile(const QString &path, int codes, bool stream)
{
    if (!stream) {
        OldVariable variable;
        variable.name = QStringLiteral("V");
        for (int c = 1; c <= codes; ++c)
            variable.codes.push_back(Code(c));
        return WriteOldFile(path, true, {variable}, 0);
    }
    TEstudi study;
    const int index = study.AddVariable(QStringLiteral("V"), VarKind::CatNom);
    TVariable *variable = study.VariableAt(index);
    // A missing variable, or a code AddCode refuses, stops with false before any save.
    if (!variable)
        return false;
    for (int c = 1; c <= codes; ++c) {
        const auto [label, value] = Code(c);
        if (!variable->AddCode(label, value))
            return false;
    }
    return study.SaveToFile(path, true);
}

bool WriteComputedOnlyFile(const QString &path, int records)
{
    OldVariable computed;
    computed.name = QStringLiteral("C");
    computed.fileKind = 8;
    computed.defaultValue = QStringLiteral("1 + 2");
    OldVariable conditions;
    conditions.name = QStringLiteral("W");
    conditions.fileKind = 9;
    // The second variable's one code has a condition on C as its value.
    conditions.codes.push_back({QStringLiteral("Mayor"), QStringLiteral("\"C\" > 2 ")});
    return WriteOldFile(path, true, {computed, conditions}, records);
}

bool WriteEmptyInterviewsXml(const QString &path, int interviews)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<datos><cuestionario><variables>"
        "<variable id=\"0\"><nomvar>V</nomvar><tipovar>1</tipovar><tamcampgra>1</tamcampgra>"
        "<valintro></valintro><valoresperm></valoresperm><long1>1</long1><long2>0</long2>"
        "<maxim></maxim><minim></minim></variable></variables></cuestionario>\n<entrevistas>";
    bool written = file.write(head) == head.size();
    // Written a block at a time: the file may be far larger than what one write should hold.
    const int perBlock = 64 * 1024;
    // Each empty interview is the four bytes of <e/>, built 65536 times once.
    const QByteArray block = QByteArray("<e/>").repeated(perBlock);
    // Stops at the first short write. 100000 interviews take a full block of 65536 and then 34464,
    // 400000 bytes in all.
    for (int done = 0; written && done < interviews; done += perBlock) {
        const int now = std::min(perBlock, interviews - done);
        written = file.write(block.constData(), qint64(now) * 4) == qint64(now) * 4;
    }
    const QByteArray tail = "</entrevistas></datos>\n";
    // The closing tags follow only when every block was written.
    return written && file.write(tail) == tail.size() && file.flush();
}
