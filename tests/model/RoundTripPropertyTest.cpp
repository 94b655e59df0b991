// Random studies saved, reopened and saved again: the two files must be the same bytes and the
// reopened study must show the same cells.

#include "model/study/Estudi.h"

#include "model/rules/Codigo.h"
#include "model/rules/CodigoVir.h"
#include "model/study/CurrentStudy.h"
#include "model/study/GruposVar.h"
#include "model/support/Lists.h"
#include "model/study/Propietats.h"
#include "model/rules/Rang.h"
#include "model/rules/Salto.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableDouble.h"
#include "model/kinds/VariableFisica.h"
#include "model/kinds/VariableSinonimo.h"
#include "platform/ByteStream.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "support/MessageBoxRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using vexaldrin::CharFromCp1252;

namespace {

// Study s of slice p uses the seed FirstSeed + p * StudiesPerSlice + s, so slice 2, study 3 uses
// FirstSeed + 23. The seed is printed in the trace, so a failure can be replayed.
constexpr std::uint32_t FirstSeed = 20240611;
// The studies are dealt out to a few test cases that run side by side.
constexpr int Slices = 4;
// With four slices this makes 40 random studies in each run.
constexpr int StudiesPerSlice = 10;

// Gives an empty array when the file cannot be opened; the round-trip test asserts that the first
// file is not empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Where two files part, for the failure message; empty when they are the same.
std::string Difference(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return {};
    // Walks to the first byte that differs. If one file is a prefix of the other, the walk stops
    // at the shorter length. For "abc" and "abd", at becomes 2, and up to 24 bytes of each are
    // then shown in hex from there.
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "files differ from byte " + std::to_string(at) + " of " + std::to_string(a.size()) +
           " / " + std::to_string(b.size()) + ": " + a.mid(at, 24).toHex(' ').toStdString() +
           " / " + b.mid(at, 24).toHex(' ').toStdString();
}

// The file with its record-count field (after the magic and the description) set to 0.
QByteArray WithoutRecordCount(QByteArray bytes)
{
    // The reader skips the 6-byte magic and the description string to reach the count. If either
    // read fails or fewer than 4 bytes remain, the bytes come back unchanged.
    vexaldrin::ByteReader reader(bytes);
    QByteArray magic;
    QString description;
    if (reader.readBytes(6, magic) && reader.readString(description) && reader.remaining() >= 4)
        bytes.replace(reader.position(), 4, QByteArray(4, '\0'));
    return bytes;
}

// Which variables write another definition record or extension block after the round trip.
std::string VariableDifferences(TEstudi &original, TEstudi &reopened)
{
    std::string text;
    // Only indexes present in both studies are compared; a difference in variable count shows up
    // in the assertions that follow.
    for (int v = 0; v < original.VariableCount() && v < reopened.VariableCount(); ++v) {
        vexaldrin::ByteWriter before;
        vexaldrin::ByteWriter after;
        // Each variable is written into its own writer, so the offsets in the message count from
        // the start of that variable's record, not from the start of the file.
        original.VariableAt(v)->SaveToStream(before, true);
        reopened.VariableAt(v)->SaveToStream(after, true);
        if (before.data() != after.data())
            text += "\nrecord of variable " + std::to_string(v) + ": " +
                    Difference(before.data(), after.data());
        vexaldrin::ByteWriter extensionBefore;
        vexaldrin::ByteWriter extensionAfter;
        original.VariableAt(v)->SaveExtension(extensionBefore);
        reopened.VariableAt(v)->SaveExtension(extensionAfter);
        if (extensionBefore.data() != extensionAfter.data())
            text += "\nextension of variable " + std::to_string(v) + ": " +
                    Difference(extensionBefore.data(), extensionAfter.data());
    }
    return text;
}

// Gives every variable the entry size that opening a file gives a variable without one.
void SizeEntryFields(TEstudi &study)
{
    // Multiple-kind variables keep their field as it is; the kind is compared after taking it
    // modulo 128.
    for (int v = 0; v < study.VariableCount(); ++v)
        if (study.VariableAt(v)->GetValueKind() % 128 != VarKind::Multiple)
            study.VariableAt(v)->RecordingField = study.ComputeEntrySize(v);
}

// A fixed clock for the recording date and time kinds, so that a failing seed repeats.
class ScopedClock
{
    // The clock gives the fixed value 45000 + 10.5 / 24, which is 45000.4375, for as long as the
    // enclosing object lives.
    TScopedRecordingClock m_clock{[] { return 45000.0 + 10.5 / 24; }};
};

// Deterministic draws from one Mersenne Twister engine. The same seed gives the same sequence of
// calls, and so the same study.
class Dice
{
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // Gives 0 to n - 1 as the engine value modulo n. For n of 0 or less it gives 0, so no modulo
    // by zero happens; for example, Below(6) on an engine value of 14 gives 2.
    int Below(int n) { return n <= 0 ? 0 : int(m_engine() % std::uint32_t(n)); }
    // Both ends are included: Between(1, 16) is 1 + Below(16), which covers 1 to 16.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Chance(30) is true for 30 of the 100 outcomes of Below(100).
    bool Chance(int percent) { return Below(100) < percent; }
    template <class T> const T &Pick(const std::vector<T> &items)
    {
        return items[std::size_t(Below(int(items.size())))];
    }
    // The engine is handed out for std::shuffle, so shuffles draw from the same stream and stay
    // reproducible under the seed.
    std::mt19937 &Engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

// ---- texts ----------------------------------------------------------------------------------

// Every character of Windows-1252 (the five undefined bytes as the C1 controls they read as).
QString EveryCharacter()
{
    // 256 characters, one for each byte value, in byte order.
    QString text;
    for (int byte = 0; byte < 256; ++byte)
        text += CharFromCp1252(static_cast<unsigned char>(byte));
    return text;
}

// What a cell of a text variable can hold: the cell setter takes out the character of byte
// 0x90, carriage returns, line feeds (the column is stored as CR LF separated lines) and double
// quotes, so a typed text never holds them.
QString CellCharacters()
{
    QString text = EveryCharacter();
    for (const QChar c : {QChar(0x90), QChar(u'\r'), QChar(u'\n'), QChar(u'"')})
        text.remove(c);
    return text;
}

// What may stand between the double quotes of a condition: anything but the quote itself.
QString QuotedCharacters()
{
    QString text = EveryCharacter();
    text.remove(QChar(u'"'));
    return text;
}

// The length is drawn from 0 to maxLength, so the empty text is one possible outcome. Each
// character is drawn uniformly from the alphabet, with repeats allowed.
QString RandomText(Dice &dice, const QString &alphabet, int maxLength)
{
    QString text;
    const int length = dice.Between(0, maxLength);
    for (int i = 0; i < length; ++i)
        text += alphabet.at(dice.Below(int(alphabet.size())));
    return text;
}

// Either a short random text or, now and then, every character of the alphabet in random order.
QString AnyText(Dice &dice, const QString &alphabet, int maxLength = 24)
{
    // The whole alphabet is given only when its size is at most 16 times maxLength. With the
    // default of 24 the limit is 384, so all 256 characters qualify; with maxLength 10 the limit
    // is 160, so they never do.
    if (dice.Chance(10) && alphabet.size() <= maxLength * 16) {
        QString all = alphabet;
        std::shuffle(all.begin(), all.end(), dice.Engine());
        return all;
    }
    return RandomText(dice, alphabet, maxLength);
}

// Code labels hold 1 to 255 characters and cannot end in a no-break space (0xA0), which marks
// the label flag in the file.
QString CodeLabel(Dice &dice)
{
    QString label = RandomText(dice, EveryCharacter(), 40);
    if (dice.Chance(5)) {
        // left(255) drops the character of byte 255, keeping the label at its maximum length.
        label = EveryCharacter().left(255);
        std::shuffle(label.begin(), label.end(), dice.Engine());
    }
    // An empty draw becomes "L" so that the label keeps its one-character minimum.
    if (label.isEmpty())
        label = QStringLiteral("L");
    // Trailing no-break spaces are replaced one at a time until none is left at the end.
    while (label.endsWith(QChar(0xA0)))
        label[label.size() - 1] = QLatin1Char('x');
    return label;
}

QString Number(Dice &dice, bool decimals, bool negative)
{
    // The integer part is 0 to 500. Negatives get a leading minus 30% of the time, and decimals
    // add a comma and 0 to 99 half the time, as in "-37,5".
    QString text = QString::number(dice.Between(0, 500));
    if (negative && dice.Chance(30))
        text.prepend(QLatin1Char('-'));
    if (decimals && dice.Chance(50))
        text += QLatin1Char(',') + QString::number(dice.Between(0, 99));
    return text;
}

QString DateText(Dice &dice)
{
    // The day stops at 28 so that every month is valid; fields are zero-padded, as in
    // "07/03/1999".
    return QStringLiteral("%1/%2/%3")
        .arg(dice.Between(1, 28), 2, 10, QLatin1Char('0'))
        .arg(dice.Between(1, 12), 2, 10, QLatin1Char('0'))
        .arg(dice.Between(1900, 2099));
}

QString TimeText(Dice &dice)
{
    // Each field is zero-padded to two digits, as in "09:05:00".
    return QStringLiteral("%1:%2:%3")
        .arg(dice.Between(0, 23), 2, 10, QLatin1Char('0'))
        .arg(dice.Between(0, 59), 2, 10, QLatin1Char('0'))
        .arg(dice.Between(0, 59), 2, 10, QLatin1Char('0'));
}

// The typed signs of the missing answers: " " is empty too, and the integer and real kinds
// also read "," and "." as no answer. A date or time cell takes only the four signs themselves.
QString MissingAnswer(Dice &dice, int kind)
{
    // These are the four signs alone, for date and time cells; common adds " " and numeric also
    // adds "," and ".".
    static const std::vector<QString> signs = {QStringLiteral("+"), QStringLiteral("&"),
                                               QStringLiteral("-"), QString()};
    static const std::vector<QString> common = {QStringLiteral("+"), QStringLiteral("&"),
                                                QStringLiteral("-"), QString(),
                                                QStringLiteral(" ")};
    static const std::vector<QString> numeric = {
        QStringLiteral("+"), QStringLiteral("&"), QStringLiteral("-"), QString(),
        QStringLiteral(" "), QStringLiteral(","), QStringLiteral(".")};
    switch (kind) {
    case VarKind::CatNom:
    case VarKind::NumMet:
    case VarKind::NumOrd: return dice.Pick(numeric);
    case VarKind::Fecha:
    case VarKind::Hora:
    case VarKind::FechaHora: return dice.Pick(signs);
    default: return dice.Pick(common);
    }
}

// ---- the random study -----------------------------------------------------------------------

// The variable that the rules stored without compiling name, so that they never compile.
const QString BrokenName = QStringLiteral("zz_nadie");

// The rules of the study that name that variable: those a file keeps as stored, unrun.
int BrokenRules(const TEstudi &study)
{
    // Each startsWith result adds one to the count when it is true, so every stored condition that
    // begins with the unknown name is counted.
    int count = 0;
    for (int v = 0; v < study.VariableCount(); ++v) {
        for (int i = 0; i < study.JumpCount(v); ++i)
            count += study.GetJumpCondition(v, i).startsWith(BrokenName);
        for (int i = 0; i < study.FilterCount(v); ++i)
            count += study.GetFilterCondition(v, i).startsWith(BrokenName);
        for (int i = 0; i < study.ControlCount(v); ++i)
            count += study.GetControlCondition(v, i).startsWith(BrokenName);
    }
    for (int k = 0; k < study.BaseCount(); ++k)
        count += study.GetBaseExpression(k).startsWith(BrokenName);
    return count;
}

class RandomStudy
{
public:
    // wideColumns: enough records and distinct values that the compact columns turn raw.
    RandomStudy(TEstudi &study, Dice &dice, bool wideColumns)
        : m_study(study), m_dice(dice), m_wideColumns(wideColumns)
    {
    }

