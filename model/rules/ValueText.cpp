// Value texts: finding the codes that hold a value, collecting their labels, normal forms of typed
// lists, and value syntax by value type.

#include "model/rules/ValueText.h"

#include "expr/Evaluador.h"
#include "model/rules/Codigo.h"
#include "model/support/Lists.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"
#include "platform/LanguageDictionary.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Longest label text collected before further labels are left out.
constexpr int MaxCollectedLabels = 128;
// Integers read from a typed multiple-response value.
constexpr int MaxListItems = 1025;
// The value the entry forms use for "no code"; it never belongs in a list of codes.
constexpr double NoCodeValue = -32768;

// Only the remainder by 128 of the value kind is compared with the VarKind constants, so two kinds
// that differ by a multiple of 128 count as the same value type.
int ValueTypeOf(const TVariable &variable)
{
    return variable.GetValueKind() % 128;
}

// The empty text and the three signs "+", "&" and "-" are entry markers rather than values, so the
// lookups below answer -1 for them before reading the text as a number, date or time.
bool IsSpecialSign(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("&") ||
           text == QLatin1String("-");
}

// The codes of a lookup that exist: a virtual variable's list answers value - 1 whatever
// number of codes it has.
std::vector<int> ExistingCodes(const TVariable &variable, const TIntegerList &found)
{
    // Keeps the lookup's order and drops any index outside 0..CodeCount()-1; for example found {0,
    // 4, 9} on a variable with 5 codes gives {0, 4}.
    std::vector<int> codes;
    for (const std::int32_t index : found) {
        if (index >= 0 && index < variable.CodeCount())
            codes.push_back(index);
    }
    return codes;
}

std::vector<int> CodesHoldingNumber(const TVariable &variable, double value)
{
    // A variable without a code list has no code holding any value, so the answer is an empty list
    // and FindByValue is never reached.
    if (!variable.Codes())
        return {};
    return ExistingCodes(variable, *variable.Codes()->FindByValue(value));
}

int NthCode(const std::vector<int> &codes, int n)
{
    // n counts from 0 among the existing codes; a negative n or one past the end gives -1, which
    // callers such as CollectValueLabels use to stop asking.
    return n >= 0 && n < int(codes.size()) ? codes[std::size_t(n)] : -1;
}

QString WithoutLeadingBlanks(const QString &text)
{
    QString trimmed = text;
    TrimLeftInPlace(trimmed);
    return trimmed;
}

bool ReadsWhole(const QString &text, int pos)
{
    // The scanners take 1-based positions and leave pos on the first character not read, so the
    // whole text was read exactly when pos is one past its length: "12" ends with pos 3.
    return pos == int(text.size()) + 1;
}

// Digits of the integer part without leading zeros (at least one) and of the decimals without
// trailing zeros, of a text that reads whole as one real.
void TypedDigits(const QString &text, int &integerDigits, int &decimalDigits)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('-'))
        ++i;
    // Leading zeros are skipped only while a digit follows, so "-007,50" starts its integer part
    // at the 7 and "0,5" keeps its single 0.
    while (i + 1 < text.size() && text.at(i) == QLatin1Char('0') && TMisc::IsDigit(text.at(i + 1)))
        ++i;
    const int integerStart = i;
    while (i < text.size() && TMisc::IsDigit(text.at(i)))
        ++i;
    // For "-007,50" the integer part is "7", so integerDigits is 1; a text with no integer digits
    // still counts 1.
    integerDigits = std::max(1, i - integerStart);
    decimalDigits = 0;
    if (i >= text.size())
        return;
    // The character at i is the decimal separator, skipped by starting at i + 1; "50" then loses
    // its trailing zero, so "-007,50" has one decimal digit.
    QString decimals = text.mid(i + 1);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    decimalDigits = int(decimals.size());
}

} // namespace

// ---- code lookups -----------------------------------------------------------------------------

