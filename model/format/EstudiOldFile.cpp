// The older study files, "KVT1.0" and "KVT1.5": a sequence of fields (one-byte-length texts,
// little-endian integers) holding the variables' definitions, their rules and codes as texts in
// the old expression notation, the calculation bases as texts and the records as texts.

#include "model/format/EstudiOldFile.h"

#include "expr/CompExpAri.h"
#include "model/format/BinaryFile.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableExpAri.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableSinonimo.h"
#include "model/kinds/VariableVirtual.h"
#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/rules/Salto.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/study/Propietats.h"
#include "model/support/BarPro.h"
#include "model/support/Globals.h"
#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/support/Registry.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"
#include "platform/SavingFile.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

const QString Magic10 = QStringLiteral("KVT1.0");
const QString Magic15 = QStringLiteral("KVT1.5");
const QString WeightName = QStringLiteral("PONDERACIÓN");
constexpr QChar Nul = QChar(0);
constexpr int MaxText = 255;
constexpr int MaxRecord = 65535;
constexpr std::int64_t MaxCellsOfShortRecords = std::int64_t(1) << 22;

// Smallest variable block: name, kind, label, digits, decimals, default, beep, page break and
// the jump, control and code counts; "KVT1.5" adds the filter count, values text and width.
constexpr int MinVariableBlock10 = 1 + 1 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 4 + 4;
constexpr int MinVariableBlock15 = MinVariableBlock10 + 4 + 1 + 4;

// A file that is not a sound older study file; the reader stops and the load fails.
class EOldFileError : public std::runtime_error
{
public:
    explicit EOldFileError(const char *what) : std::runtime_error(what) {}
};

void Require(bool condition, const char *what)
{
    if (!condition)
        throw EOldFileError(what);
}

QChar FirstOf(const QString &text, QChar fallback)
{
    return text.isEmpty() ? fallback : text.at(0);
}

QChar ListSeparatorChar()
{
    return FirstOf(TMisc::GetListSeparator(), QLatin1Char(';'));
}

// Part A, NUL, part B.
QString JoinParts(const QString &a, const QString &b)
{
    return a + Nul + b;
}

// Splits at the first NUL; a text without one is all part A.
void SplitParts(const QString &text, QString &a, QString &b)
{
    const qsizetype nul = text.indexOf(Nul);
    a = nul < 0 ? text : text.left(nul);
    b = nul < 0 ? QString() : text.mid(nul + 1);
}

QString DashesAndDotsToUnderscores(QString text)
{
    text.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    return text;
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The extension of a file name, its dot included; "" when there is none.
bool HasExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > fileName.lastIndexOf(QLatin1Char('/'));
}

// ---- writing ----------------------------------------------------------------------------------

// A text too long for the format; the save stops before anything is written and says which.
class ETooLong : public std::runtime_error
{
public:
    explicit ETooLong(QString what) : std::runtime_error("too long"), Message(std::move(what)) {}
    QString Message;
};

QString TextTooLongMessage(const QString &owner)
{
    return vexaldrin::Translate(
               QStringLiteral("%1: un texto tiene más de %2 caracteres, que el formato antiguo no "
                              "admite; no se ha guardado nada."))
        .arg(owner)
        .arg(MaxText);
}

void PutText(ByteWriter &writer, const QString &text, const QString &owner)
{
    const QByteArray bytes = vexaldrin::ToCp1252(text);
    if (bytes.size() > MaxText)
        throw ETooLong(TextTooLongMessage(owner));
    writer.writeUInt8(static_cast<std::uint8_t>(bytes.size()));
    writer.writeBytes(bytes);
}

TSaltoList *RulesOf(const TEstudi &study, int variable, bool filters)
{
    auto *stored = dynamic_cast<TVariableFisica *>(study.VariableAt(variable));
    if (!stored)
        return nullptr;
    return filters ? stored->Filters() : stored->Jumps();
}

