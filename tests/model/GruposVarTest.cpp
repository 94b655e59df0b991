/*
 * Exercises TGruposVar, which keeps a list of named groups, each with a description, beside a map
 * giving each variable's group index or -1 for none. The tests edit names and the map directly,
 * then check how group deletion and variable moves, inserts and deletes renumber the map. They
 * also check the stream block, written with ByteWriter and read back with ByteReader: two
 * size-prefixed texts of names and descriptions, then a map count and its entries. Loading is all
 * or nothing; a block that fails leaves the groups and the map as they were.
 */
#include "model/study/GruposVar.h"

#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <vector>

using vexaldrin::ByteReader;
using vexaldrin::ByteWriter;

namespace {

// Uses EXPECT rather than ASSERT, so a failed save is reported but the bytes written so far are
// still returned for comparison.
QByteArray Block(const TGruposVar &groups)
{
    ByteWriter w;
    EXPECT_TRUE(groups.SaveToStream(w));
    return w.data();
}

// Reads entries only up to MapCount, so the result shows the map's real length, including padding.
std::vector<int> Map(const TGruposVar &groups)
{
    std::vector<int> map;
    for (int v = 0; v < groups.MapCount(); ++v)
        map.push_back(groups.GetVariableGroup(v));
    return map;
}

QStringList Names(const TGruposVar &groups)
{
    QStringList names;
    for (int g = 0; g < groups.Count(); ++g)
        names.append(groups.GetGroupName(g));
    return names;
}

QString Description(const TGruposVar &groups, int g)
{
    QString d = QStringLiteral("<none>");
    groups.GetGroupDescription(g, d);
    return d;
}

// Three groups A, B, C and five variables in groups 0, 1, 2, -1, 1.
TGruposVar ThreeGroups()
{
    // Variable 3 is never assigned and keeps the -1 it started with.
    TGruposVar groups(5);
    groups.AddGroup(QStringLiteral("A"), QStringLiteral("first"));
    groups.AddGroup(QStringLiteral("B"), QStringLiteral("second"));
    groups.AddGroup(QStringLiteral("C"), QStringLiteral("third"));
    groups.SetVariableGroup(0, 0);
    groups.SetVariableGroup(1, 1);
    groups.SetVariableGroup(2, 2);
    groups.SetVariableGroup(4, 1);
    return groups;
}

} // namespace

TEST(TGruposVar, NewGroupsHaveNoGroupsAndAMapOfNoneEntries)
{
    const TGruposVar groups(3);
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_EQ(Map(groups), (std::vector<int>{-1, -1, -1}));
    // A default-constructed object starts with an empty map, not a map of none entries.
    EXPECT_EQ(TGruposVar().MapCount(), 0);
}

// Names are compared case-insensitively, accented capitals included, so "OPINIÓN" clashes with
// "Opinión". Names made only of blanks or control characters are refused. Accepted names keep
// their padding: " Sexo " is stored as given. IndexOf matches case but not trimming, so "Sexo" is
// not found.
TEST(TGruposVar, AddGroupRefusesTakenAndBlankNames)
{
    struct Case
    {
        QString name;
        bool added;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Edad"), true},
        {QStringLiteral("EDAD"), false},
        {QStringLiteral("edad"), false},
        {QStringLiteral("   "), false},
        {QString(), false},
        {QStringLiteral("\t\x01 \r\n"), false},
        {QStringLiteral(" Sexo "), true},
        {QString::fromUtf8("Opinión"), true},
        {QString::fromUtf8("OPINIÓN"), false},
    };
    TGruposVar groups;
    for (const Case &c : cases) {
        const int before = groups.Count();
        groups.AddGroup(c.name, QStringLiteral("d"));
        EXPECT_EQ(groups.Count(), before + (c.added ? 1 : 0)) << c.name.toStdString();
    }
    EXPECT_EQ(Names(groups), (QStringList{QStringLiteral("Edad"), QStringLiteral(" Sexo "),
                                          QString::fromUtf8("Opinión")}));
    EXPECT_EQ(groups.IndexOf(QStringLiteral(" sexo ")), 1);
    EXPECT_EQ(groups.IndexOf(QStringLiteral("Sexo")), -1);
    EXPECT_EQ(groups.IndexOf(QString::fromUtf8("opinión")), 2);
}

