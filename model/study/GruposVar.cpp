// TGruposVar, the variable groups: adding, naming and deleting groups, each variable's group, and
// their file form.

#include "model/study/GruposVar.h"

#include "platform/ByteStream.h"
#include "platform/Cp1252.h"

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Blanks and control characters, as trimming has always treated them.
bool IsTrimmed(QChar c)
{
    // Space and every control character up to U+0020 count as blank; characters above it,
    // including other Unicode spaces, do not.
    return c.unicode() <= 0x20;
}

// An empty text counts as blank too, since the loop never runs.
bool IsBlank(const QString &text)
{
    for (QChar c : text) {
        if (!IsTrimmed(c))
            return false;
    }
    return true;
}

// The texts one per line, each followed by CR LF. A line break inside a text is written as a
// blank: otherwise it would split the text into two lines on reading and unpair names and
// descriptions.
QByteArray JoinLines(const QStringList &lines)
{
    QString text;
    for (QString line : lines) {
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += line;
        text += QLatin1String("\r\n");
    }
    // The text is written in CP1252, and SplitLines reads it back through FromCp1252.
    return vexaldrin::ToCp1252(text);
}

// Lines end at CR, LF or CR LF; a last line without an ending still counts.
QStringList SplitLines(const QByteArray &bytes)
{
    // For example, "a\r\nb\rc\n" gives a, b and c. "x\r\n\r\n", written by JoinLines for ["x",
    // ""], gives x and an empty line, so empty descriptions keep their place.
    QStringList lines;
    const QString text = vexaldrin::FromCp1252(bytes);
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            ++i;
            if (c == QLatin1Char('\r') && i < n && text.at(i) == QLatin1Char('\n'))
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool ReadLines(ByteReader &reader, QStringList &lines)
{
    lines.clear();
    std::int32_t size = 0;
    // The block is an int32 byte size followed by that many bytes. A size of 0 is what
    // SaveToStream writes for an empty list and reads back as no lines.
    if (!reader.readInt32(size))
        return false;
    if (size == 0)
        return true;
    if (size < 0) {
        reader.fail();
        return false;
    }
    QByteArray bytes;
    if (!reader.readBytes(size, bytes))
        return false;
    lines = SplitLines(bytes);
    return true;
}

} // namespace

// Every variable starts in no group, shown as -1.
TGruposVar::TGruposVar(int variableCount)
{
    SetVariableCount(variableCount);
}

void TGruposVar::AddGroup(const QString &name, const QString &description)
{
    // Blank names and names already used, compared case-insensitively, are dropped without any
    // sign to the caller.
    if (IsBlank(name) || IndexOf(name) >= 0)
        return;
    m_names.append(name);
    m_descriptions.append(description);
}

QString TGruposVar::GetGroupName(int group) const
{
    if (group < 0 || group >= Count())
        return QString();
    return m_names.at(group);
}

bool TGruposVar::GetGroupDescription(int group, QString &description) const
{
    if (group < 0 || group >= Count())
        return false;
    description = m_descriptions.at(group);
    return true;
}

// The match ignores case, so "Age" and "AGE" are the same group.
int TGruposVar::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TGruposVar::DeleteGroup(int group)
{
    if (group < 0 || group >= Count())
        return;
    m_names.removeAt(group);
    m_descriptions.removeAt(group);
    // Group numbers above the deleted one move down by one. With groups 0, 1 and 2, deleting 1
    // puts its variables in -1 and renumbers group 2 as 1.
    for (int v = 0; v < m_map.Count(); ++v) {
        const std::int32_t g = m_map.Get(v);
        if (g == group)
            m_map.Put(v, -1);
        else if (g > group)
            m_map.Put(v, g - 1);
    }
}

void TGruposVar::Clear()
{
    m_names.clear();
    m_descriptions.clear();
    m_map.Clear();
}