// The jumps or filters of a variable as target NUL condition; "KVT1.0" has no "?" target and
// names the next variable instead (none after the last one).
void PutRules(ByteWriter &writer, const TEstudi &study, int variable, bool filters,
              bool version15, const TCompExpAri &compiler, const QString &owner)
{
    const TSaltoList *rules = RulesOf(study, variable, filters);
    const int count = rules ? rules->Count() : 0;
    writer.writeInt32(count);
    for (int i = 0; i < count; ++i) {
        const TSalto *rule = rules->GetItem(i);
        QString target = rule ? rule->Target() : QString();
        if (!version15 && target == QLatin1String("?"))
            target = study.GetVariableName(variable + 1);
        const QString condition = rule ? compiler.ConvertToOldFormat(rule->Condition()) : QString();
        PutText(writer, JoinParts(target, condition), owner);
    }
}

void PutVariable(ByteWriter &writer, const TEstudi &study, int index, bool version15,
                 const TCompExpAri &compiler)
{
    const TVariable *variable = study.VariableAt(index);
    const QString owner = vexaldrin::Translate(QStringLiteral("Variable ")) + variable->GetName();
    const std::uint8_t fileKind = VarTypeToFileType(variable->GetValueKind());

    PutText(writer, variable->GetName(), owner);
    writer.writeUInt8(fileKind);
    PutText(writer, variable->GetLabel(), owner);
    // A synonym is written as a plain variable with its target's width and decimals.
    const TVariable *shape = study.ResolveVariable(const_cast<TVariable *>(variable));
    if (!shape)
        shape = variable;
    writer.writeInt32(shape->Length1);
    writer.writeInt32(shape->GetDecimals());
    PutText(writer, variable->GetDefaultValue(), owner);
    writer.writeBool(variable->Beep);
    writer.writeBool(variable->PageBreak);

    PutRules(writer, study, index, false, version15, compiler, owner);

    const int controls = study.ControlCount(index);
    writer.writeInt32(controls);
    for (int i = 0; i < controls; ++i)
        PutText(writer, compiler.ConvertToOldFormat(study.GetControlCondition(index, i)), owner);

    const int codes = variable->CodeCount();
    writer.writeInt32(codes);
    for (int i = 0; i < codes; ++i) {
        QString value = variable->GetCodeText(i);
        if (fileKind == 9)
            value = compiler.ConvertToOldFormat(value);
        PutText(writer, JoinParts(variable->GetCodeLabel(i), value), owner);
    }

    if (version15) {
        PutRules(writer, study, index, true, version15, compiler, owner);
        PutText(writer, variable->GetValuesText(), owner);
        writer.writeInt32(variable->RecordingField);
    }
}

// ---- reading ----------------------------------------------------------------------------------

QString ReadText(ByteReader &reader, const char *what)
{
    QString text;
    Require(reader.readShortString(text), what);
    return text;
}

std::int32_t ReadCount(ByteReader &reader, int minBytesEach, const char *what)
{
    std::int32_t count = 0;
    Require(reader.readInt32(count) && reader.CanHold(count, minBytesEach), what);
    return count;
}

// Adds a variable's codes as TVariable::AddCode does (a code whose label and value text equal
// those of one already there is not added), knowing those it added: a variable of many codes
// costs no walk of its list per code. A code's value text (its ranges written again) is worked
// out only when another code of the same label comes.
class TCodeAdder
{
public:
    explicit TCodeAdder(TVariable &variable) : m_codes(variable.Codes()) {}

    void Add(const QString &label, const QString &value)
    {
        if (!m_codes)
            return;
        try {
            const auto sameLabel = m_withoutText.find(label);
            if (sameLabel != m_withoutText.end()) {
                for (const int index : *sameLabel)
                    m_present.insert({label, m_codes->GetItem(index)->GetText()});
                m_withoutText.erase(sameLabel);
            }
            if (m_present.contains({label, value}) || !m_codes->AddCode(label, value))
                return;
            const int added = m_codes->Count() - 1;
            m_withoutText[m_codes->GetItem(added)->GetLabel()].push_back(added);
        } catch (const std::exception &) {
            // As the study's AddCode: a code that cannot be made is not added.
        }
    }

private:
    TCodigoList *m_codes;
    // Label and value text of codes added; codes added whose text is not worked out yet.
    QSet<std::pair<QString, QString>> m_present;
    QHash<QString, std::vector<int>> m_withoutText;
};

