/*
 * Stores the jump, filter and control rule lists of a variable in their empty form only. Saving
 * writes just the int32 count, which Count() keeps at zero, and loading accepts nothing but a
 * stored count of zero; both clear Modified. The extension blocks write and read nothing, as there
 * is no rule to give one.
 */
#include "model/Salto.h"

#include "model/Variable.h"
#include "platform/ByteStream.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

void ReadEmptyRuleList(ByteReader &stream, const char *what)
{
    std::int32_t count = 0;
    if (!stream.readInt32(count) || count < 0)
        throw EVariableReadError(what);
    // A list that announces rules is refused like a damaged one, since its rules could not be
    // read.
    if (count > 0)
        throw EVariableReadError(what);
}

} // namespace

void TSaltoList::SaveToStream(ByteWriter &stream)
{
    stream.writeInt32(Count());
    Modified = false;
}

void TSaltoList::LoadFromStream(ByteReader &stream)
{
    ReadEmptyRuleList(stream, "jump or filter rules cannot be read");
    Modified = false;
}

void TSaltoList::SaveExtensions(ByteWriter &) {}

void TSaltoList::LoadExtensions(ByteReader &) {}

void TControlList::SaveToStream(ByteWriter &stream)
{
    stream.writeInt32(Count());
    Modified = false;
}

void TControlList::LoadFromStream(ByteReader &stream)
{
    ReadEmptyRuleList(stream, "controls cannot be read");
    Modified = false;
}

void TControlList::SaveExtensions(ByteWriter &) {}

void TControlList::LoadExtensions(ByteReader &) {}