TEST(TGruposVar, IndexesOutsideTheGroupsAreIgnored)
{
    TGruposVar groups = ThreeGroups();
    // An index of -1, one past the end or far past it returns an empty name, leaves the
    // description output untouched and deletes nothing.
    for (int bad : {-1, 3, 100}) {
        EXPECT_EQ(groups.GetGroupName(bad), QString()) << bad;
        EXPECT_EQ(Description(groups, bad), QStringLiteral("<none>")) << bad;
        groups.DeleteGroup(bad);
        EXPECT_EQ(groups.Count(), 3) << bad;
    }
    // Group 3 (equal to Count), group -2 and variable -1 are all ignored, so the map stays 0, 1,
    // 2, -1, 1.
    groups.SetVariableGroup(3, 3);
    groups.SetVariableGroup(3, -2);
    groups.SetVariableGroup(-1, 0);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 1, 2, -1, 1}));
    EXPECT_EQ(groups.GetVariableGroup(-1), -1);
    EXPECT_EQ(groups.GetVariableGroup(5), -1);
    EXPECT_EQ(Description(groups, 2), QStringLiteral("third"));
}

// Deleting group k sets its variables to -1 and shifts every later group down by one. Deleting 0
// turns 0, 1, 2, -1, 1 into -1, 0, 1, -1, 0.
TEST(TGruposVar, DeletingAGroupRenumbersTheLaterGroupsInTheMap)
{
    struct Case
    {
        int deleted;
        QStringList names;
        std::vector<int> map;
    };
    const std::vector<Case> cases = {
        {0, {QStringLiteral("B"), QStringLiteral("C")}, {-1, 0, 1, -1, 0}},
        {1, {QStringLiteral("A"), QStringLiteral("C")}, {0, -1, 1, -1, -1}},
        {2, {QStringLiteral("A"), QStringLiteral("B")}, {0, 1, -1, -1, 1}},
    };
    for (const Case &c : cases) {
        TGruposVar groups = ThreeGroups();
        groups.DeleteGroup(c.deleted);
        EXPECT_EQ(Names(groups), c.names) << c.deleted;
        EXPECT_EQ(Map(groups), c.map) << c.deleted;
    }
    TGruposVar groups = ThreeGroups();
    groups.DeleteGroup(0);
    // Descriptions shift along with the names, so B's description is now at index 0.
    EXPECT_EQ(Description(groups, 0), QStringLiteral("second"));
}

// Assigning a variable past the end pads the gap with -1: setting variable 8 fills 6 and 7 with
// -1. Even assigning -1 grows the map, whereas ClearVariableGroup past the end does not.
TEST(TGruposVar, SettingAGroupPastTheMapEndPadsWithNone)
{
    TGruposVar groups = ThreeGroups();
    groups.SetVariableGroup(5, 2);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 1, 2, -1, 1, 2}));
    groups.SetVariableGroup(8, 0);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 1, 2, -1, 1, 2, -1, -1, 0}));
    groups.SetVariableGroup(9, -1);
    EXPECT_EQ(groups.MapCount(), 10);
    groups.ClearVariableGroup(8);
    groups.ClearVariableGroup(42);
    EXPECT_EQ(groups.GetVariableGroup(8), -1);
    EXPECT_EQ(groups.MapCount(), 10);
}