// What a variable block holds that waits until every variable exists.
struct TPendingVariable
{
    int Index = 0;
    std::uint8_t FileKind = 0;
    QString Expression; // file kind 8: the arithmetic expression
    std::vector<std::pair<QString, QString>> Jumps;   // target, condition
    std::vector<std::pair<QString, QString>> Filters; // target, condition
    std::vector<QString> Controls;
    // The condition of the control the values text built ("KVT1.5"), which the file holds
    // among the stored controls too; empty when none was built.
    QString ValuesControl;
    std::vector<int> ConditionCodes; // indexes of a virtual variable's codes
};

} // namespace

// ---- separators -------------------------------------------------------------------------------

void TOldFileSeparators::DetectDecimal(const QString &value, QChar studyDecimal)
{
    if (!DecimalDetection)
        return;
    for (const QChar candidate : {QLatin1Char('.'), QLatin1Char(',')}) {
        if (value.contains(candidate)) {
            DecimalDetection = false;
            FileDecimal = candidate;
            DecimalConversion = studyDecimal != candidate;
            return;
        }
    }
}

void TOldFileSeparators::DetectMultipleSeparator(const QString &text, QChar listSeparator)
{
    if (!MultipleDetection)
        return;
    if (text.contains(listSeparator)) {
        MultipleDetection = false;
        return;
    }
    if (text.size() < 2)
        return;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            FileMultipleSeparator = c;
            MultipleDetection = false;
            MultipleConversion = c != listSeparator;
            return;
        }
    }
}

bool TOldFileSeparators::ReplaceMultipleSeparator(QString &text, QChar listSeparator) const
{
    if (text.size() < 2 || FileMultipleSeparator.isNull() || !text.contains(FileMultipleSeparator))
        return false;
    text.replace(FileMultipleSeparator, listSeparator);
    return true;
}

