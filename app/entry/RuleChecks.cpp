// The value checks the entry and verification sessions share: undefined codes and adding them,
// completing dates and times, and the texts of failing controls and jumps.

#include "app/entry/RuleChecks.h"

#include "model/study/CurrentStudy.h"
#include "model/rules/Salto.h"
#include "model/study/StudyDefinitions.h"
#include "model/rules/ValueText.h"
#include "model/kinds/Variable.h"
#include "model/kinds/VariableFisica.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"
#include "model/support/Messages.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/LanguageDictionary.h"

#include <QList>
#include <QStringList>

#include <algorithm>

using vexaldrin::Translate;

bool IsEmptyOrSign(const QString &text)
{
    // Unlike the keypad pass-through texts, "+" counts here as well.
    return text.isEmpty() || text == QLatin1String("&") || text == QLatin1String("-") ||
           text == QLatin1String("+");
}

std::optional<QString> UndefinedCodeValues(const TVariable &variable, const QString &text,
                                           bool specialCodeTexts)
{
    const std::uint8_t valueKind = variable.GetValueKind();
    if (valueKind == VarKind::CatNom) {
        // FirstCodeOfNumberText gives -1 when the text matches no code. The four special-answer
        // codes are then compared as exact texts, not as numbers.
        bool found = FirstCodeOfNumberText(text, &variable) != -1;
        if (!found && specialCodeTexts)
            found = text == variable.GetFilteredCode() || text == variable.GetBlankCode() ||
                    text == variable.GetNsCode() || text == variable.GetNcCode();
        if (found)
            return std::nullopt;
        return text;
    }
    if (valueKind == VarKind::Multiple) {
        // The uncoded items of the list are found by ListUncodedValues. An empty result means
        // every item has a code.
        QString undefined = ListUncodedValues(text, &variable);
        if (undefined.isEmpty())
            return std::nullopt;
        return undefined;
    }
    return std::nullopt;
}

bool IsValidKeyedText(const QString &text, const TVariable *variable)
{
    if (IsValidValueText(text, variable))
        return true;
    // Only a date-and-time variable gets this second chance: any text TryStrToDateTime reads is
    // accepted even when IsValidValueText refuses it.
    if (!variable || variable->GetValueKind() != VarKind::FechaHora)
        return false;
    vexaldrin::TDateTime value = 0;
    return vexaldrin::TryStrToDateTime(text, value);
}

namespace {

// How a part is typed compactly: the expansion and the length a compact form must pass; none when
// the form knows no compact forms.
struct TCompactForm
{
    // Null means the part has no compact form and only gets separators.
    QString (*Expand)(const QString &) = nullptr;
    // A compact form must be strictly longer than this. For example, a date needs more than 4
    // characters.
    qsizetype LongerThan = 0;
    // Set for date and time parts, where only digits count as compact.
    bool DigitsOnly = false;
};

// A date or a time with fewer than two separators: a compact form is expanded, anything else gets
// its next separator and waits.
bool CompletePart(QString &part, QChar separator, const TCompactForm &compact)
{
    // Separators are counted anywhere in the part. With "/" for dates: "12" becomes "12/" and the
    // result is false; "12/05" becomes "12/05/" and the result is false; "12/05/04" is whole as it
    // is; "120504" has no separator and more than 4 characters, so it is expanded.
    const int separators = CountChar(part, separator);
    if (separators >= 2)
        return true;
    if (compact.Expand && part.size() > compact.LongerThan && separators == 0 &&
        (!compact.DigitsOnly || std::all_of(part.cbegin(), part.cend(), TMisc::IsDigit))) {
        part = compact.Expand(part);
        return true;
    }
    part += separator;
    return false;
}

} // namespace

