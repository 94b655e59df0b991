// TCodigoCompilado and its lists: the bytes of compiled elements, and the list's stream form with
// its extension blocks.

#include "model/rules/CodigoCompilado.h"

#include "model/kinds/Variable.h"
#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

#include <cstring>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

// On failure the value is set to 0 before returning, so a caller that ignores the result still
// reads 0 and never a stale value.
bool TCodigoCompilado::ReadUInt8At(std::int64_t offset, std::uint8_t &value) const
{
    value = 0;
    if (offset < 0 || offset + 1 > m_bytes.size())
        return false;
    value = static_cast<std::uint8_t>(m_bytes.at(offset));
    return true;
}

bool TCodigoCompilado::ReadInt32At(std::int64_t offset, std::int32_t &value) const
{
    value = 0;
    if (offset < 0 || offset + 4 > m_bytes.size())
        return false;
    // The bytes are assembled little-endian: the loop starts at offset+3, so that byte ends up in
    // the high bits. For example, bytes 2A 00 00 00 give 42.
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<std::uint8_t>(m_bytes.at(offset + i));
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool TCodigoCompilado::ReadDoubleAt(std::int64_t offset, double &value) const
{
    value = 0;
    if (offset < 0 || offset + 8 > m_bytes.size())
        return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<std::uint8_t>(m_bytes.at(offset + i));
    // The eight little-endian bytes are gathered into an integer, and their bit pattern is then
    // copied into the double unchanged.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

QByteArray TCodigoCompilado::MakeDoubleElement(std::uint8_t tag, double value)
{
    ByteWriter writer;
    // The element is a tag byte followed by the double, and ElementDouble reads it back from
    // offset 1.
    writer.writeUInt8(tag);
    writer.writeDouble(value);
    return writer.data();
}

QByteArray TCodigoCompilado::MakeTextElement(std::uint8_t tag, const QString &text)
{
    ByteWriter writer;
    writer.writeUInt8(tag);
    // The element is a tag byte followed by the stream string, which ElementText reads as an int32
    // length at offset 1 and then that many CP1252 bytes from offset 5.
    writer.writeString(text);
    return writer.data();
}

double TCodigoCompilado::ElementDouble(const QByteArray &element)
{
    double value = 0;
    // The bytes are wrapped in a temporary object so the bounds-checked reader can be reused. An
    // element shorter than 9 bytes leaves the value at 0.
    TCodigoCompilado(element).ReadDoubleAt(1, value);
    return value;
}

QString TCodigoCompilado::ElementText(const QByteArray &element)
{
    std::int32_t length = 0;
    // A negative length, or one that runs past the bytes, gives an empty text. For example, a
    // 7-byte element that declares length 3 needs 5 + 3 = 8 bytes, so it is rejected.
    if (!TCodigoCompilado(element).ReadInt32At(1, length) || length < 0 ||
        5 + std::int64_t(length) > element.size())
        return QString();
    return vexaldrin::FromCp1252(element.constData() + 5, length);
}

// ---- list -----------------------------------------------------------------------------------

bool TCodigoCompiladoConModList::Add(std::unique_ptr<TCodigoCompiladoConMod> &&element)
{
    // A null element is refused before the base list is touched, and Modified is set only when the
    // append succeeds.
    if (!element || !TObjectList::Add(std::move(element)))
        return false;
    Modified = true;
    return true;
}

void TCodigoCompiladoConModList::Delete(int index)
{
    // Modified is set only after the base Delete returns, so an index that makes the base throw
    // leaves the flag as it was.
    TObjectList::Delete(index);
    Modified = true;
}

void TCodigoCompiladoConModList::Clear()
{
    TObjectList::Clear();
    Modified = true;
}

// An empty slot has nothing to write; it is left out of the count so that the list reads back.
int TCodigoCompiladoConModList::ElementCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i) {
        if (GetItem(i))
            ++count;
    }
    return count;
}

void TCodigoCompiladoConModList::SaveToStream(ByteWriter &stream)
{
    // The count and the records below skip the same null slots, so the count equals the number of
    // records that follow it.
    stream.writeInt32(ElementCount());
    for (int i = 0; i < Count(); ++i) {
        if (TCodigoCompiladoConMod *element = GetItem(i))
            element->SaveToStream(stream);
    }
    Modified = false;
}

void TCodigoCompiladoConModList::SaveExtensions(ByteWriter &stream)
{
    for (int i = 0; i < Count(); ++i) {
        TCodigoCompiladoConMod *element = GetItem(i);
        if (!element)
            continue;
        // Each element writes into a writer of its own, so the size of its block is known before
        // the size prefix goes out. An element that writes nothing gets size 0.
        ByteWriter block;
        element->SaveExtension(block);
        stream.writeInt32(static_cast<std::int32_t>(block.size()));
        stream.writeBytes(block.data());
    }
}

void TCodigoCompiladoConModList::LoadExtensions(ByteReader &stream)
{
    // The loop walks the same non-null slots, in the same order, as SaveExtensions. The list must
    // already hold its loaded elements, or the blocks are handed to the wrong ones.
    for (int i = 0; i < Count(); ++i) {
        TCodigoCompiladoConMod *element = GetItem(i);
        if (!element)
            continue;
        std::int32_t size = 0;
        if (!stream.readInt32(size))
            throw EVariableReadError("extension area: block size");
        // A size of zero or below consumes no block bytes; it is not treated as damage.
        if (size < 1)
            continue;
        QByteArray bytes;
        if (!stream.readBytes(size, bytes))
            throw EVariableReadError("extension area: block");
        // The element reads from a reader over its own block, so reading less than the whole block
        // cannot throw the next size prefix out of line.
        ByteReader block(bytes);
        element->LoadExtension(block);
    }
}