// A move takes the entry out at from and puts it back at to. For 0→4, the list 0, 1, 2, -1, 1
// becomes 1, 2, -1, 1, 0. A destination of 5 (past the last index) or a source of -1 leaves the
// map unchanged.
TEST(TGruposVar, MapFollowsMovedAndDeletedVariables)
{
    struct Case
    {
        int from;
        int to;
        std::vector<int> map;
    };
    const std::vector<Case> moves = {
        {0, 4, {1, 2, -1, 1, 0}}, {4, 0, {1, 0, 1, 2, -1}}, {1, 2, {0, 2, 1, -1, 1}},
        {2, 2, {0, 1, 2, -1, 1}}, {0, 5, {0, 1, 2, -1, 1}}, {-1, 0, {0, 1, 2, -1, 1}},
    };
    for (const Case &c : moves) {
        TGruposVar groups = ThreeGroups();
        groups.MoveVariable(c.from, c.to);
        EXPECT_EQ(Map(groups), c.map) << c.from << " -> " << c.to;
    }

    TGruposVar groups = ThreeGroups();
    // Deleting a variable drops its entry; indexes 4 (now past the end) and -1 are ignored.
    groups.DeleteVariable(1);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 2, -1, 1}));
    groups.DeleteVariable(4);
    groups.DeleteVariable(-1);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 2, -1, 1}));
}

// Inserting at the end appends, and inserting beyond it pads with -1: at 7, the slots 5 and 6
// become -1. A group of -1 inserts a none entry. A group outside 0..2 or a variable of -1 inserts
// nothing at all.
TEST(TGruposVar, MapFollowsInsertedVariables)
{
    struct Case
    {
        int variable;
        int group;
        std::vector<int> map;
    };
    // ThreeGroups: 0, 1, 2, -1, 1.
    const std::vector<Case> inserts = {
        {0, 2, {2, 0, 1, 2, -1, 1}}, {2, -1, {0, 1, -1, 2, -1, 1}},
        {5, 0, {0, 1, 2, -1, 1, 0}}, {7, 1, {0, 1, 2, -1, 1, -1, -1, 1}},
        {-1, 0, {0, 1, 2, -1, 1}},   {1, 3, {0, 1, 2, -1, 1}},
        {1, -2, {0, 1, 2, -1, 1}},
    };
    for (const Case &c : inserts) {
        TGruposVar groups = ThreeGroups();
        groups.InsertVariable(c.variable, c.group);
        EXPECT_EQ(Map(groups), c.map) << c.variable << " in " << c.group;
    }
}

// Clear leaves the object usable, and groups can be added again afterwards.
TEST(TGruposVar, ClearRemovesGroupsAndEmptiesTheMap)
{
    TGruposVar groups = ThreeGroups();
    groups.Clear();
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_EQ(groups.MapCount(), 0);
    EXPECT_EQ(groups.GetVariableGroup(0), -1);
    groups.AddGroup(QStringLiteral("A"), QString());
    EXPECT_EQ(groups.Count(), 1);
}

// Entries cut off by shrinking are lost: growing back from 2 to 4 gives -1 where groups 2 and -1
// were.
TEST(TGruposVar, SetVariableCountCutsOrExtendsTheMap)
{
    TGruposVar groups = ThreeGroups();
    groups.SetVariableCount(2);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 1}));
    groups.SetVariableCount(4);
    EXPECT_EQ(Map(groups), (std::vector<int>{0, 1, -1, -1}));
}

// With no groups, both text sizes are zero. A map of two unassigned variables then adds its count
// and two none entries, and an empty map adds only its zero count.
TEST(TGruposVar, BlockWithoutGroupsHoldsTwoZeroSizesThenTheMap)
{
    EXPECT_EQ(Block(TGruposVar(2)).toHex(' '),
              QByteArray::fromHex("00000000 00000000 02000000 ffffffff ffffffff").toHex(' '));
    EXPECT_EQ(Block(TGruposVar()).toHex(' '),
              QByteArray::fromHex("00000000 00000000 00000000").toHex(' '));
}