TDateTimeCompletion CompleteKeyedDateTime(QString &text, std::uint8_t valueKind,
                                          TDateTimeKeying keying)
{
    using enum TDateTimeCompletion;
    // "-" is no answer here: it waits for its next part like any other text.
    if (text.isEmpty() || text == QLatin1String("&") || text == QLatin1String("+"))
        return Whole;
    const bool compactForms = keying == TDateTimeKeying::CompactFormsAndTimes;
    // Under DatesOnly every part gets an empty TCompactForm, so nothing is expanded and parts only
    // get their next separator.
    const auto compact = [compactForms](QString (*expand)(const QString &), qsizetype longerThan,
                                        bool digitsOnly) {
        return compactForms ? TCompactForm{expand, longerThan, digitsOnly} : TCompactForm{};
    };
    // Only the first character of the list setting is used, so that setting must not be empty.
    const QChar dateSeparator = TMisc::GetDateSeparator().at(0);
    const QChar timeSeparator = QLatin1Char(':');
    switch (valueKind) {
    case VarKind::Fecha:
        return CompletePart(text, dateSeparator, compact(ExpandCompactDate, 4, false))
                   ? Whole
                   : WaitsForNextPart;
    case VarKind::Hora:
        // Under DatesOnly a time is whole as typed.
        if (!compactForms)
            return Whole;
        return CompletePart(text, timeSeparator, compact(ExpandCompactTime, 2, false))
                   ? Whole
                   : WaitsForNextPart;
    case VarKind::FechaHora: {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return Whole; // blanks are the empty value
        // The text splits at its first blank. For example, "120504 1230" gives the date "120504"
        // and the time "1230".
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        QString date = blank < 0 ? trimmed : trimmed.left(blank);
        QString time = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
        // Here only digits are a compact form: "12:30" is a time, never the day 1/2:/2030.
        if (!CompletePart(date, dateSeparator, compact(ExpandCompactDate, 4, true))) {
            if (!time.isEmpty())
                return Refused;
            // A date that is not whole is given back alone, with its new separator, for example
            // "12" becomes "12/".
            text = date;
            return WaitsForNextPart;
        }
        if (!compactForms)
            return Whole;
        if (time.isEmpty()) {
            text = date; // a date alone is that day at midnight
            return Whole;
        }
        const bool whole = CompletePart(time, timeSeparator, compact(ExpandCompactTime, 2, true));
        // Rebuilt with exactly one blank between the date and the time.
        text = date + QLatin1Char(' ') + time;
        return whole ? Whole : WaitsForNextPart;
    }
    default: return Whole;
    }
}

int UndefinedCodeMode(const TVariable *variable)
{
    // Only a stored kind keeps the setting; the others refuse.
    const auto *stored = dynamic_cast<const TVariableFisica *>(variable);
    // dynamic_cast gives null for a null variable as well, so both cases give 0.
    return stored ? stored->UndefinedCodeDialog : 0;
}