    // All variables are added before cells and rules, because Condition and RuleTarget may name
    // any variable. Rearrange runs last, so its moves, renames and deletes act on a complete
    // study.
    void Build()
    {
        m_study.SetDescription(AnyText(m_dice, EveryCharacter(), 60));
        AddVariables();
        FillCells();
        for (int v = 0; v < m_study.VariableCount(); ++v) {
            SetDefinition(v);
            AddCodes(v);
            AddRanges(v);
            AddRules(v);
        }
        AddBases();
        AddGroups();
        SetProperties();
        Rearrange();
    }

    // Text cells as they were typed, by record and variable cell (records deleted afterwards
    // are taken out, later ones moved down).
    const std::vector<std::tuple<int, const TVarCell *, QString>> &TypedTexts() const
    {
        return m_typedTexts;
    }

private:
    // The name as the study holds it, which may differ from the one asked for once the study has
    // made it unique.
    QString NameOf(int v) const { return m_study.GetVariableName(v); }

    void AddVariables()
    {
        static const QString nameLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
        // Every kind once, in random order, then a few more of random kinds.
        std::vector<int> kinds;
        // Kinds 1 to 16 are each added once, so every study holds at least one variable of each
        // kind.
        for (int kind = 1; kind <= 16; ++kind)
            kinds.push_back(kind);
        // Zero to five extra kinds are added, each one drawn from 1 to 16.
        for (int extra = m_dice.Below(6); extra > 0; --extra)
            kinds.push_back(m_dice.Between(1, 16));
        std::shuffle(kinds.begin(), kinds.end(), m_dice.Engine());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // The V<i> prefix keeps names distinct unless a duplicate is forced on purpose.
            QString name = QStringLiteral("V%1").arg(i) + RandomText(m_dice, nameLetters, 8);
            if (m_dice.Chance(5) && i > 0)
                name = NameOf(m_dice.Below(int(i))); // taken: the study makes it unique
            if (m_dice.Chance(3))
                name += QStringLiteral("_MUY_LARGO_PARA_UN_NOMBRE");
            // AddVariable returns the new index, which must be i since variables are only appended
            // here. A failed assertion leaves this helper only; the test checks HasFatalFailure
            // after Build.
            ASSERT_EQ(m_study.AddVariable(name, kinds[i]), int(i));
        }
        for (int v = 0; v < m_study.VariableCount(); ++v) {
            // 85% of synonyms get a target drawn from every variable of the study, which may be
            // the synonym itself or another synonym; the rest keep no target.
            if (auto *synonym = dynamic_cast<TVariableSinonimo *>(m_study.VariableAt(v))) {
                if (m_dice.Chance(85))
                    synonym->SetTarget(m_study.GetVariable(m_dice.Below(m_study.VariableCount())));
            }
        }
    }