int FindCodeForNumberText(const TVariable *variable, int n, const QString &text)
{
    // TextToNumber runs only after the sign check, since "+", "&", "-" and "" are no numbers.
    if (!variable || IsSpecialSign(text))
        return -1;
    const std::vector<int> codes = CodesHoldingNumber(*variable, TextToNumber(text));
    // Traced for a multiple-response variable whose first code holding 3 has index 2: n = 0 gives
    // 2, and asking again with n = 3 gives -1 because 2 < 3.
    if (ValueTypeOf(*variable) == VarKind::Multiple)
        return !codes.empty() && codes.front() >= n ? codes.front() : -1;
    return NthCode(codes, n);
}

int FindCodeForStringText(const TVariable *variable, int n, const QString &text)
{
    if (!variable || IsSpecialSign(text) || !variable->Codes())
        return -1;
    // Text values are matched through the code list's FindByText; without a code list the answer
    // is -1, checked above together with the signs.
    return NthCode(ExistingCodes(*variable, *variable->Codes()->FindByText(text)), n);
}

int FindCodeForDateText(const TVariable *variable, int n, const QString &text)
{
    if (!variable || IsSpecialSign(text))
        return -1;
    return NthCode(CodesHoldingNumber(*variable, TextToDate(text)), n);
}

int FindCodeForTimeText(const TVariable *variable, int n, const QString &text)
{
    if (!variable || IsSpecialSign(text))
        return -1;
    return NthCode(CodesHoldingNumber(*variable, vexaldrin::StrToTime(text)), n);
}

int FindCodeForValueText(const TVariable *variable, int n, const QString &text)
{
    if (!variable)
        return -1;
    // Each value type goes to the lookup that reads its text; computed and virtual values are read
    // as numbers like the categorical and numeric types.
    switch (ValueTypeOf(*variable)) {
    case VarKind::CatNom:
    case VarKind::Multiple:
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::ExpAri:
    case VarKind::Virtual: return FindCodeForNumberText(variable, n, text);
    case VarKind::Alfanumerica: return FindCodeForStringText(variable, n, text);
    case VarKind::Fecha: return FindCodeForDateText(variable, n, text);
    case VarKind::Hora: return FindCodeForTimeText(variable, n, text);
    default: return -1;
    }
}

// ---- code labels ------------------------------------------------------------------------------

TValueLabels CollectValueLabels(const TVariable *variable, const QString &text, bool showRaw,
                                bool showUndefined)
{
    // The three signs are answered first, even without a variable, each with its own translated
    // label and colour.
    if (text == QLatin1String("&"))
        return {vexaldrin::Translate(QStringLiteral("NC")), ValueLabelsNavy, true};
    if (text == QLatin1String("+"))
        return {vexaldrin::Translate(QStringLiteral("NS")), ValueLabelsNavy, true};
    if (text == QLatin1String("-"))
        return {vexaldrin::Translate(QStringLiteral("Filtrado")), ValueLabelsGreen, true};

    // Without a variable or codes there is nothing to look up: showRaw draws the text in the
    // colour in use, otherwise nothing is drawn, the only case where Drawn is false.
    if (!variable || variable->CodeCount() <= 0)
        return showRaw ? TValueLabels{text, -1, true} : TValueLabels{QString(), -1, false};

    const QString separator = TMisc::GetListSeparator();
    const int type = ValueTypeOf(*variable);
    // Only multiple-response and virtual values are lists; each item between list separators is
    // looked up on its own, so a text of two items gives the labels of each in turn.
    const QStringList items = (type == VarKind::Multiple || type == VarKind::Virtual)
                                  ? text.split(separator)
                                  : QStringList{text};
    QString collected;
    const auto append = [&](int code) {
        if (!collected.isEmpty())
            collected += separator;
        collected += variable->GetCodeLabel(code);
    };
    bool full = false;
    for (const QString &item : items) {
        // The length check runs before each item, so labels stop being added once the text passes
        // MaxCollectedLabels characters; the label appended last may take it well past that.
        if (collected.size() > MaxCollectedLabels)
            break;
        if (type == VarKind::Multiple) {
            // A multiple-response item names one code at most, so only n = 0 is asked; other types
            // gather every code holding the value, n = 0, 1, ... until -1.
            const int code = FindCodeForValueText(variable, 0, item);
            if (code != -1)
                append(code);
        } else {
            for (int n = 0;; ++n) {
                if (collected.size() > MaxCollectedLabels) {
                    // full ends the outer loop as well, so later items do not grow a text already
                    // past the limit.
                    full = true;
                    break;
                }
                const int code = FindCodeForValueText(variable, n, item);
                if (code == -1)
                    break;
                append(code);
            }
        }
        // Removing "^" after each item keeps the length checks counting the text as it will be
        // shown.
        collected.remove(QLatin1Char('^'));
        if (full)
            break;
    }

    // The fallbacks come in this order: labels found, then "No definido" with showUndefined, then
    // the raw text with showRaw, then an empty text still marked as drawn.
    if (!collected.isEmpty())
        return {collected, ValueLabelsNavy, true};
    if (showUndefined)
        return {vexaldrin::Translate(QStringLiteral("No definido")), ValueLabelsMaroon, true};
    if (showRaw)
        return {text, -1, true};
    return {QString(), -1, true};
}

