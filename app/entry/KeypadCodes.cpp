// Column-code keying: converting between keypad and code texts, and the keypad column indicator.

#include "app/entry/KeypadCodes.h"

#include "model/rules/Codigo.h"
#include "model/support/Misc.h"
#include "model/rules/ValueText.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"
#include "platform/LanguageDictionary.h"

#include <QStringList>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Texts that both conversions return exactly as given: keying switched off, the empty text, and
// the special signs "&" and "-". "+" is not among them, so in mode 2 it is read as a key.
bool IsPassThrough(const TKeypadField &field, const QString &text)
{
    return !field.CalcCentre || text.isEmpty() || text == QLatin1String("&") ||
           text == QLatin1String("-");
}

bool IsKeypadMode(const TKeypadField &field)
{
    // Only these two recording types convert between keypad and code form. Mode 0 and any other
    // value reach a conversion only through the plain shorthand.
    return field.Mode == 1 || field.Mode == 2;
}

int Base(const TKeypadField &field)
{
    // The number of keys in one group. Key k in group g (counting ";" steps from 0) gives the code
    // k + base * g.
    return field.Mode == 2 ? 12 : 10;
}

// The value of a key in its group; -1 for a character that is no key.
int KeyValue(const TKeypadField &field, QChar c)
{
    // Digits 1 to 9 are their own value in every mode and kind.
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c == QLatin1Char('0')) {
        // In mode 1 a multiple response starts its groups at 0; everything else at 1.
        if (field.Mode == 1 && field.ValueKind == VarKind::Multiple)
            return 0;
        return 10;
    }
    if (field.Mode == 2 && c == QLatin1Char('/'))
        return 11;
    if (field.Mode == 2 && c == QLatin1Char('+'))
        return 12;
    return -1;
}

QString JoinSorted(const std::set<long long> &values)
{
    // The set is already ascending and holds no duplicates, so {15, 3} gives "3;15", and an empty
    // set gives the empty text.
    QStringList parts;
    for (long long value : values)
        parts << QString::number(value);
    return parts.join(QLatin1Char(';'));
}

TKeypadResult CategoricalToCode(const TKeypadField &field, const QString &text)
{
    // Exactly one key makes a categorical code. Each ";" moves to the next group. In mode 1, ";;5"
    // is group 2, key 5, which gives 5 + 10 * 2 = 25. In mode 2, ";+" gives 12 + 12 = 24.
    int group = 0;
    bool keyRead = false;
    // Starts as the input, so a text with only separators or non-key characters comes back
    // unchanged and Ok.
    QString result = text;
    for (const QChar c : text) {
        if (c == QLatin1Char(';')) {
            ++group;
            continue;
        }
        const int key = KeyValue(field, c);
        if (key < 0)
            continue; // not a key: the result stays as it was
        if (keyRead)
            return {QString(), true}; // two keys make no code
        // The group limit is checked only when a key is read, so extra ";" with no key after them
        // are not refused here.
        if (group >= KeypadGroupCount)
            return {text, false};
        keyRead = true;
        result = QString::number(key + Base(field) * group);
    }
    return {result, true};
}

TKeypadResult MultipleToCode(const TKeypadField &field, const QString &text)
{
    // Every key adds one code, and a key typed twice in a group gives one code. In mode 1 multiple
    // response, "12;0" gives 1, 2 and 0 + 10 * 1, which is "1;2;10".
    int group = 0;
    std::set<long long> values;
    for (const QChar c : text) {
        if (c == QLatin1Char(';')) {
            ++group;
            continue;
        }
        const int key = KeyValue(field, c);
        if (key < 0)
            continue;
        if (group >= KeypadGroupCount)
            return {text, false};
        // The product is widened to long long before it goes into the set.
        values.insert(key + (long long)Base(field) * group);
    }
    return {JoinSorted(values), true};
}

// Plain-typed multiple response with the grid form's shorthand: "#" lists the codes not typed,
// "/56" after 1234 stands for 1256.
TKeypadResult PlainMultipleToCode(const TKeypadField &field, const QString &text)
{
    QString body = text;
    // With "#", the typed codes are the ones to leave out. The result is the variable's other
    // codes.
    const bool complement = body.startsWith(QLatin1Char('#'));
    if (complement)
        body.remove(0, 1);
    const QStringList items = body.split(TMisc::GetListSeparator());
    std::set<long long> values;
    QString lastPlain;
    for (int i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        const bool last = i == items.size() - 1;
        QString number = item;
        if (item.startsWith(QLatin1Char('/'))) {
            const QString digits = item.mid(1);
            // The digits replace as many trailing digits of the last plain item; as many digits
            // as the item itself or more stand for themselves.
            number = digits.size() < lastPlain.size()
                         ? lastPlain.left(lastPlain.size() - digits.size()) + digits
                         : digits;
        }
        int value = 0;
        // Only unsigned decimal digits are passed to TryStrToInt. A failure on any item before the
        // last refuses the whole text, while a failure on the last item ends the list there.
        const bool digitsOnly =
            !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
        if (!digitsOnly || !vexaldrin::TryStrToInt(number, value)) {
            if (last)
                break; // an unfinished last item is ignored
            return {text, false};
        }
        if (!item.startsWith(QLatin1Char('/')))
            lastPlain = item;
        values.insert(value);
    }
    if (!complement)
        return {JoinSorted(values), true};
    QStringList missing;
    const TVariable *variable = field.Variable;
    // Walks the variable's codes in their stored order and keeps every code whose text reads as an
    // integer and was not typed. A null variable gives an empty list.
    for (int i = 0; variable && i < variable->CodeCount(); ++i) {
        int code = 0;
        if (vexaldrin::TryStrToInt(variable->GetCodeText(i).trimmed(), code) &&
            !values.count(code))
            missing << QString::number(code);
    }
    return {missing.join(QLatin1Char(';')), true};
}

} // namespace

