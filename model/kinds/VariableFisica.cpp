// TVariableFisica, the stored variable's base: the enter value and the rule lists in the
// definition record and extension block.

#include "model/kinds/VariableFisica.h"

#include "model/rules/Salto.h"
#include "platform/ByteStream.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// One size-prefixed sub-block of the extension: the list's extension data.
template <class List> void SaveSubBlock(ByteWriter &stream, List &list)
{
    ByteWriter block;
    list.SaveExtensions(block);
    stream.writeInt32(static_cast<std::int32_t>(block.size()));
    stream.writeBytes(block.data());
}

// False when the stream cannot be read on; a size of 0 or less leaves the list as it is.
template <class List> bool LoadSubBlock(ByteReader &stream, List &list)
{
    std::int32_t size = 0;
    if (!stream.readInt32(size))
        return false;
    if (size <= 0)
        return true;
    QByteArray bytes;
    if (!stream.readBytes(size, bytes))
        return false;
    ByteReader block(bytes);
    list.LoadExtensions(block);
    return true;
}

} // namespace

TVariableFisica::TVariableFisica(const QString &name, std::uint8_t kind)
    : TVariable(name, kind), m_jumps(std::make_unique<TSaltoList>(kind)),
      m_filters(std::make_unique<TSaltoList>(kind)),
      m_controls(std::make_unique<TControlList>(kind))
{
}

TVariableFisica::~TVariableFisica() = default;

QString TVariableFisica::GetEnterValue() const
{
    return QString();
}

void TVariableFisica::SetEnterValue(const QString &) {}

void TVariableFisica::SaveToStream(ByteWriter &stream, bool withData)
{
    TVariable::SaveToStream(stream, withData);
    stream.writeString(CarriedText);
    stream.writeUInt8(UndefinedCodeDialog);
    m_jumps->SaveToStream(stream);
    m_filters->SaveToStream(stream);
    m_controls->SaveToStream(stream);
}

void TVariableFisica::LoadFromStream(ByteReader &stream, bool withData)
{
    TVariable::LoadFromStream(stream, withData);
    if (!stream.readString(CarriedText) || !stream.readUInt8(UndefinedCodeDialog))
        throw EVariableReadError("stored variable: carried text");
    m_jumps->LoadFromStream(stream);
    m_filters->LoadFromStream(stream);
    m_controls->LoadFromStream(stream);
}

void TVariableFisica::SaveExtension(ByteWriter &stream)
{
    TVariable::SaveExtension(stream);
    SaveSubBlock(stream, *m_jumps);
    SaveSubBlock(stream, *m_filters);
    SaveSubBlock(stream, *m_controls);
}

void TVariableFisica::LoadExtension(ByteReader &stream)
{
    TVariable::LoadExtension(stream);
    if (!stream.ok())
        return;
    if (LoadSubBlock(stream, *m_jumps) && LoadSubBlock(stream, *m_filters))
        LoadSubBlock(stream, *m_controls);
}