QString FormatValueLabels(const TVariable *variable, const QString &text, bool showUndefined,
                          bool showRaw)
{
    // The arguments come in another order than in CollectValueLabels: showUndefined before showRaw
    // here, passed on in the order CollectValueLabels takes them.
    return CollectValueLabels(variable, text, showRaw, showUndefined).Text;
}

int FirstCodeOfNumberText(const QString &text, const TVariable *variable)
{
    // Unlike FindCodeForNumberText, the special signs and the empty text give 0 here, not -1.
    if (IsSpecialSign(text))
        return 0;
    return FindCodeForNumberText(variable, 0, text);
}

QString ListUncodedValues(const QString &text, const TVariable *variable)
{
    if (!variable || IsSpecialSign(text))
        return QString();
    // Leading blanks are dropped so that the whole-text check below fails only for text left after
    // the list; count starts as the most integers read.
    const QString trimmed = WithoutLeadingBlanks(text);
    int pos = 1;
    int count = MaxListItems;
    std::vector<double> values;
    if (!TEvaluador::ScanIntegerList(trimmed, pos, count, values) || !ReadsWhole(trimmed, pos))
        return QString();
    std::vector<double> uncoded;
    // A value already in the result is not looked up again; with neither 4 nor 9 coded, the values
    // 4, 4, 9 give "4;9", in first-seen order.
    for (const double value : values) {
        if (std::find(uncoded.begin(), uncoded.end(), value) == uncoded.end() &&
            CodesHoldingNumber(*variable, value).empty())
            uncoded.push_back(value);
    }
    QStringList texts;
    for (const double value : uncoded)
        texts.append(QString::number(value, 'f', 0));
    return texts.join(QLatin1Char(';'));
}

// ---- normal forms -----------------------------------------------------------------------------

void NormalizeNumberList(QString &text)
{
    int pos = 1;
    int count = MaxListItems;
    std::vector<double> values;
    // Unlike the syntax checks, leading blanks are not dropped and the whole text need not be
    // read: whatever follows the integers read is left out of the result.
    if (!TEvaluador::ScanIntegerList(text, pos, count, values)) {
        text.clear();
        return;
    }
    std::vector<double> kept;
    for (const double value : values) {
        // A later repeat is dropped and the first place kept, so 5, 2, 5, -32768 gives 5 and 2.
        if (value != NoCodeValue && std::find(kept.begin(), kept.end(), value) == kept.end())
            kept.push_back(value);
    }
    QStringList texts;
    for (const double value : kept)
        texts.append(vexaldrin::FloatToStr(value));
    text = texts.join(TMisc::GetListSeparator());
}

void NormalizeTimeText(QString &text)
{
    int pos = 1;
    double time = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    // When no time is read, hour, minute and second stay 0 and the text becomes "00:00:00";
    // milliseconds are never written.
    if (TEvaluador::ScanTime(text, pos, time))
        vexaldrin::DecodeTime(time, hour, minute, second, msec);
    text = QStringLiteral("%1:%2:%3")
               .arg(hour, 2, 10, QLatin1Char('0'))
               .arg(minute, 2, 10, QLatin1Char('0'))
               .arg(second, 2, 10, QLatin1Char('0'));
}

