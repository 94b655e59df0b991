/*
 * Holds a variable's codes and its named groups of codes, and stores them in a byte stream. No
 * code can be added yet: AddCode always returns false and both Find methods return empty lists.
 * LoadFromStream clears the list, demands a code count of zero, and then reads the group names,
 * giving each a value of -1. The group values read next overwrite those in order, or are appended
 * past them. SaveToStream writes the same layout with a zero count, and both clear Modified.
 */
#include "model/Codigo.h"

#include "model/Lists.h"
#include "model/Variable.h"
#include "platform/ByteStream.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

TCodigo::TCodigo(const QString &label)
{
    SetLabel(label);
}

void TCodigo::SetLabel(const QString &text)
{
    // Text of any other length is ignored and the old label stays. A code built with an empty
    // label keeps an empty one.
    if (text.size() >= 1 && text.size() <= 255)
        m_Label = text;
}

TCodigo *TCodigoList::GetItem(int i) const
{
    if (i < 0 || i >= Count())
        throw EListError(i);
    return m_Codes[static_cast<std::size_t>(i)].get();
}

QString TCodigoList::GetLabel(int i) const
{
    return GetItem(i)->GetLabel();
}

bool TCodigoList::AddCode(const QString &, const QString &)
{
    // No value list can be compiled yet, so no code can be made.
    return false;
}

std::unique_ptr<TIntegerList> TCodigoList::FindByValue(double) const
{
    return std::make_unique<TIntegerList>();
}

std::unique_ptr<TIntegerList> TCodigoList::FindByText(const QString &) const
{
    return std::make_unique<TIntegerList>();
}

QString TCodigoList::GetClassMarkText(int i) const
{
    // Only kind 1 has class marks. Other kinds, and indexes out of range, give an empty string
    // instead of the exception GetItem throws.
    if (m_Kind != 1 || i < 0 || i >= Count())
        return QString();
    return m_Codes[static_cast<std::size_t>(i)]->GetClassMarkText();
}

void TCodigoList::Clear()
{
    m_Codes.clear();
    m_GroupNames.clear();
    m_GroupValues.clear();
    // A cleared list counts as changed until it is saved or loaded.
    Modified = true;
}

void TCodigoList::SaveToStream(ByteWriter &stream)
{
    // The code count is written as 0 because no codes are ever written.
    stream.writeInt32(0);
    stream.writeInt32(static_cast<std::int32_t>(m_GroupNames.size()));
    for (const QString &name : m_GroupNames)
        stream.writeString(name);
    stream.writeInt32(static_cast<std::int32_t>(m_GroupValues.size()));
    for (const std::int32_t value : m_GroupValues)
        stream.writeInt32(value);
    Modified = false;
}

void TCodigoList::LoadFromStream(ByteReader &stream)
{
    Clear();
    std::int32_t count = 0;
    if (!stream.readInt32(count) || count < 0)
        throw EVariableReadError("code list: count");
    // A positive count throws, since code bodies cannot be read.
    if (count > 0)
        throw EVariableReadError("code list: codes cannot be read");
    std::int32_t names = 0;
    if (!stream.readInt32(names) || !stream.CanHold(names, 4))
        throw EVariableReadError("code list: group names");
    for (std::int32_t i = 0; i < names; ++i) {
        QString name;
        if (!stream.readString(name))
            throw EVariableReadError("code list: group names");
        m_GroupNames.append(name);
        // The -1 is a placeholder until the values are read. Three names and two values give [v0,
        // v1, -1]; one name and three values give [v0, v1, v2].
        m_GroupValues.push_back(-1);
    }
    std::int32_t values = 0;
    if (!stream.readInt32(values) || !stream.CanHold(values, 4))
        throw EVariableReadError("code list: group values");
    for (std::int32_t i = 0; i < values; ++i) {
        std::int32_t value = 0;
        if (!stream.readInt32(value))
            throw EVariableReadError("code list: group values");
        if (static_cast<std::size_t>(i) < m_GroupValues.size())
            m_GroupValues[static_cast<std::size_t>(i)] = value;
        else
            m_GroupValues.push_back(value);
    }
    Modified = false;
}

void TCodigoList::SaveExtensions(ByteWriter &stream)
{
    // One empty block per code.
    for (int i = 0; i < Count(); ++i)
        stream.writeInt32(0);
}

void TCodigoList::LoadExtensions(ByteReader &stream)
{
    // Each code has one size followed by that many bytes, which are skipped. A short read stops
    // quietly. With no codes nothing is read, which matches SaveExtensions writing nothing.
    for (int i = 0; i < Count(); ++i) {
        std::int32_t size = 0;
        if (!stream.readInt32(size))
            return;
        if (size >= 1 && !stream.skip(size))
            return;
    }
}