    QString CellValue(int kind)
    {
        // One cell in five holds a missing-answer sign instead of a value.
        if (m_dice.Chance(20))
            return MissingAnswer(m_dice, kind);
        switch (kind) {
        // In wide mode the categories run from 0 to 99999 instead of 0 to 9, giving the column
        // many distinct values.
        case VarKind::CatNom: return QString::number(m_dice.Between(0, m_wideColumns ? 99999 : 9));
        case VarKind::Multiple: {
            QStringList codes;
            for (int n = m_dice.Between(1, 4); n > 0; --n)
                codes << QString::number(m_dice.Between(1, 12));
            return codes.join(QLatin1Char(';'));
        }
        case VarKind::NumMet:
            // Wide mode appends up to two more digits, so "12,5" plus 37 gives "12,537".
            return m_wideColumns ? Number(m_dice, true, true) + QString::number(m_dice.Below(100))
                                 : Number(m_dice, true, true);
        case VarKind::NumOrd: return Number(m_dice, m_dice.Chance(20), false);
        case VarKind::Alfanumerica: return AnyText(m_dice, CellCharacters(), 30);
        case VarKind::Fecha: return DateText(m_dice);
        case VarKind::Hora: return TimeText(m_dice);
        case VarKind::FechaHora: return DateText(m_dice) + QLatin1Char(' ') + TimeText(m_dice);
        case VarKind::Booleana:
            return m_dice.Pick(std::vector<QString>{QStringLiteral("1"), QStringLiteral("0"),
                                                    QStringLiteral("TRUE"),
                                                    QStringLiteral("false")});
        default: return QString(); // the system-filled kinds store their own values
        }
    }

    void FillCells()
    {
        // Wide studies get 400 records and the others 0 to 25, so some studies have no data at
        // all.
        const int records = m_wideColumns ? 400 : m_dice.Between(0, 25);
        for (int v = 0; v < m_study.VariableCount(); ++v) {
            const int kind = m_study.VariableAt(v)->GetKind();
            // Variables that are not stored get no cells.
            if (!m_study.GetVariable(v)->Stored())
                continue;
            // Some columns end before the last record.
            const int length = m_dice.Chance(25) ? m_dice.Between(0, records) : records;
            for (int record = 0; record < length; ++record) {
                const QString text = CellValue(kind);
                m_study.SetCellText(record, v, text);
                if (kind == VarKind::Alfanumerica)
                    m_typedTexts.emplace_back(record, m_study.GetVariable(v).get(), text);
            }
        }
    }

