// TComboValues: collecting the values of the grid form's combo and finishing its list.

#include "app/entry/ComboValues.h"

#include "model/kinds/Variable.h"
#include "model/support/Misc.h"
#include "model/support/StrUtils.h"

void TComboValues::Clear()
{
    m_values.clear();
    m_dropped = false;
}

void TComboValues::KeepOnly(const std::function<bool(int variable)> &keeps)
{
    std::erase_if(m_values, [&keeps](const auto &entry) { return !keeps(entry.first); });
}

void TComboValues::Add(int variable, const QString &value)
{
    if (value.isEmpty())
        return;
    for (const auto &[owner, held] : m_values)
        if (owner == variable && held == value)
            return;
    m_values.emplace_back(variable, value);
}

void TComboValues::Collect(int variable, const QString &rowText)
{
    if (!rowText.contains(QLatin1Char(';'))) {
        Add(variable, rowText);
    } else if (m_entryMode == 0 && !m_dropped) {
        // Correcting a stored record: its list of values is collected again value by value.
        const QString separator = TMisc::GetListSeparator();
        for (const QString &value :
             separator.isEmpty() ? QStringList{rowText} : rowText.split(separator))
            Add(variable, value);
    }
}

QString TComboValues::Collected(int variable) const
{
    QStringList values;
    for (const auto &[owner, value] : m_values)
        if (owner == variable)
            values.append(value);
    return values.join(QLatin1Char(';'));
}

QStringList TComboValues::Items(const TVariable &variable)
{
    QStringList items;
    const QString separator = TMisc::GetListSeparator();
    for (int i = 0; i < variable.CodeCount(); ++i) {
        QString text = variable.GetCodeText(i);
        text.remove(QLatin1Char('"'));
        for (const QString &piece : separator.isEmpty() ? QStringList{text} : text.split(separator))
            if (!items.contains(piece))
                items.append(piece);
    }
    return items;
}

TComboEnter TComboValues::Enter(int variable, const QString &typed, const QString &enterValue,
                                const std::function<QString(const QString &)> &keypadToCode) const
{
    const QString separator = TMisc::GetListSeparator();
    const QString collected = Collected(variable);
    // The list separator alone finishes the list: after an empty Enter on collected values, or
    // typed (or given by the enter value) when there are none; so does an empty Enter with
    // neither collected values nor an enter value.
    TComboEnter enter;
    QString text = typed;
    TrimRightInPlace(text);
    if (text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    bool useCollected = false;
    if (!text.isEmpty()) {
        enter.RowText = keypadToCode(text);
    } else if (!collected.isEmpty()) {
        enter.RowText = collected;
        useCollected = true;
        text = separator;
    } else {
        text = enterValue;
        enter.RowText = keypadToCode(text);
        // Nothing collected and nothing to take: the empty answer is final, so that an empty
        // Enter never leaves the user on the row.
        if (text.isEmpty())
            text = separator;
    }
    enter.Collects = text != separator;
    // The checks read the values the row will hold.
    enter.EditorText = useCollected ? collected : QString();
    return enter;
}