TEST(TGruposVar, BlockHoldsNamesAndDescriptionsAsLinesAndTheMap)
{
    TGruposVar groups(3);
    groups.AddGroup(QStringLiteral("Edad"), QString());
    groups.AddGroup(QString::fromUtf8("Sí"), QStringLiteral("x"));
    groups.SetVariableGroup(0, 1);
    groups.SetVariableGroup(2, 0);
    // The names text is 10 bytes: "Edad\r\n" is 6 and "S\xED\r\n" is 4, so the accented letter
    // takes a single byte. The empty first description still writes its line break, giving 5
    // bytes. The map then holds 3 entries.
    const QByteArray expected = QByteArray::fromHex("0a000000") + QByteArray("Edad\r\nS\xED\r\n") +
                                QByteArray::fromHex("05000000") + QByteArray("\r\nx\r\n") +
                                QByteArray::fromHex("03000000 01000000 ffffffff 00000000");
    EXPECT_EQ(Block(groups).toHex(' '), expected.toHex(' '));
}

TEST(TGruposVar, RoundTripKeepsNamesDescriptionsAndMapPaired)
{
    TGruposVar groups(4);
    groups.AddGroup(QStringLiteral("A"), QString());
    groups.AddGroup(QString::fromUtf8("Año"), QString());
    groups.AddGroup(QStringLiteral("C"), QStringLiteral("la tercera"));
    groups.SetVariableGroup(1, 2);
    groups.SetVariableGroup(3, 1);

    // The target starts with a different map length and an old group; a successful load replaces
    // both.
    TGruposVar loaded(7);
    loaded.AddGroup(QStringLiteral("old"), QString());
    ByteReader reader(Block(groups));
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    // The reader must stop exactly at the end of the block, leaving nothing unread for whatever
    // follows in the stream.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(Names(loaded), Names(groups));
    EXPECT_EQ(Description(loaded, 0), QString());
    EXPECT_EQ(Description(loaded, 1), QString());
    EXPECT_EQ(Description(loaded, 2), QStringLiteral("la tercera"));
    EXPECT_EQ(Map(loaded), (std::vector<int>{-1, 2, -1, 1}));
}

// A CR LF pair inside a name becomes two blanks and a lone LF becomes one. Each text therefore
// stays a single line, and descriptions stay paired with their names on reading.
TEST(TGruposVar, LineBreaksInsideATextAreWrittenAsBlanks)
{
    TGruposVar groups(1);
    groups.AddGroup(QStringLiteral("A\r\nB"), QStringLiteral("one\ntwo"));
    groups.AddGroup(QStringLiteral("C"), QStringLiteral("three"));
    groups.SetVariableGroup(0, 1);
    TGruposVar loaded;
    ByteReader reader(Block(groups));
    ASSERT_TRUE(loaded.LoadFromStream(reader));
    EXPECT_EQ(Names(loaded), (QStringList{QStringLiteral("A  B"), QStringLiteral("C")}));
    EXPECT_EQ(Description(loaded, 0), QStringLiteral("one two"));
    EXPECT_EQ(Description(loaded, 1), QStringLiteral("three"));
    EXPECT_EQ(loaded.GetVariableGroup(0), 1);
}

// Lines break at CR LF, at a lone LF or at a lone CR, and a final break adds no empty name. "\n\r"
// counts as two breaks, leaving an empty name between them. Both descriptions and the map are
// written as empty, with size zero.
TEST(TGruposVar, ReadingSplitsLinesAtCrLfOrCrLf)
{
    struct Case
    {
        QByteArray text;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\rB", {"A", "", "B"}},
        {"A\n\r\nB\r\n", {"A", "", "B"}},
        {"A\n\rB", {"A", "", "B"}},
        {"\r\n", {""}},
    };
    for (const Case &c : cases) {
        ByteWriter w;
        w.writeInt32(static_cast<std::int32_t>(c.text.size()));
        w.writeBytes(c.text);
        w.writeInt32(0);
        w.writeInt32(0);
        TGruposVar groups;
        ByteReader reader(w.data());
        ASSERT_TRUE(groups.LoadFromStream(reader)) << c.text.toHex().constData();
        EXPECT_EQ(Names(groups), c.names) << c.text.toHex().constData();
        // Every group has a description, empty when the block gave none.
        EXPECT_EQ(Description(groups, groups.Count() - 1), QString());
    }
}