    void SetDefinition(int v)
    {
        TVariable &variable = *m_study.VariableAt(v);
        const QString all = EveryCharacter();
        if (m_dice.Chance(70))
            variable.SetLabel(AnyText(m_dice, all, 80));
        variable.Alias = AnyText(m_dice, all, 10);
        if (m_dice.Chance(30)) {
            variable.UndefinedText = AnyText(m_dice, all, 10);
            variable.NsText = AnyText(m_dice, all, 10);
            variable.NcText = AnyText(m_dice, all, 10);
            variable.FilteredText = AnyText(m_dice, all, 10);
            variable.SpecialGroupText = AnyText(m_dice, all, 10);
        }
        // The two byte texts of the record keep their characters up to 127 and 255 of them.
        variable.RecordingBlock = RandomText(m_dice, all, 127);
        variable.AuxText = RandomText(m_dice, all, 255);
        variable.CarriedFlag1 = std::uint8_t(m_dice.Below(256));
        variable.CarriedInt = m_dice.Between(-1000, 1000);
        variable.CarriedByte = std::uint8_t(m_dice.Below(256));
        variable.PageBreak = m_dice.Chance(20);
        variable.Beep = m_dice.Chance(20);
        variable.ShowName = m_dice.Chance(50);
        variable.MinColumnRecords = m_dice.Below(50);
        variable.TableInt2 = m_dice.Between(-5, 5);
        variable.TableFlag3 = std::uint8_t(m_dice.Below(256));
        // The middle flag is always 0, and the last one is drawn from 0 to 2.
        variable.ExtraFlags = {std::uint8_t(m_dice.Below(256)), 0, std::uint8_t(m_dice.Below(3))};
        // One of the 14 statistic labels is set; the others keep whatever they held.
        variable.StatLabels[std::size_t(m_dice.Below(14))] = AnyText(m_dice, all, 20);
        for (int n = m_dice.Below(3); n > 0; --n)
            variable.CarriedList()->Add(m_dice.Between(-9, 99));
        for (int n = m_dice.Below(3); n > 0; --n) {
            variable.TableTriplesA()->Add(m_dice.Below(9));
            variable.TableTriplesB()->Add(m_dice.Below(9));
            variable.TableTriplesC()->Add(m_dice.Below(9));
        }
        // A variable read from a file gets an entry size when it has none: give every one a
        // size, so that what the first save wrote is what the reopened study holds.
        variable.RecordingField = m_dice.Between(1, 40);
        for (int n = m_dice.Chance(20) ? m_dice.Between(1, 3) : 0; n > 0; --n) {
            const char *const texts[] = {"2*C3+N7", "C1", "S2-I4/3", "C12+C13", "1,5*C2", "x"};
            // A number that does not convert leaves the record with part of its parsed form.
            const QString text = m_dice.Chance(20) ? QStringLiteral("1,2,3")
                                                   : QString::fromUtf8(texts[m_dice.Below(6)]);
            try {
                variable.AddFormula(AnyText(m_dice, all, 40), text,
                                    std::uint8_t(m_dice.Below(256)));
            } catch (const vexaldrin::EConvertError &) {
                // The record stays with its text; only its parsed form is incomplete.
            }
        }

        const int kind = variable.GetKind();
        switch (kind) {
        case VarKind::NumMet:
        case VarKind::NumOrd:
            if (m_dice.Chance(30))
                variable.SetDecimals(m_dice.Below(4));
            if (m_dice.Chance(20))
                variable.SetValuesText(
                    QStringLiteral("%1_%2").arg(m_dice.Below(5)).arg(m_dice.Between(5, 99)));
            break;
        case VarKind::ExpAri: {
            variable.SetDecimals(m_dice.Below(4));
            // The expression reads a numeric variable when the study has one, as in "V3AB*2+1";
            // otherwise it falls back to the constant expression "1+2".
            const int numeric = NumericVariable();
            if (numeric >= 0) {
                variable.SetDefaultValue(NameOf(numeric) + QStringLiteral("*2+1"));
            } else {
                variable.SetDefaultValue(QStringLiteral("1+2"));
            }
            break;
        }
        default:
            if (m_dice.Chance(20))
                variable.SetDefaultValue(AnyText(m_dice, all, 10));
            break;
        }

        // Remapped special answers.
        if (m_dice.Chance(20)) {
            // Each kind gets special-answer codes of its own type: numbers for categories, signed
            // decimals for numeric kinds, text, a date or a time.
            switch (kind) {
            case VarKind::CatNom:
            case VarKind::Multiple:
            case VarKind::Virtual:
                variable.SetNsCode(QStringLiteral("98"));
                variable.SetNcCode(QStringLiteral("99"));
                break;
            case VarKind::NumMet:
            case VarKind::NumOrd:
            case VarKind::ExpAri:
                variable.SetFilteredCode(QStringLiteral("-1"));
                variable.SetBlankCode(QStringLiteral("0,5"));
                break;
            case VarKind::Alfanumerica:
                variable.SetNsCode(QStringLiteral("NS"));
                variable.SetBlankCode(AnyText(m_dice, CellCharacters(), 5));
                break;
            case VarKind::Fecha: variable.SetNsCode(QStringLiteral("01/01/1900")); break;
            case VarKind::Hora: variable.SetNcCode(QStringLiteral("23:59:59")); break;
            default: break;
            }
        }
        // Enter values and the carried text belong only to stored variables, found by
        // dynamic_cast.
        if (auto *stored = dynamic_cast<TVariableFisica *>(&variable)) {
            if (m_dice.Chance(20) && kind == VarKind::CatNom)
                stored->SetEnterValue(QStringLiteral("3"));
            if (m_dice.Chance(20) && kind == VarKind::Alfanumerica)
                stored->SetEnterValue(AnyText(m_dice, CellCharacters(), 8));
            stored->CarriedText = AnyText(m_dice, all, 10);
        }
    }

    // A variable with numbers that an arithmetic expression can read; -1 when none.
    int NumericVariable()
    {
        std::vector<int> found;
        for (int v = 0; v < m_study.VariableCount(); ++v) {
            const int kind = m_study.VariableAt(v)->GetKind();
            if (kind == VarKind::NumMet || kind == VarKind::NumOrd || kind == VarKind::CatNom)
                found.push_back(v);
        }
        // -1 when no integer, real or categorical variable exists; otherwise one of them, picked
        // at random.
        return found.empty() ? -1 : m_dice.Pick(found);
    }