// ---- syntax -----------------------------------------------------------------------------------

bool IsValidIntegerText(const QString &text)
{
    const QString trimmed = WithoutLeadingBlanks(text);
    int pos = 1;
    double value = 0;
    return TEvaluador::ScanInteger(trimmed, pos, value) && ReadsWhole(trimmed, pos);
}

bool IsValidNumberListText(const QString &text)
{
    const QString trimmed = WithoutLeadingBlanks(text);
    int pos = 1;
    int count = MaxListItems;
    std::vector<double> values;
    return TEvaluador::ScanIntegerList(trimmed, pos, count, values) && ReadsWhole(trimmed, pos);
}

bool IsValidRealText(const QString &text, const TVariable *variable)
{
    // A value typed from its decimal separator gets its zero: ",5" in Spanish settings, ".5"
    // where the point is the separator.
    const QString separator = TMisc::GetDecimalSeparator();
    QString completed = text;
    // The decimal separator alone, or "," alone whatever the separator is, is valid without being
    // read as a number.
    if (completed == QLatin1String(",") || completed == separator)
        return true;
    if (completed.startsWith(separator))
        completed.prepend(QLatin1Char('0'));
    else if (completed.size() > 2 && completed.startsWith(QLatin1Char('-') + separator))
        completed.insert(1, QLatin1Char('0'));
    // Blanks are trimmed only after the zero is added, so only a text that starts with the
    // separator itself gets the zero.
    TrimLeftInPlace(completed);
    int pos = 1;
    double value = 0;
    if (!TEvaluador::ScanReal(completed, pos, value) || !ReadsWhole(completed, pos))
        return false;

    // Without a variable there are no limits to check against, and the text is refused even though
    // it reads as a real.
    if (!variable)
        return false;
    // The digits as typed: the general number format would turn small and large values into
    // exponent notation and miscount them.
    int integerDigits = 0;
    int decimalDigits = 0;
    TypedDigits(completed, integerDigits, decimalDigits);
    // For "0,25" on a variable with Length1 2 and 2 decimals: 1 integer digit and 2 decimals, so
    // valid; "0,250" counts the same, while "123,5" has 3 integer digits and fails.
    return integerDigits <= variable->Length1 && decimalDigits <= variable->GetDecimals();
}

bool IsValidDateText(const QString &text)
{
    const QString trimmed = WithoutLeadingBlanks(text);
    int pos = 1;
    double date = 0;
    return TEvaluador::ScanDate(trimmed, pos, date) && ReadsWhole(trimmed, pos);
}

bool IsValidTimeText(const QString &text)
{
    const QString trimmed = WithoutLeadingBlanks(text);
    int pos = 1;
    double time = 0;
    return TEvaluador::ScanTime(trimmed, pos, time) && ReadsWhole(trimmed, pos);
}

bool IsValidValueText(const QString &text, const TVariable *variable)
{
    // Built once on first call: the signs, the empty text, a single blank and the two separators
    // alone.
    static const QStringList alwaysValid = {
        QStringLiteral("+"), QString(),           QStringLiteral(" "), QStringLiteral("&"),
        QStringLiteral("-"), QStringLiteral(","), QStringLiteral("."),
    };
    if (alwaysValid.contains(text))
        return true;
    if (!variable)
        return false;
    switch (ValueTypeOf(*variable)) {
    case VarKind::CatNom: return IsValidIntegerText(text);
    case VarKind::Multiple:
    case VarKind::Virtual: return IsValidNumberListText(text);
    case VarKind::NumMet:
    case VarKind::NumOrd:
    case VarKind::ExpAri: return IsValidRealText(text, variable);
    // Text values take any text, signs included.
    case VarKind::Alfanumerica: return true;
    case VarKind::Fecha: return IsValidDateText(text);
    case VarKind::Hora: return IsValidTimeText(text);
    default: return false;
    }
}