// In the first block, a description size larger than the remaining bytes makes the load fail, and
// the previous group survives. In the second, missing descriptions are filled with empty ones, and
// map entries naming groups that do not exist (2 and -7 with only two groups) become -1.
TEST(TGruposVar, DamagedBlockIsReadIntoConsistentGroups)
{
    ByteWriter w;
    w.writeInt32(6);
    w.writeBytes("A\r\nB\r\n");
    w.writeInt32(20);
    w.writeBytes("1\r\n2\r\n"); // far fewer bytes than the size announces
    TGruposVar bad;
    bad.AddGroup(QStringLiteral("keep"), QString());
    ByteReader reader(w.data());
    EXPECT_FALSE(bad.LoadFromStream(reader));
    EXPECT_EQ(Names(bad), QStringList{QStringLiteral("keep")});

    ByteWriter w2;
    w2.writeInt32(6);
    w2.writeBytes("A\r\nB\r\n");
    w2.writeInt32(3);
    w2.writeBytes("d\r\n");
    w2.writeInt32(4);
    for (std::int32_t g : {1, 2, -7, 0})
        w2.writeInt32(g);
    TGruposVar groups;
    ByteReader reader2(w2.data());
    ASSERT_TRUE(groups.LoadFromStream(reader2));
    EXPECT_EQ(Description(groups, 0), QStringLiteral("d"));
    EXPECT_EQ(Description(groups, 1), QString());
    EXPECT_EQ(Map(groups), (std::vector<int>{1, -1, -1, 0}));
}

// Every prefix of a valid block, from empty up to one byte short, must fail with the old groups
// and map intact.
TEST(TGruposVar, BlockCutShortAtAnyLengthFailsAndChangesNothing)
{
    TGruposVar source(3);
    source.AddGroup(QStringLiteral("Uno"), QStringLiteral("primero"));
    source.AddGroup(QStringLiteral("Dos"), QString());
    source.SetVariableGroup(2, 1);
    const QByteArray block = Block(source);
    for (qsizetype n = 0; n < block.size(); ++n) {
        TGruposVar groups(1);
        groups.AddGroup(QStringLiteral("old"), QStringLiteral("d"));
        groups.SetVariableGroup(0, 0);
        ByteReader reader(block.left(n));
        EXPECT_FALSE(groups.LoadFromStream(reader)) << n;
        EXPECT_EQ(Names(groups), QStringList{QStringLiteral("old")}) << n;
        EXPECT_EQ(Map(groups), std::vector<int>{0}) << n;
    }
}

// Each block announces a text size or map count that is negative or far beyond the bytes present.
// Reading must fail and leave both the groups and the map empty.
TEST(TGruposVar, HostileSizesAndCountsFailCleanly)
{
    const std::vector<QByteArray> blocks = {
        QByteArray::fromHex("ffffffff 00000000 00000000"),
        QByteArray::fromHex("ffffff7f 00000000 00000000"),
        QByteArray::fromHex("00000000 f0ffffff 00000000"),
        QByteArray::fromHex("00000000 00000000 ffffffff"),
        QByteArray::fromHex("00000000 00000000 ffffff7f 01000000"),
    };
    for (const QByteArray &block : blocks) {
        TGruposVar groups;
        ByteReader reader(block);
        EXPECT_FALSE(groups.LoadFromStream(reader)) << block.toHex(' ').constData();
        EXPECT_EQ(groups.Count(), 0);
        EXPECT_EQ(groups.MapCount(), 0);
    }
}

// The extension block writes nothing. Loading one accepts any bytes and leaves the groups as they
// are.
TEST(TGruposVar, ExtensionBlockIsEmpty)
{
    ByteWriter w;
    TGruposVar().SaveExtension(w);
    EXPECT_EQ(w.size(), 0);
    TGruposVar groups = ThreeGroups();
    ByteReader reader(QByteArray("ignored"));
    EXPECT_TRUE(groups.LoadExtension(reader));
    EXPECT_EQ(groups.Count(), 3);
}