    QString CodeValues(int kind)
    {
        switch (kind) {
        case VarKind::CatNom:
        case VarKind::Multiple: {
            const int low = m_dice.Between(0, 20);
            switch (m_dice.Below(3)) {
            case 0: return QString::number(low);
            // For low 7, case 1 gives a range such as "7_12" and the default case gives a list
            // such as "7;10".
            case 1: return QStringLiteral("%1_%2").arg(low).arg(low + m_dice.Between(0, 9));
            default: return QStringLiteral("%1;%2").arg(low).arg(low + m_dice.Between(1, 9));
            }
        }
        case VarKind::NumMet:
        case VarKind::NumOrd:
        case VarKind::Orden:
        case VarKind::Aleatoria:
        case VarKind::ExpAri:
            switch (m_dice.Below(4)) {
            case 0: return Number(m_dice, true, false);
            // Open-ended ranges, with one bound missing on either side, as in "_12" and "12_".
            case 1: return QStringLiteral("_") + Number(m_dice, true, false);
            case 2: return Number(m_dice, true, false) + QStringLiteral("_");
            default:
                return QStringLiteral("%1_%2").arg(m_dice.Below(10)).arg(m_dice.Between(10, 99));
            }
        case VarKind::Alfanumerica: {
            // The alphabet includes ñ, so non-ASCII characters also travel through the value lists
            // of text codes.
            QString low = RandomText(m_dice, QStringLiteral("abcdefghijklmn\u00f1opq"), 4);
            if (low.isEmpty())
                low = QStringLiteral("a");
            // Either a single quoted value such as "abc", or a range from that value up to "z".
            return m_dice.Chance(50) ? QLatin1Char('"') + low + QLatin1Char('"')
                                     : QLatin1Char('"') + low + QStringLiteral("\"_\"z\"");
        }
        case VarKind::Fecha:
        case VarKind::FecGrab:
            return m_dice.Chance(50) ? DateText(m_dice)
                                     : DateText(m_dice) + QStringLiteral("_") + DateText(m_dice);
        case VarKind::Hora:
        case VarKind::HorGrab: return TimeText(m_dice) + QStringLiteral("_23:59:59");
        case VarKind::FechaHora: return DateText(m_dice) + QLatin1Char(';') + TimeText(m_dice);
        // The codes of a virtual variable are conditions over the study.
        case VarKind::Virtual: return Condition();
        default: return QString();
        }
    }

    void AddCodes(int v)
    {
        TVariable &variable = *m_study.VariableAt(v);
        if (!variable.HasCodeList())
            return;
        const int kind = variable.GetKind();
        for (int n = m_dice.Below(5); n > 0; --n) {
            const QString values = CodeValues(kind);
            // Kinds that have no value form give an empty text, which ends the loop.
            if (values.isEmpty())
                break;
            // A refused value list (a reversed date range, say) adds nothing.
            variable.AddCode(CodeLabel(m_dice), values);
        }
        TCodigoList &codes = *variable.Codes();
        // 30% of code lists get one group, with one random code put in it.
        if (codes.Count() > 0 && m_dice.Chance(30)) {
            const int group =
                codes.AddGroup(AnyText(m_dice, EveryCharacter(), 12), m_dice.Between(-3, 30));
            codes.SetCodeGroup(m_dice.Below(codes.Count()), group);
            // The first code's label flag is cleared, so the file stores that code without it.
            codes.GetItem(0)->SetLabelFlag(false);
        }
    }

    void AddRanges(int v)
    {
        TVariable &variable = *m_study.VariableAt(v);
        for (int n = m_dice.Below(3); n > 0; --n) {
            const QString bounds = m_dice.Pick(std::vector<QString>{
                QStringLiteral("1_5"), QStringLiteral("_0"), QStringLiteral("10_"),
                QStringLiteral("2,5_7,25"), QStringLiteral("-3_3"), QStringLiteral("4")});
            // Bounds are picked from fixed texts that cover closed, open-ended, decimal, negative
            // and single-value forms.
            variable.AddRange(AnyText(m_dice, EveryCharacter(), 12), bounds);
        }
    }

    // A condition over the study's variables, as a user types it.
    QString Condition()
    {
        // The variable is drawn from the whole study, so a condition can name the variable that
        // owns it.
        const int v = m_dice.Below(m_study.VariableCount());
        const QString name = NameOf(v);
        QString condition;
        // The kind is taken modulo 128 before the condition's form is chosen.
        switch (m_study.VariableAt(v)->GetValueKind() % 128) {
        case VarKind::Alfanumerica:
            condition = name + QStringLiteral(" = \"") +
                        RandomText(m_dice, QuotedCharacters(), 12) + QLatin1Char('"');
            break;
        case VarKind::Multiple: condition = name + QStringLiteral(" = 2"); break;
        case VarKind::Booleana: condition = name + QStringLiteral(" = 1"); break;
        case VarKind::Fecha:
        case VarKind::Hora:
        case VarKind::FechaHora: condition = name + QStringLiteral(" = &"); break;
        default:
            condition =
                name +
                m_dice.Pick(std::vector<QString>{QStringLiteral(" > "), QStringLiteral(" <= "),
                                                 QStringLiteral(" <> "), QStringLiteral(" = ")}) +
                Number(m_dice, true, false);
            break;
        }
        if (m_dice.Chance(25))
            condition = QStringLiteral("NO (") + condition + QStringLiteral(") O ") + name +
                        QStringLiteral(" = +");
        return condition;
    }

    // A condition that compiles nowhere: it names no variable of the study.
    QString BrokenCondition()
    {
        // Since BrokenName matches no variable, the condition never compiles, and it is passed
        // with the compile flag off.
        return BrokenName + QStringLiteral(" > ") + Number(m_dice, true, false);
    }

    QString RuleTarget()
    {
        // Two of five draws give a variable name, and the others give an empty target, "?" or "$".
        switch (m_dice.Below(5)) {
        case 0: return QString();
        case 1: return QStringLiteral("?");
        case 2: return QStringLiteral("$");
        default: return NameOf(m_dice.Below(m_study.VariableCount()));
        }
    }

    void AddRules(int v)
    {
        // Only stored variables receive jumps, filters and controls.
        if (!m_study.GetVariable(v)->Stored())
            return;
        const QString all = EveryCharacter();
        for (int n = m_dice.Below(3); n > 0; --n) {
            // 15% of the rules take the broken condition with the flag false; BrokenRules later
            // counts these.
            if (m_dice.Chance(15)) {
                m_study.AddJump(v, RuleTarget(), false, AnyText(m_dice, all), BrokenCondition());
            } else {
                m_study.AddJump(v, RuleTarget(), true, AnyText(m_dice, all), Condition());
            }
        }
        for (int n = m_dice.Below(3); n > 0; --n) {
            if (m_dice.Chance(15)) {
                m_study.AddFilter(v, RuleTarget(), false, AnyText(m_dice, all), BrokenCondition());
            } else {
                m_study.AddFilter(v, RuleTarget(), true, AnyText(m_dice, all), Condition());
            }
        }
        for (int n = m_dice.Below(3); n > 0; --n) {
            if (m_dice.Chance(15)) {
                m_study.AddControl(v, BrokenCondition(), AnyText(m_dice, all), m_dice.Chance(50),
                                   false);
            } else {
                m_study.AddControl(v, Condition(), AnyText(m_dice, all), m_dice.Chance(50), true);
            }
        }
    }