QString TOldFileSeparators::RewriteCondition(const QString &text, QChar studyDecimal,
                                             QChar listSeparator) const
{
    // The file's separator of lists: the one its multiple answers showed, else the list
    // separator it was presumably written with.
    const QChar fileList =
        MultipleConversion && !FileMultipleSeparator.isNull() ? FileMultipleSeparator
                                                              : listSeparator;
    const auto isDecimalPoint = [&](QChar c) {
        if (!DecimalConversion && FileDecimal.isNull())
            return (c == QLatin1Char('.') || c == QLatin1Char(',')) && c != fileList;
        const QChar fileDecimal = FileDecimal.isNull() ? studyDecimal : FileDecimal;
        return c == fileDecimal && c != fileList;
    };
    const auto isDigit = [&](qsizetype i) {
        return i >= 0 && i < text.size() && text.at(i).isDigit();
    };

    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            // A quoted text as it is, up to its closing quote or the end.
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? text.size() : close + 1;
            result += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c.isLetter()) {
            // A name or keyword, dots and digits included. A '_' never starts one: it joins
            // the bounds of a range, whose upper bound is a number of its own.
            qsizetype end = i + 1;
            while (end < text.size() && (IsNameChar(text.at(end)) || text.at(end) == QLatin1Char('.')))
                ++end;
            result += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c.isDigit() ||
                   (isDecimalPoint(c) && isDigit(i + 1) &&
                    (i == 0 || (!text.at(i - 1).isDigit() && text.at(i - 1) != QLatin1Char('.') &&
                                text.at(i - 1) != QLatin1Char(','))))) {
            // A number: digits with at most one decimal point between or before digits.
            qsizetype end = i;
            bool point = false;
            while (end < text.size()) {
                const QChar d = text.at(end);
                if (d.isDigit()) {
                    result += d;
                } else if (!point && isDecimalPoint(d) && isDigit(end + 1)) {
                    result += studyDecimal;
                    point = true;
                } else {
                    break;
                }
                ++end;
            }
            i = end;
        } else if (MultipleConversion && c == FileMultipleSeparator) {
            result += listSeparator;
            ++i;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

// ---- records ----------------------------------------------------------------------------------

QString OldFormatCellText(const TEstudi &study, int record, int variable)
{
    const TVariable *resolved = study.ResolveVariable(study.VariableAt(variable));
    const QString text = study.GetCellText(record, variable);
    if (!resolved || resolved->GetValueKind() % 128 != VarKind::FechaHora)
        return text;
    // The grid shows the date alone; the file keeps the time of day after the list separator.
    const double value = study.GetCellNumber(record, variable);
    if (value <= RealSpecialLimit || text.isEmpty())
        return text;
    return vexaldrin::DateToStr(value) + ListSeparatorChar() + vexaldrin::TimeToStr(value);
}

bool BuildOldFormatRecord(const TEstudi &study, int record, QByteArray &bytes,
                          QString &tooLongVariable)
{
    bytes.clear();
    for (int v = 0; v < study.VariableCount(); ++v) {
        const TVariable *variable = study.VariableAt(v);
        const bool plainSynonym = dynamic_cast<const TVariableSinonimo *>(variable) &&
                                  variable->GetValueKind() % 128 < 9;
        if (!variable->HasStoredValues() && !plainSynonym) {
            bytes.append('\0');
            continue;
        }
        const QByteArray value = vexaldrin::ToCp1252(OldFormatCellText(study, record, v));
        if (value.size() > MaxText) {
            tooLongVariable = variable->GetName();
            return false;
        }
        bytes.append(static_cast<char>(value.size()));
        bytes.append(value);
    }
    return true;
}

// ---- writing the file -------------------------------------------------------------------------

bool TOldFileWriter::Write(TEstudi &study, const QString &fileName)
{
    const bool version15 = m_version15;
    const QString name = HasExtension(fileName) ? fileName : fileName + QStringLiteral(".kvt");
    const QString caption = vexaldrin::Translate(QStringLiteral("Guardar estudio"));
    const QString failure = vexaldrin::Translate(QStringLiteral("No se puede guardar el estudio")) +
                            QLatin1Char(' ') + name;
    // The save begins before the file is built, as a save of the current format does: one
    // that cannot (another save still running, a read-only file, a name too long...) is refused
    // at once, with its reason, and the file stays as it is.
    vexaldrin::SavingFile file(name);
    if (!file.open()) {
        if (!ShowSaveRefusal(file, name, caption))
            ShowErrorBox(failure, caption);
        return false;
    }

    const int count = study.VariableCount();
    const int records = study.RecordCount();
    const int bases = study.BaseCount();

    // The whole file is built first, so that a text the format cannot hold stops the save
    // before anything is written; it then takes the old file's place in one step.
    ByteWriter writer;
    try {
        const TCompExpAri &compiler = study.Compiler();
        TBarProGuard progress(LoadMessageText(MessageId::SavingStudy), count + records + bases);

        PutText(writer, version15 ? Magic15 : Magic10, QString());
        PutText(writer, study.Description(),
                vexaldrin::Translate(QStringLiteral("La descripción del estudio")));
        writer.writeInt32(count);
        writer.writeInt32(records);
        writer.writeInt32(bases);
        for (int i = 0; i < count; ++i) {
            PutVariable(writer, study, i, version15, compiler);
            TformBarPro::StepIt();
        }
        for (int i = 0; i < bases; ++i)
            PutText(writer,
                    JoinParts(study.GetBaseName(i),
                              compiler.ConvertToOldFormat(study.GetBaseExpression(i))),
                    vexaldrin::Translate(QStringLiteral("Base ")) + study.GetBaseName(i));
        for (int r = 0; r < records; ++r) {
            QByteArray record;
            QString variable;
            if (!BuildOldFormatRecord(study, r, record, variable))
                throw ETooLong(TextTooLongMessage(
                    vexaldrin::Translate(QStringLiteral("Registro %1, variable %2"))
                        .arg(r + 1)
                        .arg(variable)));
            if (record.size() > MaxRecord)
                throw ETooLong(
                    vexaldrin::Translate(
                        QStringLiteral("Registro %1: ocupa más de %2 bytes, que el formato "
                                       "antiguo no admite; no se ha guardado nada."))
                        .arg(r + 1)
                        .arg(MaxRecord));
            writer.writeUInt16(static_cast<std::uint16_t>(record.size()));
            writer.writeBytes(record);
            TformBarPro::StepIt();
        }
    } catch (const ETooLong &tooLong) {
        ShowErrorBox(failure + QLatin1Char('\r') + tooLong.Message, caption);
        return false;
    } catch (const std::exception &) {
        // Memory exhausted while the file was being built.
        ShowErrorBox(failure, caption);
        return false;
    }

    if (file.write(writer.data()) != writer.data().size() || !file.commit()) {
        ShowErrorBox(failure, caption);
        return false;
    }
    study.SetModified(false);
    study.Properties().FileOrigin = version15 ? TPropietats::OriginKvt15 : TPropietats::OriginKvt10;
    return true;
}

// ---- reading the file -------------------------------------------------------------------------

bool TOldFileReader::CanRead(QByteArrayView firstBytes)
{
    if (firstBytes.isEmpty() || static_cast<std::uint8_t>(firstBytes.front()) != Magic10.size())
        return false;
    const QByteArrayView magic = firstBytes.sliced(1);
    return magic.startsWith(Magic10.toLatin1()) || magic.startsWith(Magic15.toLatin1());
}

std::unique_ptr<TEstudi> TOldFileReader::Read(const QString &fileName, bool, bool showProgress)
{
    auto study = std::make_unique<TEstudi>();
    if (!ReadInto(*study, fileName, showProgress))
        return nullptr;
    return study;
}

bool TOldFileReader::ReadInto(TEstudi &study, const QString &fileName, bool showProgress)
{
    ClearError();
    TPropietats &properties = study.Properties();
    TOldFileSeparators separators;
    const QChar listSeparator = ListSeparatorChar();
    const int first = study.VariableCount();
    bool loaded = false;
    // Kept outside the reading so that a fault can say where in the file it lies.
    QFile file(fileName);
    ByteReader reader{QByteArray()};
    bool opened = false;
    bool knownFormat = false;
    try {
        opened = file.open(QIODevice::ReadOnly);
        Require(opened, "open");
        const bool sequential = file.isSequential();
        QByteArray bytes = sequential ? file.readAll() : QByteArray();
        Require(file.error() == QFileDevice::NoError, "read");
        reader = sequential ? ByteReader(std::move(bytes)) : ByteReader(&file, file.size());
        study.SetFilePath(fileName);

        const QString magic = ReadText(reader, "magic");
        Require(magic == Magic10 || magic == Magic15, "magic");
        knownFormat = true;
        const bool version15 = magic == Magic15;
        properties.FileOrigin = version15 ? TPropietats::OriginKvt15 : TPropietats::OriginKvt10;
        study.LoadRegistryDefaults();

        study.SetDescription(ReadText(reader, "description"));
        std::int32_t count = 0;
        std::int32_t records = 0;
        std::int32_t bases = 0;
        Require(reader.readInt32(count) && reader.readInt32(records) && reader.readInt32(bases),
                "counts");
        Require(reader.CanHold(count, version15 ? MinVariableBlock15 : MinVariableBlock10) &&
                    reader.CanHold(bases, 1) && reader.CanHold(records, 2),
                "counts");
        // Short records leave variables without values, so the cells are not bounded by the
        // file's size: a file that asks for far more cells than its bytes can fill is damaged.
        Require(std::int64_t(count) * records <= 16 * reader.size() + MaxCellsOfShortRecords,
                "cells");
        properties.WeightVariable = -1;

        std::optional<TBarProGuard> progress;
        if (showProgress)
            progress.emplace(LoadMessageText(MessageId::LoadingStudy), count + records + bases);

        const TCurrentStudyScope current(&study);
        const QChar studyDecimal = properties.DecimalChar;
        std::vector<TPendingVariable> pending;
        pending.reserve(count);
        for (std::int32_t i = 0; i < count; ++i) {
            TPendingVariable block;
            const QString nameRead = DashesAndDotsToUnderscores(ReadText(reader, "name"));
            std::uint8_t fileKind = 0;
            Require(reader.readUInt8(fileKind), "kind");
            block.FileKind = fileKind;
            const int index = study.CreateVariable(nameRead, FileTypeToVarType(fileKind), false);
            Require(index == first + i, "variable kind");
            block.Index = index;
            TVariable *variable = study.VariableAt(index);
            if (variable->GetName() != vexaldrin::UpperAsciiLetters(nameRead))
                variable->SetName(QLatin1Char('#') + nameRead); // refused: the made name stays
            variable->SetLabel(ReadText(reader, "label"));
            if (nameRead == WeightName && fileKind == 3) {
                properties.Weighted = true;
                properties.WeightVariable = index;
            }
            std::int32_t digits = 0;
            std::int32_t decimals = 0;
            Require(reader.readInt32(digits) && reader.readInt32(decimals), "digits");
            variable->Length1 = digits;
            variable->SetDecimals(decimals);
            const QString defaultValue = ReadText(reader, "default value");
            bool beep = false;
            bool pageBreak = false;
            Require(reader.readBool(beep) && reader.readBool(pageBreak), "flags");
            variable->Beep = beep;
            variable->PageBreak = pageBreak;
            if (fileKind == 8)
                block.Expression = defaultValue;
            else
                variable->SetDefaultValue(defaultValue);

            const std::int32_t jumps = ReadCount(reader, 1, "jumps");
            for (std::int32_t j = 0; j < jumps; ++j) {
                QString target;
                QString condition;
                SplitParts(ReadText(reader, "jump"), target, condition);
                block.Jumps.emplace_back(target, condition);
            }
            const std::int32_t controls = ReadCount(reader, 1, "controls");
            for (std::int32_t j = 0; j < controls; ++j)
                block.Controls.push_back(ReadText(reader, "control"));
            const std::int32_t codes = ReadCount(reader, 1, "codes");
            TCodeAdder codeAdder(*variable);
            for (std::int32_t j = 0; j < codes; ++j) {
                QString label;
                QString value;
                SplitParts(ReadText(reader, "code"), label, value);
                if (fileKind == 3 || fileKind == 4) {
                    separators.DetectDecimal(value, studyDecimal);
                    if (separators.DecimalConversion)
                        study.NormalizeDecimalSeparator(value);
                }
                if (fileKind == 9) {
                    // Conditions wait for every variable; the code is added as read.
                    if (TCodigoList *list = variable->Codes()) {
                        auto code = std::make_unique<TCodigoVir>(label);
                        code->SetTextUncompiled(value);
                        if (list->Add(std::move(code)))
                            block.ConditionCodes.push_back(list->Count() - 1);
                    }
                } else {
                    codeAdder.Add(label, value);
                }
            }
            if (version15) {
                const std::int32_t filters = ReadCount(reader, 1, "filters");
                for (std::int32_t j = 0; j < filters; ++j) {
                    QString target;
                    QString condition;
                    SplitParts(ReadText(reader, "filter"), target, condition);
                    block.Filters.emplace_back(target, condition);
                }
                // Set before the controls are added: the control it builds is not added twice.
                const int controlsBefore = study.ControlCount(index);
                variable->SetValuesText(ReadText(reader, "values text"));
                if (study.ControlCount(index) > controlsBefore)
                    block.ValuesControl =
                        study.GetControlCondition(index, study.ControlCount(index) - 1);
                std::int32_t width = 0;
                Require(reader.readInt32(width), "width");
                variable->RecordingField = width;
            }
            pending.push_back(std::move(block));
            if (progress)
                TformBarPro::StepIt();
        }

        std::vector<QString> baseTexts;
        baseTexts.reserve(bases);
        for (std::int32_t i = 0; i < bases; ++i)
            baseTexts.push_back(ReadText(reader, "base"));

        // Only stored variables hold records: when every variable is computed, the records
        // are read and checked, and leave nothing.
        bool holdsRecords = false;
        for (int v = first; v < study.VariableCount() && !holdsRecords; ++v)
            holdsRecords = study.GetVariable(v)->Stored() != nullptr;
        for (std::int32_t r = 0; r < records; ++r) {
            std::uint16_t length = 0;
            QByteArray record;
            Require(reader.readUInt16(length) && reader.readBytes(length, record), "record");
            const int row = holdsRecords ? study.AppendRecord(true) : -1;
            Require(row >= 0 || !holdsRecords, "record");
            qsizetype at = 0;
            for (int v = first; v < study.VariableCount() && at < record.size(); ++v) {
                const int size = static_cast<std::uint8_t>(record.at(at));
                ++at;
                Require(size <= record.size() - at, "record field");
                QString value = vexaldrin::FromCp1252(record.mid(at, size));
                at += size;
                if (size == 0 || row < 0)
                    continue;
                const TVariable *variable = study.ResolveVariable(study.VariableAt(v));
                const int kind = variable ? variable->GetValueKind() % 128 : 0;
                if (kind == VarKind::FechaHora) {
                    // Date, list separator, time.
                    const qsizetype separator = value.indexOf(listSeparator);
                    if (separator > 0)
                        value[separator] = QLatin1Char(' ');
                } else if (kind == VarKind::Multiple) {
                    separators.DetectMultipleSeparator(value, listSeparator);
                    if (separators.MultipleConversion)
                        separators.ReplaceMultipleSeparator(value, listSeparator);
                } else if (kind == VarKind::NumMet || kind == VarKind::NumOrd) {
                    separators.DetectDecimal(value, studyDecimal);
                    if (separators.DecimalConversion)
                        study.NormalizeDecimalSeparator(value);
                }
                study.SetCellText(row, v, value);
            }
            if (progress)
                TformBarPro::StepIt();
        }

        // Every variable exists now: the conditions and expressions are converted and
        // compiled; those that do not compile here are kept as read and never run.
        TCompExpAri &compiler = study.Compiler();
        const auto prepare = [&](const QString &text) {
            return compiler.ConvertFromOldFormat(
                separators.RewriteCondition(text, studyDecimal, listSeparator));
        };
        for (const TPendingVariable &block : pending) {
            TVariable *variable = study.VariableAt(block.Index);
            if (auto *expression = dynamic_cast<TVariableExpAri *>(variable)) {
                const QString text = prepare(block.Expression);
                expression->SetDefaultValue(text);
                if (!expression->Compiled() && !text.isEmpty())
                    expression->TVariable::SetDefaultValue(text);
            }
            for (const auto &[target, condition] : block.Jumps) {
                study.AddJump(block.Index, DashesAndDotsToUnderscores(target), false, QString(),
                              QString());
                if (TSalto *rule = study.GetJump(block.Index, study.JumpCount(block.Index) - 1))
                    rule->SetConditionFromFile(prepare(condition));
            }
            for (const auto &[target, condition] : block.Filters) {
                study.AddFilter(block.Index, DashesAndDotsToUnderscores(target), false, QString(),
                                QString());
                if (TSalto *rule = study.GetFilter(block.Index, study.FilterCount(block.Index) - 1))
                    rule->SetConditionFromFile(prepare(condition));
            }
            // The first stored control equal to the one the values text built is that one;
            // every other stored control is the file's own, equal ones included.
            const QString valuesControl = block.ValuesControl.isEmpty()
                                              ? QString()
                                              : compiler.ConvertToOldFormat(block.ValuesControl);
            bool valuesControlMet = valuesControl.isEmpty();
            for (const QString &stored : block.Controls) {
                const QString condition = prepare(stored);
                if (!valuesControlMet && compiler.ConvertToOldFormat(condition) == valuesControl) {
                    valuesControlMet = true;
                    continue;
                }
                study.AddControl(block.Index, QString(), QString(), false, false);
                if (TControl *control =
                        study.GetControl(block.Index, study.ControlCount(block.Index) - 1))
                    control->SetConditionFromFile(condition);
            }
            if (TCodigoList *codes = variable->Codes())
                for (const int c : block.ConditionCodes)
                    if (auto *code = dynamic_cast<TCodigoVir *>(codes->GetItem(c)))
                        code->SetTextFromFile(prepare(code->GetText()));
        }
        for (const QString &stored : baseTexts) {
            QString name;
            QString expression;
            SplitParts(stored, name, expression);
            if (!study.SetBase(name, QString(), false))
                break;
            if (TBase *base = study.Bases().GetItem(study.IndexOfBase(name)))
                base->SetTextFromFile(prepare(expression));
        }
        properties.Weighted = properties.WeightVariable >= 0;
        loaded = true;
    } catch (const std::bad_alloc &) {
        RaiseError(OutOfMemoryError());
    } catch (const std::exception &error) {
        // A damaged file: nothing of it is kept, and the reason says where the reader stopped.
        if (knownFormat)
            RaiseError(EStudyFileError(QStringLiteral("The older study file is damaged: ") +
                                           QString::fromLatin1(error.what()) + QLatin1Char('.'),
                                       reader.position(),
                                       reader.ranOut() ? EStudyFileError::Kind::Cut
                                                       : EStudyFileError::Kind::Damaged));
        else if (!opened)
            RaiseError(CannotOpenError(fileName, file.errorString()));
        else
            RaiseError(NotAStudyFileError());
    }
    if (!loaded)
        return false;
    study.SetSelection(QString(), QString());
    study.SetModified(false);
    return true;
}
