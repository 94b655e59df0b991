#include "model/TextColumn.h"

#include <algorithm>

namespace {

const QString SignFiltered = QStringLiteral("-");
const QString SignNs = QStringLiteral("+");
const QString SignNc = QStringLiteral("&");

} // namespace

QString TTextColumn::Get(int record) const
{
    if (record < 0 || record >= Count())
        return QString();
    return m_Lines.at(record);
}

void TTextColumn::Set(int record, const QString &text)
{
    if (record < 0)
        return;
    EnsureCount(record + 1);
    m_Lines[record] = text;
}

bool TTextColumn::EnsureCount(int n)
{
    if (Count() >= n)
        return false;
    while (Count() < n)
        m_Lines.append(QString());
    return true;
}

int TTextColumn::Append(const QString &text)
{
    m_Lines.append(text);
    return Count();
}

void TTextColumn::Insert(int index, const QString &text)
{
    if (index < 0)
        return;
    EnsureCount(index);
    m_Lines.insert(index, text);
}

void TTextColumn::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_Lines.removeAt(index);
}

void TTextColumn::Delete(int a, int b)
{
    b = std::min(b, Count() - 1);
    if (a < 0 || b < a)
        return;
    m_Lines.remove(a, b - a + 1);
}

void TTextColumn::Exchange(int a, int b)
{
    if (a < 0 || b < 0)
        return;
    EnsureCount(std::max(a, b) + 1);
    m_Lines.swapItemsAt(a, b);
}

void TTextColumn::Truncate(int n)
{
    if (n >= 0 && n < Count())
        m_Lines.resize(n);
}

bool TSpecialTexts::IsFiltered(const QString &line) const
{
    return line == SignFiltered || line == Filtered;
}

bool TSpecialTexts::IsNs(const QString &line) const
{
    return line == SignNs || line == Ns;
}

bool TSpecialTexts::IsNc(const QString &line) const
{
    return line == SignNc || line == Nc;
}

bool TSpecialTexts::IsBlank(const QString &line) const
{
    return line.isEmpty() || line == Blank;
}