void TGruposVar::SetVariableGroup(int variable, int group)
{
    // Group -1 means no group. The map grows with -1 entries up to the variable, so setting
    // variable 4 on a map of 2 fills entries 2 and 3 with -1.
    if (group < -1 || group >= Count() || variable < 0)
        return;
    while (m_map.Count() <= variable)
        m_map.Add(-1);
    m_map.Put(variable, group);
}

void TGruposVar::ClearVariableGroup(int variable)
{
    if (variable >= 0 && variable < m_map.Count())
        m_map.Put(variable, -1);
}

int TGruposVar::GetVariableGroup(int variable) const
{
    if (variable < 0 || variable >= m_map.Count())
        return -1;
    return m_map.Get(variable);
}

void TGruposVar::MoveVariable(int from, int to)
{
    const int n = m_map.Count();
    // The entry is taken out and reinserted, so those in between shift by one: [a,b,c] with 0 to 2
    // gives [b,c,a].
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    const std::int32_t group = m_map.Get(from);
    m_map.Delete(from);
    m_map.Insert(to, group);
}

void TGruposVar::DeleteVariable(int variable)
{
    if (variable >= 0 && variable < m_map.Count())
        m_map.Delete(variable);
}

void TGruposVar::InsertVariable(int variable, int group)
{
    if (variable < 0 || group < -1 || group >= Count())
        return;
    // The map is padded with -1 up to the position, so inserting at Count appends. Later entries
    // shift one place up.
    while (m_map.Count() < variable)
        m_map.Add(-1);
    m_map.Insert(variable, group);
}

void TGruposVar::SetVariableCount(int variableCount)
{
    if (variableCount < 0)
        variableCount = 0;
    // Extra entries are cut from the end; missing ones are added as -1.
    while (m_map.Count() > variableCount)
        m_map.Delete(m_map.Count() - 1);
    while (m_map.Count() < variableCount)
        m_map.Add(-1);
}

bool TGruposVar::SaveToStream(ByteWriter &writer) const
{
    const QByteArray names = m_names.isEmpty() ? QByteArray() : JoinLines(m_names);
    // The layout is the names block, then the descriptions block, each as an int32 byte size and
    // its bytes, then an int32 count and one int32 group per variable.
    writer.writeInt32(static_cast<std::int32_t>(names.size()));
    writer.writeBytes(names);
    const QByteArray descriptions =
        m_descriptions.isEmpty() ? QByteArray() : JoinLines(m_descriptions);
    writer.writeInt32(static_cast<std::int32_t>(descriptions.size()));
    writer.writeBytes(descriptions);
    writer.writeInt32(m_map.Count());
    for (std::int32_t group : m_map)
        writer.writeInt32(group);
    return true;
}

bool TGruposVar::LoadFromStream(ByteReader &reader)
{
    QStringList names;
    QStringList descriptions;
    // Everything is read into locals and assigned only at the end, so a failed read leaves the
    // groups as they were.
    if (!ReadLines(reader, names) || !ReadLines(reader, descriptions))
        return false;
    std::int32_t count = 0;
    // The count is refused when it is negative or when CanHold rejects that many four-byte
    // entries. The reader is then marked as failed.
    if (!reader.readInt32(count) || !reader.CanHold(count, 4)) {
        reader.fail();
        return false;
    }
    TIntegerList map;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t group = 0;
        if (!reader.readInt32(group))
            return false;
        map.Add(group);
    }

    // A damaged block must not leave names without descriptions or entries naming no group.
    while (descriptions.size() < names.size())
        descriptions.append(QString());
    while (descriptions.size() > names.size())
        descriptions.removeLast();
    for (int v = 0; v < map.Count(); ++v) {
        // With two names, entries such as 5 or -3 become -1.
        if (map.Get(v) < -1 || map.Get(v) >= names.size())
            map.Put(v, -1);
    }

    m_names = std::move(names);
    m_descriptions = std::move(descriptions);
    m_map = std::move(map);
    return true;
}

// The extension writes nothing, and LoadExtension reads nothing and always succeeds.
void TGruposVar::SaveExtension(ByteWriter &) const {}

bool TGruposVar::LoadExtension(ByteReader &)
{
    return true;
}