TKeypadResult KeypadToCode(const TKeypadField &field, const QString &text)
{
    // Checks run in this order: pass-through texts first; then the non-keypad modes, which use
    // only the plain shorthand for multiple responses; then the keypad kinds. Any other kind comes
    // back unchanged and Ok.
    if (IsPassThrough(field, text))
        return {text, true};
    if (!IsKeypadMode(field)) {
        if (field.PlainShorthand && field.ValueKind == VarKind::Multiple)
            return PlainMultipleToCode(field, text);
        return {text, true};
    }
    if (field.ValueKind == VarKind::CatNom)
        return CategoricalToCode(field, text);
    if (field.ValueKind == VarKind::Multiple)
        return MultipleToCode(field, text);
    return {text, true};
}

TKeypadResult CodeToKeypad(const TKeypadField &field, const QString &text)
{
    // The inverse of KeypadToCode for the keypad modes. Items that do not read as integers are
    // skipped, and the keys of one group keep the order of their codes in the input.
    if (IsPassThrough(field, text) || !IsKeypadMode(field) ||
        (field.ValueKind != VarKind::CatNom && field.ValueKind != VarKind::Multiple))
        return {text, true};
    const int base = Base(field);
    // The top key of a group stands for its last code, except "0" in mode 1 multiple response,
    // which starts its group.
    const bool topKeyEndsGroup = field.ValueKind == VarKind::CatNom || field.Mode == 2;
    std::vector<QString> groups;
    for (const QString &item : text.split(QLatin1Char(';'))) {
        int code = 0;
        if (!vexaldrin::TryStrToInt(item.trimmed(), code))
            continue;
        if (code < 0)
            return {text, false};
        // Example: in mode 1 categorical, code 20 is group 2, key 0. It moves to group 1, key 10,
        // and is written as ";0". In mode 1 multiple response, code 20 stays group 2, key 0, which
        // is ";;0". In mode 2, code 24 becomes ";+".
        int group = code / base;
        int key = code % base;
        if (key == 0 && topKeyEndsGroup) {
            if (group == 0)
                return {text, false}; // code 0 has no key here
            --group;
            key = base;
        }
        if (group >= KeypadGroupCount)
            return {text, false};
        QString keyText;
        if (key == 10)
            keyText = QStringLiteral("0");
        else if (key == 11)
            keyText = QStringLiteral("/");
        else if (key == 12)
            keyText = QStringLiteral("+");
        else
            keyText = QString::number(key);
        // Groups below the highest key stay empty, so each one still writes its ";" step.
        if (std::size_t(group) >= groups.size())
            groups.resize(std::size_t(group) + 1);
        groups[std::size_t(group)] += keyText;
    }
    QString result;
    for (const QString &group : groups)
        result += group + QLatin1Char(';');
    // Every group was followed by ";", so the trailing ones are removed.
    while (result.endsWith(QLatin1Char(';')))
        result.chop(1);
    return {result, true};
}

bool KeypadSyntaxOk(const TKeypadField &field, const QString &text)
{
    // Returns false when keying is off or the mode is not a keypad mode, even for the empty text.
    if (!field.CalcCentre || !IsKeypadMode(field))
        return false;
    if (text.isEmpty() || text == QLatin1String("&") || text == QLatin1String("-"))
        return true;
    // Any multiple-response text passes, except "+" in mode 1.
    if (field.ValueKind == VarKind::Multiple)
        // "+" is no key in mode 1: don't-know is not keyed there.
        return !(field.Mode == 1 && text.contains(QLatin1Char('+')));
    if (field.ValueKind != VarKind::CatNom)
        return false;
    int keys = 0;
    int group = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(';')) {
            ++group;
            continue;
        }
        if (KeyValue(field, c) < 0)
            return false;
        ++keys;
    }
    // The group count includes every ";", including those after the key. So "5;" passes as group
    // 1, and a text with no key fails.
    return keys == 1 && group < KeypadGroupCount;
}

QString KeypadColumnText(const QString &text, int caret, bool hasSelection)
{
    if (hasSelection)
        return QString();
    // Clamping keeps positions outside the text usable. With "1;2;3" and caret 3, the text before
    // the caret is "1;2", which gives column 2.
    caret = std::clamp(caret, 0, int(text.size()));
    const int column = 1 + int(text.left(caret).count(QLatin1Char(';')));
    return vexaldrin::Translate(QStringLiteral("Columna ")) + QString::number(column);
}

QString DecoratedVariableName(const QString &name, bool calcCentre, bool showFieldSize,
                              int recordingField, std::uint8_t mode)
{
    if (!calcCentre)
        return name;
    QString shown = name;
    // Example: name "P1", field size 3 and mode 2 give "P1 (3)**".
    if (showFieldSize)
        shown += QStringLiteral(" (") + QString::number(recordingField) + QLatin1Char(')');
    if (mode == 1)
        shown += QLatin1Char('*');
    else if (mode == 2)
        shown += QStringLiteral("**");
    return shown;
}

bool CompleteMultipleResponse(QString &text, const QString &separator, bool normalise)
{
    // With separator ";", the text "1;2" becomes "1;2;" and the result is false. The text "1;2;"
    // becomes "1;2" and the result is true. The list is normalised before the separator is added,
    // so an empty list gets no separator.
    if (!text.endsWith(separator)) {
        if (normalise)
            NormalizeNumberList(text);
        if (!text.isEmpty())
            text += separator;
        return false;
    }
    text.chop(separator.size());
    if (normalise)
        NormalizeNumberList(text);
    return true;
}
