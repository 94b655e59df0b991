#include "expr/Evaluador.h"

#include "model/Misc.h"
#include "model/Tipo.h"
#include "platform/Conversions.h"

#include <cmath>

bool TEvaluador::MatchChar(const QString &text, int &pos, QChar ch)
{
    if (pos < 1 || pos > text.size() || text.at(pos - 1) != ch)
        return false;
    ++pos;
    return true;
}

bool TEvaluador::ScanDigit(const QString &text, int &pos, int &digit)
{
    digit = 0;
    if (pos < 1 || pos > text.size() || !TTipo::IsDigit(text.at(pos - 1)))
        return false;
    digit = text.at(pos - 1).unicode() - '0';
    ++pos;
    return true;
}

bool TEvaluador::ScanNatural(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    int digit = 0;
    double accumulated = 0;
    if (!ScanDigit(text, p, digit))
        return false;
    do {
        accumulated = accumulated * 10 + digit;
    } while (ScanDigit(text, p, digit));
    if (!std::isfinite(accumulated))
        return false;
    value = accumulated;
    pos = p;
    return true;
}

bool TEvaluador::ScanInteger(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double natural = 0;
    if (!ScanNatural(text, p, natural))
        return false;
    value = negative ? -natural : natural;
    pos = p;
    return true;
}

bool TEvaluador::ScanReal(const QString &text, int &pos, double &value)
{
    value = 0;
    int p = pos;
    const bool negative = MatchChar(text, p, QLatin1Char('-'));
    double integerPart = 0;
    if (!ScanInteger(text, p, integerPart))
        return false;
    double result = integerPart;
    const QString separator = TMisc::GetDecimalSeparator();
    if (!separator.isEmpty() && QStringView(text).mid(p - 1).startsWith(separator)) {
        const int first = p + static_cast<int>(separator.size());
        int q = first;
        int digit = 0;
        while (ScanDigit(text, q, digit)) {
        }
        if (q == first)
            return false;
        // The decimal value is read as one text, as the locale writes it, so that it rounds
        // exactly as any other real typed by the user. That needs the integer part in plain
        // digits: a longer one cannot carry decimals.
        const QString integerText = vexaldrin::FloatToStr(std::fabs(integerPart));
        for (QChar c : integerText) {
            if (!TTipo::IsDigit(c))
                return false;
        }
        double unsignedValue = 0;
        if (!vexaldrin::TryStrToFloat(integerText + separator + text.mid(first - 1, q - first),
                                      unsignedValue))
            return false;
        result = std::signbit(integerPart) ? -unsignedValue : unsignedValue;
        p = q;
    }
    value = negative ? -result : result;
    pos = p;
    return true;
}
