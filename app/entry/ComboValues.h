#pragma once

// TComboValues: the values the grid form's combo collects for text variables with codes.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TVariable;

// What an Enter in the combo does with the editor's text.
struct TComboEnter
{
    // The value is collected and the combo emptied for the next one (the row keeps RowText).
    bool Collects = false;
    // Otherwise the list is finished: the row's text and the editor's text the acceptance reads.
    QString RowText;
    QString EditorText;
};

// The values collected in the grid form's combo for text variables with codes, each once per
// variable, for the record being keyed. Enter on a value collects it; Enter on the empty combo
// finishes the list with the values collected (or the enter value).
class TComboValues
{
public:
    // 1 when the form was opened for new records, 0 for correcting stored ones.
    void SetEntryMode(int mode) { m_entryMode = mode; }
    // Forgets the values and the mark of a dropped list.
    void Clear();
    void ClearValues() { m_values.clear(); }
    // Drops the values of the variables that do not keep theirs.
    void KeepOnly(const std::function<bool(int variable)> &keeps);
    // Delete or Backspace in the combo: a stored record's list is no longer collected again.
    void SetDropped(bool dropped) { m_dropped = dropped; }
    // Collects the row's text: a single value, or, correcting a stored record, its list value by
    // value.
    void Collect(int variable, const QString &rowText);
    // The values collected for the variable, joined with ";".
    QString Collected(int variable) const;
    // The values the combo offers: each code's value text without quotes, split at the list
    // separator, each once.
    static QStringList Items(const TVariable &variable);
    // What Enter does with the editor's text (trailing blanks and a leading "*" dropped);
    // keypadToCode gives the row's code form of a text.
    TComboEnter Enter(int variable, const QString &typed, const QString &enterValue,
                      const std::function<QString(const QString &)> &keypadToCode) const;

private:
    void Add(int variable, const QString &value);

    std::vector<std::pair<int, QString>> m_values;
    bool m_dropped = false;
    int m_entryMode = 1;
};