    void AddBases()
    {
        for (int n = m_dice.Below(4); n > 0; --n)
            m_study.SetBase(CodeLabel(m_dice), Condition(), true);
        // Stored without compiling, a base has no code either before or after the file; read
        // back, it is kept as read, as a rule stored so is.
        if (m_dice.Chance(20))
            m_study.SetBase(QStringLiteral("ROTA"), BrokenCondition(), false);
        // Extra bases are built apart with TBase and SetText, then handed over to the study's
        // list.
        for (int n = m_dice.Below(3); n > 0; --n) {
            auto base = std::make_unique<TBase>(CodeLabel(m_dice));
            base->SetText(Condition());
            m_study.ExtraBases().Add(std::move(base));
        }
    }

    void AddGroups()
    {
        for (int n = m_dice.Below(4); n > 0; --n) {
            // The G<n> prefix, with n counting down, keeps the group names apart from one another.
            const QString name =
                QStringLiteral("G%1 ").arg(n) + AnyText(m_dice, EveryCharacter(), 20);
            m_study.Groups().AddGroup(name, AnyText(m_dice, EveryCharacter(), 40));
        }
        // Half the variables get a group index drawn from -1 up to the last group.
        for (int v = 0; v < m_study.VariableCount(); ++v)
            if (m_dice.Chance(50))
                m_study.Groups().SetVariableGroup(v, m_dice.Between(-1, m_study.GroupCount() - 1));
    }

    void SetProperties()
    {
        TPropietats &properties = m_study.Properties();
        const QString all = EveryCharacter();
        if (m_dice.Chance(40)) {
            for (int n = m_dice.Between(0, 4); n > 0; --n)
                properties.RecordListA.Add(m_dice.Below(30));
            for (int n = m_dice.Between(0, 4); n > 0; --n)
                properties.RecordListB.Add(m_dice.Below(30));
            properties.RecordListText = AnyText(m_dice, all, 12);
        }
        properties.TextMedia = AnyText(m_dice, all, 12);
        properties.TextRat = AnyText(m_dice, all, 12);
        properties.CapTex = AnyText(m_dice, all, 30);
        properties.PeuTex = AnyText(m_dice, all, 30);
        properties.FontNom = AnyText(m_dice, all, 12);
        properties.IntGra = AnyText(m_dice, CellCharacters(), 6);
        properties.GuardarAuto = m_dice.Chance(50);
        properties.GuardarMin = m_dice.Between(1, 60);
        // A colour value within 24 bits.
        properties.ColorSer5 = m_dice.Between(0, 0xFFFFFF);
        // A margin from 0 to 5.00 in steps of 0.01.
        properties.MarSup = float(m_dice.Between(0, 500)) / 100;
        if (m_dice.Chance(20))
            properties.Logo = vexaldrin::ToCp1252(RandomText(m_dice, all, 64));
        if (m_dice.Chance(40)) {
            properties.WeightVariable = m_dice.Below(m_study.VariableCount());
            properties.Weighted = true;
        }
    }

    // What a user does to a study between saves: variables moved, renamed and deleted (the
    // study keeps its expressions in step), records deleted.
    void Rearrange()
    {
        // The source and the destination may be the same index.
        if (m_dice.Chance(40))
            m_study.MoveVariable(m_dice.Below(m_study.VariableCount()),
                                 m_dice.Below(m_study.VariableCount()), true);
        if (m_dice.Chance(30)) {
            const int v = m_dice.Below(m_study.VariableCount());
            // The new name carries the index, as in "NUEVO5".
            m_study.RenameVariable(v, QStringLiteral("NUEVO%1").arg(v));
        }
        // Deletion happens only when more than one variable exists, so Condition and RuleTarget
        // never draw from an empty study.
        if (m_dice.Chance(20) && m_study.VariableCount() > 1) {
            const int v = m_dice.Below(m_study.VariableCount());
            const TVarCell *cell = m_study.GetVariable(v).get();
            // Typed texts of the column are dropped before DeleteVariable, while the cell pointer
            // is still the one being compared.
            std::erase_if(m_typedTexts,
                          [cell](const auto &typed) { return std::get<1>(typed) == cell; });
            m_study.DeleteVariable(v);
            // After the delete, every expression is compiled again against the changed list of
            // variables.
            m_study.RecompileExpressions(QString(), false);
        }
        if (m_dice.Chance(30) && m_study.RecordCount() > 0) {
            const int record = m_dice.Below(m_study.RecordCount());
            // Entries for the deleted record are dropped and later ones move down: deleting record
            // 3 drops the entries at 3 and moves an entry at 5 to 4.
            m_study.DeleteRecord(record);
            std::erase_if(m_typedTexts,
                          [record](const auto &typed) { return std::get<0>(typed) == record; });
            for (auto &typed : m_typedTexts)
                if (std::get<0>(typed) > record)
                    --std::get<0>(typed);
        }
    }

    TEstudi &m_study;
    Dice &m_dice;
    bool m_wideColumns;
    // Pairs of record index and column cell with the text first typed there, kept in step by
    // Rearrange.
    std::vector<std::tuple<int, const TVarCell *, QString>> m_typedTexts;
};

// Each test gets a temporary directory for its files, a recorder of message boxes and the fixed
// clock, all live for the whole test.
class RoundTrip : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    vexaldrin::test::MessageBoxRecorder boxes;
    ScopedClock clock;
};