void AddUndefinedCodes(int variable, const QString &undefined, bool asOneCode)
{
    if (asOneCode) {
        // One code for a list of values: written with the list separator in force, as the
        // code lists are read.
        QString values = undefined;
        const QString separator = TMisc::GetListSeparator();
        if (!separator.isEmpty())
            values.replace(QLatin1Char(';'), separator);
        StudyAddCode(variable, values, values);
        return;
    }
    for (const QString &value : undefined.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        StudyAddCode(variable, value, value);
}

namespace {

// "<what> número N: C\nde la variable V", `what` translated already.
QString RuleLine(const QString &what, int index, const QString &condition, const QString &name)
{
    // The index is zero-based, so it is shown plus one.
    return what + Translate(QStringLiteral(" número ")) + QString::number(index + 1) +
           QStringLiteral(": ") + condition + QLatin1Char('\n') +
           Translate(QStringLiteral("de la variable ")) + name;
}

} // namespace

QString WrongControlText(int index, const TControl &control, const QString &name)
{
    return RuleLine(Translate(QStringLiteral("El control")), index, control.Condition(), name) +
           QLatin1Char('\n') + Translate(QStringLiteral("es incorrecto"));
}

QString WrongJumpText(int index, const TSalto &jump, const QString &name)
{
    return RuleLine(Translate(QStringLiteral("El salto")), index, jump.Condition(), name) +
           QLatin1Char('\n') + Translate(QStringLiteral("es incorrecto"));
}

QString WrongJumpTargetText(int index, const QString &name)
{
    return Translate(QStringLiteral("Incorrecta variable de salto en el salto número ")) +
           QString::number(index + 1) + QLatin1Char('\n') +
           Translate(QStringLiteral("de la variable ")) + name;
}

QString ControlHoldsText(int index, const TControl &control, const QString &name)
{
    return RuleLine(Translate(QStringLiteral("Se cumple el control")), index, control.Condition(),
                    name);
}

QString FilterEndsInterviewText(const TSalto &filter)
{
    const QString text =
        Translate(QStringLiteral("Se ha cumplido un filtro que finalizará con la entrevista"));
    // The filter's message follows after a period and a newline, but only when it is not empty.
    return filter.Message().isEmpty() ? text : text + QStringLiteral(".\n") + filter.Message();
}

int NextKeyedVariable(int variable, int count, bool belowSystemFilled,
                      const std::function<std::uint8_t(int)> &valueKindOf)
{
    // The search starts after `variable`. With belowSystemFilled, the first kind below Orden is
    // taken; otherwise only ExpAri and Virtual are skipped.
    for (int next = variable + 1; next < count; ++next) {
        const std::uint8_t kind = valueKindOf(next);
        if (belowSystemFilled ? kind < VarKind::Orden
                              : kind != VarKind::ExpAri && kind != VarKind::Virtual)
            return next;
    }
    return count;
}

void StampSystemFilledVariables(int record, bool appended)
{
    for (int v = 0; v < StudyVariableCount(); ++v) {
        const TVariable *variable = StudyVariableAt(v);
        const auto *stored = dynamic_cast<const TVariableFisica *>(variable);
        // A null variable counts as Undefined and is never written.
        const std::uint8_t kind = variable ? variable->GetKind() : VarKind::Undefined;
        const bool stamp = kind == VarKind::FecGrab || kind == VarKind::HorGrab;
        const bool filledOnAppend = kind == VarKind::Orden || kind == VarKind::Aleatoria;
        // The column already has a row for this record, so the append has given the value already.
        const bool filledByAppend = stored && stored->RecordCount() > record;
        if (stamp || (appended && filledOnAppend && !filledByAppend))
            StudySetCellText(record, v, QString());
    }
}

QString CharactersTheStudyFileCannotHold(QStringView text)
{
    // Fast path: when the whole text fits, there is no per-character pass.
    if (vexaldrin::FitsCp1252(text))
        return QString();
    // By code point: a character beyond the 16-bit range is named whole, not by its halves.
    QList<char32_t> refused;
    // Surrogate pairs become one code point, so they are named whole. The list keeps each refused
    // point once, in the order it first appears.
    for (const char32_t point : text.toUcs4()) {
        if (refused.contains(point))
            continue;
        const QString character = QString::fromUcs4(&point, 1);
        if (!vexaldrin::FitsCp1252(character))
            refused.append(point);
    }
    return QString::fromUcs4(refused.constData(), refused.size());
}

QString StudyFileRefusalText(QStringView text)
{
    const QString refused = CharactersTheStudyFileCannotHold(text);
    if (refused.isEmpty())
        return QString();
    return Translate(QStringLiteral("No se han escrito los caracteres \"%1\": el archivo del "
                                    "estudio solo guarda los caracteres de Europa occidental "
                                    "(Windows-1252)."))
        .arg(refused);
}

bool AcceptTextForStudyFile(QStringView text)
{
    const QString refusal = StudyFileRefusalText(text);
    if (refusal.isEmpty())
        return true;
    // The caller must write nothing when the result is false, since the box has already told the
    // user.
    ShowErrorBox(refusal, Translate(QStringLiteral("Introducir datos")));
    return false;
}