class RandomRoundTrip : public RoundTrip, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(RandomRoundTrip, StudiesSavedReopenedAndSavedAgainGiveTheSameBytesAndCells)
{
    for (int study = 0; study < StudiesPerSlice; ++study) {
        // The study's seed comes from the slice parameter and its position within the slice.
        const std::uint32_t seed = FirstSeed + std::uint32_t(GetParam() * StudiesPerSlice + study);
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Dice dice(seed);
        TEstudi original;
        // One study of each slice is long enough for its compact columns to turn raw.
        RandomStudy random(original, dice, study == 3);
        {
            // Build runs while original is the current study, and the scope ends before saving.
            const TCurrentStudyScope current(&original);
            random.Build();
        }
        // An assertion inside the builder only leaves the helper, so fatal failures are checked
        // here before any file is written.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());

        const QString first = Path(QStringLiteral("uno_%1.kvt").arg(seed));
        const QString second = Path(QStringLiteral("dos_%1.kvt").arg(seed));
        // The true argument saves the data as well; the bare save further on passes false.
        ASSERT_TRUE(original.SaveToFile(first, true));
        TEstudi reopened;
        ASSERT_TRUE(reopened.LoadFromFile(first, true, false));
        ASSERT_TRUE(reopened.SaveToFile(second, true));
        const QByteArray firstBytes = ReadAll(first);
        const QByteArray secondBytes = ReadAll(second);
        ASSERT_FALSE(firstBytes.isEmpty());
        // On a byte difference the directory is kept for inspection, and the cells are not
        // compared; the loop moves on to the next seed.
        if (firstBytes != secondBytes) {
            ADD_FAILURE() << Difference(firstBytes, secondBytes) << "; kept as "
                          << first.toStdString() << VariableDifferences(original, reopened);
            dir.setAutoRemove(false);
            continue;
        }

        ASSERT_EQ(reopened.VariableCount(), original.VariableCount());
        ASSERT_EQ(reopened.RecordCount(), original.RecordCount());
        for (int v = 0; v < original.VariableCount(); ++v) {
            ASSERT_EQ(reopened.GetVariableName(v), original.GetVariableName(v));
            ASSERT_EQ(reopened.VariableAt(v)->GetKind(), original.VariableAt(v)->GetKind());
            // Both the shown text and the raw text must match for every record of every variable.
            for (int record = 0; record < original.RecordCount(); ++record) {
                ASSERT_EQ(reopened.GetCellText(record, v), original.GetCellText(record, v))
                    << original.GetVariableName(v).toStdString() << " record " << record;
                ASSERT_EQ(reopened.GetCellRawText(record, v), original.GetCellRawText(record, v))
                    << original.GetVariableName(v).toStdString() << " record " << record;
            }
        }
        // Each typed text finds its variable in the original by cell pointer, since moves change
        // indexes, and is checked at that index in the reopened study.
        for (const auto &[record, cell, typed] : random.TypedTexts()) {
            int v = 0;
            while (v < original.VariableCount() && original.GetVariable(v).get() != cell)
                ++v;
            ASSERT_EQ(reopened.GetCellText(record, v), typed) << "record " << record;
        }
        // Only the conditions stored without compiling are kept unrun; every other rule, base
        // and condition code compiles again on opening.
        EXPECT_EQ(reopened.UnrunnableExpressionLines().size(), BrokenRules(original))
            << reopened.UnrunnableExpressionLines().join(QLatin1Char('\n')).toStdString();

        // Without data the definitions travel alike. The head still gives the record count of
        // the study saved, which the reader never takes: only that field may differ.
        const QString bare = Path(QStringLiteral("def_%1.kvt").arg(seed));
        ASSERT_TRUE(reopened.SaveToFile(bare, false));
        TEstudi definitions;
        ASSERT_TRUE(definitions.LoadFromFile(bare, true, false));
        // A file saved without data reopens with no records.
        EXPECT_EQ(definitions.RecordCount(), 0);
        ASSERT_TRUE(definitions.SaveToFile(Path(QStringLiteral("def2.kvt")), false));
        // With the count field zeroed in both files, any remaining difference is reported as a
        // byte position.
        EXPECT_EQ(Difference(WithoutRecordCount(ReadAll(bare)),
                             WithoutRecordCount(ReadAll(Path(QStringLiteral("def2.kvt"))))),
                  "");
        // No message box may appear while any study is built, saved or reopened.
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// Four instances with parameters 0 to 3, which run as separate test cases.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomRoundTrip, ::testing::Range(0, Slices));

TEST_F(RoundTrip, ConditionsNamingASynonymCompileAgainstItsTargetWhenReopened)
{
    // The first variable is a text: a synonym whose target is not yet known on reading must not
    // be compiled as if it were that variable.
    TEstudi original;
    {
        const TCurrentStudyScope current(&original);
        // The text variable comes first, so the reader meets variable 0 before the synonym's
        // target is known.
        original.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
        original.AddVariable(QStringLiteral("CAT"), VarKind::CatNom);
        original.AddVariable(QStringLiteral("S"), VarKind::Sinonimo);
        original.AddVariable(QStringLiteral("ORD"), VarKind::NumOrd);
        original.AddVariable(QStringLiteral("GRUPO"), VarKind::Virtual);
        auto *synonym = dynamic_cast<TVariableSinonimo *>(original.VariableAt(2));
        ASSERT_NE(synonym, nullptr);
        // S names ORD, so S > 2 must compile as a condition on ORD.
        synonym->SetTarget(original.GetVariable(3));
        // A control and a jump on CAT, a code of GRUPO and a base all read the synonym S.
        ASSERT_TRUE(
            original.AddControl(1, QStringLiteral("S = 440"), QStringLiteral("m"), false, true));
        ASSERT_TRUE(original.AddJump(1, QStringLiteral("ORD"), true, QStringLiteral("j"),
                                     QStringLiteral("S > 2")));
        ASSERT_TRUE(
            original.VariableAt(4)->AddCode(QStringLiteral("Alto"), QStringLiteral("S > 2")));
        ASSERT_TRUE(original.SetBase(QStringLiteral("ALTOS"), QStringLiteral("S > 2"), true));
        // ORD holds 5 in record 0 and 1 in record 1.
        original.SetCellText(0, 3, QStringLiteral("5"));
        original.SetCellText(1, 3, QStringLiteral("1"));
    }
    // Every variable gets its entry size, so the first save matches what the reopened study holds.
    SizeEntryFields(original);
    const QString path = Path(QStringLiteral("sinonimo.kvt"));
    ASSERT_TRUE(original.SaveToFile(path, true));

    TEstudi reopened;
    ASSERT_TRUE(reopened.LoadFromFile(path, true, false));
    // Everything compiles on reading, including the conditions that go through the synonym.
    EXPECT_EQ(reopened.UnrunnableExpressionLines(), QStringList());
    // The compiled bytes match the ones made before saving, which shows that S resolved to ORD and
    // not to NOMBRE.
    EXPECT_EQ(reopened.GetControl(1, 0)->Bytes(), original.GetControl(1, 0)->Bytes());
    EXPECT_EQ(reopened.GetJump(1, 0)->Bytes(), original.GetJump(1, 0)->Bytes());
    EXPECT_EQ(reopened.Bases().GetItem(0)->Bytes(), original.Bases().GetItem(0)->Bytes());
    EXPECT_EQ(reopened.VariableAt(4)->GetCode(0)->Bytes(),
              original.VariableAt(4)->GetCode(0)->Bytes());
    ASSERT_TRUE(reopened.SaveToFile(Path(QStringLiteral("otra.kvt")), true));
    EXPECT_EQ(Difference(ReadAll(path), ReadAll(Path(QStringLiteral("otra.kvt")))), "");
    // In record 0 ORD is 5, so S > 2 holds and GRUPO shows "1", the first code; record 1 only has
    // to match the original.
    EXPECT_EQ(reopened.GetCellText(0, 4), QStringLiteral("1"));
    EXPECT_EQ(reopened.GetCellText(1, 4), original.GetCellText(1, 4));
}

TEST_F(RoundTrip, FormulasAfterOneWhoseNumberDoesNotConvertAreKeptWhenReopened)
{
    TEstudi original;
    original.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    TVariable &variable = *original.VariableAt(0);
    variable.AddFormula(QStringLiteral("Uno"), QStringLiteral("C1"), 1);
    // The second formula's number does not convert, yet its record is still added with name, text
    // and flag.
    EXPECT_THROW(variable.AddFormula(QStringLiteral("Dos"), QStringLiteral("1,2,3"), 2),
                 vexaldrin::EConvertError);
    variable.AddFormula(QStringLiteral("Tres"), QStringLiteral("2*C3+N7"), 3);
    SizeEntryFields(original);
    const QString path = Path(QStringLiteral("formulas.kvt"));
    ASSERT_TRUE(original.SaveToFile(path, true));

    TEstudi reopened;
    ASSERT_TRUE(reopened.LoadFromFile(path, true, false));
    const TVariable &read = *reopened.VariableAt(0);
    // All three formulas come back, the failed one included.
    ASSERT_EQ(read.FormulaCount(), 3);
    EXPECT_EQ(read.GetFormulaName(1), QStringLiteral("Dos"));
    EXPECT_EQ(read.GetFormulaText(1), QStringLiteral("1,2,3"));
    EXPECT_EQ(read.GetFormulaFlag(1), 2);
    EXPECT_EQ(read.GetFormulaName(2), QStringLiteral("Tres"));
    EXPECT_EQ(read.GetFormulaFlag(2), 3);
    // The third formula keeps its parsed operands, even though it follows the formula whose number
    // did not convert.
    EXPECT_EQ(read.GetFormula(2)->OperandKinds, (std::vector<int>{0, 1, 3}));
    ASSERT_TRUE(reopened.SaveToFile(Path(QStringLiteral("otra.kvt")), true));
    EXPECT_EQ(Difference(ReadAll(path), ReadAll(Path(QStringLiteral("otra.kvt")))), "");
}

TEST_F(RoundTrip, ExtraBasesFollowMovesRenamesAndDeletesOfTheirVariables)
{
    TEstudi study;
    const TCurrentStudyScope current(&study);
    study.AddVariable(QStringLiteral("A"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("B"), VarKind::NumMet);
    study.AddVariable(QStringLiteral("C"), VarKind::NumMet);
    // Each base is named by its own condition text.
    for (const char *condition : {"B > 1", "C > 2"}) {
        auto base = std::make_unique<TBase>(QString::fromUtf8(condition));
        ASSERT_TRUE(base->SetText(QString::fromUtf8(condition)));
        ASSERT_TRUE(study.ExtraBases().Add(std::move(base)));
    }
    // The code each base would have if it were written now.
    const auto expectedCode = [](const QString &text) {
        TBase fresh(QStringLiteral("x"));
        EXPECT_TRUE(fresh.SetText(text));
        return fresh.Bytes();
    };

    // Moving B to the front makes the order B, A, C, and the first base's code must follow B to
    // its new index.
    study.MoveVariable(1, 0, true);
    EXPECT_EQ(study.ExtraBases().GetItem(0)->Bytes(), expectedCode(QStringLiteral("B > 1")));
    // Variable 0 is now B, so renaming it rewrites the base text to "NUEVA > 1".
    ASSERT_TRUE(study.RenameVariable(0, QStringLiteral("NUEVA")));
    EXPECT_EQ(study.ExtraBases().GetItem(0)->GetText(), QStringLiteral("NUEVA > 1"));
    EXPECT_EQ(study.ExtraBases().GetItem(0)->Bytes(), expectedCode(QStringLiteral("NUEVA > 1")));
    // A base whose variable is gone keeps its text but no code that would read another one.
    study.DeleteVariable(2);
    EXPECT_EQ(study.ExtraBases().GetItem(1)->GetText(), QStringLiteral("C > 2"));
    EXPECT_TRUE(study.ExtraBases().GetItem(1)->Bytes().isEmpty());
    EXPECT_EQ(study.ExtraBases().GetItem(0)->Bytes(), expectedCode(QStringLiteral("NUEVA > 1")));

    SizeEntryFields(study);
    const QString path = Path(QStringLiteral("extra.kvt"));
    ASSERT_TRUE(study.SaveToFile(path, true));
    TEstudi reopened;
    ASSERT_TRUE(reopened.LoadFromFile(path, true, false));
    ASSERT_EQ(reopened.ExtraBases().Count(), 2);
    EXPECT_EQ(reopened.ExtraBases().GetItem(0)->GetText(), QStringLiteral("NUEVA > 1"));
    // The base that still names an existing variable is not marked unrunnable after reopening.
    EXPECT_FALSE(reopened.ExtraBases().GetItem(0)->IsUnrunnable());
    EXPECT_EQ(reopened.ExtraBases().GetItem(1)->GetText(), QStringLiteral("C > 2"));
    ASSERT_TRUE(reopened.SaveToFile(Path(QStringLiteral("otra.kvt")), true));
    // The deleted variable's base, with its text and no code, must also travel unchanged through a
    // second save.
    EXPECT_EQ(Difference(ReadAll(path), ReadAll(Path(QStringLiteral("otra.kvt")))), "");
}
