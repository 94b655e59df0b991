/*
 * Tests SettingsStore, which keeps keys and typed values for each root in a registry-export text
 * file in the test configuration folder and is used only through static calls: writes, reads,
 * listings, deletions and the batched UpdateStrings. Most tests either write through the store or
 * put hand-made bytes in the root's file with WriteAll. They then check two things: what the store
 * reads back, and the exact bytes it writes on its next change. Topics covered are case-blind
 * names, damaged or foreign encodings, kept comments, numbered .damaged copies, non-plain files at
 * the path, rereading only after a change, and the folder flush. Some assertions, such as the root
 * holding only "Software", hold only if each test starts without a settings file. The concurrency
 * tests start this same test binary again, filtered to a child-only test, so that several
 * processes rewrite one file at once.
 */
#include "platform/SettingsStore.h"

#include "platform/FolderSync.h"
#include "support/NormalUser.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

using vexaldrin::SettingsRoot;
using vexaldrin::SettingsStore;
using vexaldrin::SettingsValue;

namespace {

// Every test below except TheTwoRootsAreSeparate uses this root, whose file FileExportFormat
// expects to be HKEY_LOCAL_MACHINE.reg in the test configuration folder.
constexpr SettingsRoot LM = SettingsRoot::LocalMachine;

// Returns an empty array both for a missing file and for an empty one, so checks that must tell
// these apart use QFile::exists as well.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT inside this void helper returns only from the helper. If the open fails, the calling
// test goes on against whatever file was there before. Truncate makes shorter contents fully
// replace longer ones.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString StringOf(const QString &key, const QString &name)
{
    const auto value = SettingsStore::ReadValue(LM, key, name);
    return value && value->IsString() ? value->text : QStringLiteral("<none>");
}

} // namespace

// Each call spells the same key and value differently: leading and trailing backslashes, and mixed
// case. The listings must show the spelling stored first ("Software", "Internes", "Reg"), never a
// later one such as "SOFTWARE" or "REG".
TEST(SettingsStore, NamesCompareWithoutCaseAndKeepTheirStoredSpelling)
{
    // The key has backslashes at both ends, yet the read below, with none and with other case,
    // must find the same value.
    ASSERT_TRUE(SettingsStore::WriteInteger(LM, QStringLiteral("\\Software\\QUAR\\Internes\\"),
                                            QStringLiteral("Reg"), 1));
    const auto read = SettingsStore::ReadValue(LM, QStringLiteral("software\\quar\\INTERNES"),
                                               QStringLiteral("reg"));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->IsInteger());
    EXPECT_EQ(read->number, 1);

    // The value is rewritten as a string under "REG", and the key path uses yet another case.
    // ValueNames below must still list one value, spelled "Reg".
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("SOFTWARE\\quar\\internes"),
                                           QStringLiteral("REG"), QStringLiteral("x")));
    ASSERT_TRUE(SettingsStore::CreateKey(LM, QStringLiteral("software\\QUAR\\Otra")));
    EXPECT_EQ(SettingsStore::ValueNames(LM, QStringLiteral("Software\\QUAR\\Internes")),
              QStringList{QStringLiteral("Reg")});
    // An empty key names the root. "Otra" was created through "software\\QUAR", yet only one
    // top-level key may exist.
    EXPECT_EQ(SettingsStore::SubKeyNames(LM, QString()), QStringList{QStringLiteral("Software")});
    EXPECT_EQ(SettingsStore::SubKeyNames(LM, QStringLiteral("Software\\QUAR")),
              (QStringList{QStringLiteral("Internes"), QStringLiteral("Otra")}));
    EXPECT_EQ(StringOf(QStringLiteral("Software\\QUAR\\Internes"), QStringLiteral("reg")),
              QStringLiteral("x"));
}

TEST(SettingsStore, ValuesRoundTripWithTheirType)
{
    // One row per value: its name, whether it is an integer, and the text or number to write.
    struct Case
    {
        const char *name;
        bool integer;
        QString text;
        std::int32_t number;
    };
    // The names include the empty string, which the export writes as @ for the key's default
    // value, and a literal "@", which must stay a separate named value. The integers cover both
    // 32-bit ends; the minimum is written as a subtraction because a literal 2147483648 does not
    // fit in an int.
    const std::vector<Case> cases = {
        {"Texto", false, QStringLiteral("C:\\Datos\\\"uno\""), 0},
        {"Vacio", false, QString(), 0},
        {"Acentos", false, QStringLiteral("Información ñ € ü"), 0},
        {"Lineas", false, QStringLiteral("uno\r\ndos\tfin"), 0},
        {"Largo", false, QStringLiteral("línea\n").repeated(40), 0},
        {"", false, QStringLiteral("por defecto"), 0},
        {"@", false, QStringLiteral("arroba"), 0},
        {"Cero", true, QString(), 0},
        {"Menos", true, QString(), -1},
        {"Max", true, QString(), 2147483647},
        {"Min", true, QString(), -2147483647 - 1},
    };
    const QString key = QStringLiteral("Software\\Tipos");
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        if (c.integer)
            ASSERT_TRUE(SettingsStore::WriteInteger(LM, key, name, c.number)) << c.name;
        else
            ASSERT_TRUE(SettingsStore::WriteString(LM, key, name, c.text)) << c.name;
    }
    // Reads start only after every write, so each value must survive the later rewrites of the
    // same key's section.
    for (const Case &c : cases) {
        const auto value = SettingsStore::ReadValue(LM, key, QString::fromUtf8(c.name));
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(value->IsInteger(), c.integer) << c.name;
        if (c.integer)
            EXPECT_EQ(value->number, c.number) << c.name;
        else
            EXPECT_EQ(value->text, c.text) << c.name;
    }
    // A value written with the other type takes it.
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("cero"), QStringLiteral("1")));
    // "cero" matches "Cero" without case, so writing it as a string replaces the integer stored
    // above.
    EXPECT_TRUE(SettingsStore::ReadValue(LM, key, QStringLiteral("Cero"))->IsString());
}

TEST(SettingsStore, FileIsARegistryExport)
{
    // The leading and trailing backslashes must vanish from the section header written below.
    const QString key = QStringLiteral("\\Software\\A\\");
    ASSERT_TRUE(SettingsStore::WriteInteger(LM, key, QStringLiteral("Reg"), 1));
    ASSERT_TRUE(
        SettingsStore::WriteString(LM, key, QStringLiteral("Ruta"), QStringLiteral("C:\\x\"ñ\"")));
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QString(), QStringLiteral("def")));
    ASSERT_TRUE(SettingsStore::WriteInteger(LM, key, QStringLiteral("Neg"), -2));
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("Dos"), QStringLiteral("a\rb")));
    // The file name is the root's full name with a .reg suffix, inside the folder the test
    // environment provides.
    EXPECT_EQ(SettingsStore::FilePath(LM),
              vexaldrin::test::TestConfigDir() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"));
    // Derivation of each expected line. The parent key gets an empty section of its own, and the
    // file ends with a blank line. Integers are dword with eight hex digits, so -2 appears as its
    // two's complement fffffffe. Backslash and quote are escaped, while ñ stays as its UTF-8 bytes
    // C3 B1. The empty name is @. "a\rb" cannot sit on one quoted line, so it goes out as hex(1)
    // UTF-16LE: 61,00 for a, 0d,00 for CR, 62,00 for b, then 00,00 to end it.
    EXPECT_EQ(ReadAll(SettingsStore::FilePath(LM)),
              QByteArray("Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\Software]\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
                         "\"Reg\"=dword:00000001\n"
                         "\"Ruta\"=\"C:\\\\x\\\"\xC3\xB1\\\"\"\n"
                         "@=\"def\"\n"
                         "\"Neg\"=dword:fffffffe\n"
                         "\"Dos\"=hex(1):61,00,0d,00,62,00,00,00\n"
                         "\n"));
}

TEST(SettingsStore, ReadsAnExportWrittenElsewhere)
{
    // CRLF line ends, a byte-order mark, continuation lines and a repeated name (the later
    // line wins).
    WriteAll(SettingsStore::FilePath(LM), "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Prog]\r\n"
                                          "\"Nombre\"=\"uno\"\r\n"
                                          "\"Hex\"=hex(1):68,00,\\\r\n"
                                          "  6f,00,6c,00,\\\r\n"
                                          "  61,00,00,00\r\n"
                                          "\"Nombre\"=\"dos\"\r\n"
                                          "\"Num\"=dword:0000002A\r\n");
    // Two "Nombre" lines exist, and the later "dos" must win. Neither the SOFTWARE section nor the
    // name needs to match the case of the lookup.
    EXPECT_EQ(StringOf(QStringLiteral("Software\\prog"), QStringLiteral("nombre")),
              QStringLiteral("dos"));
    // The hex(1) data runs over three lines joined by trailing backslashes with indented
    // continuations, and the test expects it to read as "hola".
    EXPECT_EQ(StringOf(QStringLiteral("Software\\prog"), QStringLiteral("hex")),
              QStringLiteral("hola"));
    EXPECT_EQ(SettingsStore::ReadValue(LM, QStringLiteral("Software\\Prog"), QStringLiteral("Num"))
                  ->number,
              42);
    // Keys implied by a deeper section exist.
    EXPECT_TRUE(SettingsStore::KeyExists(LM, QStringLiteral("software")));
    // No write has happened yet, so this shows only that reading by itself makes no copy.
    EXPECT_FALSE(QFile::exists(SettingsStore::FilePath(LM) + QStringLiteral(".damaged")));
}

TEST(SettingsStore, MissingKeysAndValuesReadAsAbsentAndCreateNothing)
{
    // Each read of a missing key or value must answer absent without writing anything, as the file
    // check below confirms.
    EXPECT_FALSE(SettingsStore::ReadValue(LM, QStringLiteral("Software\\No"), QStringLiteral("x")));
    EXPECT_FALSE(SettingsStore::KeyExists(LM, QStringLiteral("Software\\No")));
    EXPECT_TRUE(SettingsStore::SubKeyNames(LM, QStringLiteral("Software")).isEmpty());
    EXPECT_FALSE(QFile::exists(SettingsStore::FilePath(LM)));
    // The root counts as existing even when no file exists.
    EXPECT_TRUE(SettingsStore::KeyExists(LM, QString()));

    ASSERT_TRUE(SettingsStore::CreateKey(LM, QStringLiteral("Software\\Si")));
    EXPECT_TRUE(SettingsStore::KeyExists(LM, QStringLiteral("software\\si")));
    EXPECT_FALSE(SettingsStore::ReadValue(LM, QStringLiteral("Software\\Si"), QStringLiteral("x")));
}

TEST(SettingsStore, TheTwoRootsAreSeparate)
{
    // ClassesRoot has a file of its own, HKEY_CLASSES_ROOT.reg. A key name starting with a dot is
    // an ordinary name, and ".KVT" must find ".kvt".
    ASSERT_TRUE(SettingsStore::WriteString(SettingsRoot::ClassesRoot, QStringLiteral(".kvt"),
                                           QString(), QStringLiteral("ArchivosQRN6")));
    EXPECT_FALSE(SettingsStore::KeyExists(LM, QStringLiteral(".kvt")));
    EXPECT_TRUE(
        QFile::exists(vexaldrin::test::TestConfigDir() + QStringLiteral("/HKEY_CLASSES_ROOT.reg")));
    EXPECT_EQ(SettingsStore::ReadValue(SettingsRoot::ClassesRoot, QStringLiteral(".KVT"), QString())
                  ->text,
              QStringLiteral("ArchivosQRN6"));
}

TEST(SettingsStore, NamesWithLineBreaksAreRefused)
{
    // A CR or LF in a key name or a value name makes the call fail before anything is written, so
    // no file appears.
    EXPECT_FALSE(SettingsStore::WriteString(LM, QStringLiteral("A\nB"), QStringLiteral("x"),
                                            QStringLiteral("y")));
    EXPECT_FALSE(SettingsStore::WriteString(LM, QStringLiteral("A"), QStringLiteral("x\ry"),
                                            QStringLiteral("y")));
    EXPECT_FALSE(SettingsStore::CreateKey(LM, QStringLiteral("A\r")));
    EXPECT_FALSE(QFile::exists(SettingsStore::FilePath(LM)));
}

TEST(SettingsStore, AWriteByAnotherWriterIsSeenAtOnce)
{
    const QString key = QStringLiteral("Software\\P");
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), QStringLiteral("uno")));
    EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("uno"));
    // The file is replaced behind the store's back. The next read must already return "otro", so a
    // cached copy of the file must never outlive a change on disk.
    WriteAll(SettingsStore::FilePath(LM), "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                                          "\"v\"=\"otro\"\n");
    EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("otro"));
}

TEST(SettingsStore, AWriteReplacesTheFileInsteadOfRewritingIt)
{
    const QString key = QStringLiteral("Software\\P");
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), QStringLiteral("uno")));
    const QByteArray before = ReadAll(SettingsStore::FilePath(LM));
    // This handle is opened before the write, so it holds the file as it was.
    QFile old(SettingsStore::FilePath(LM));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), QStringLiteral("dos")));
    // A reader that had the file open still reads the whole earlier file.
    EXPECT_EQ(old.readAll(), before);
    EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("dos"));
    // Nothing is left beside it: no temporary file, no lock.
    EXPECT_EQ(QDir(vexaldrin::test::TestConfigDir()).entryList(QDir::Files),
              (QStringList{QStringLiteral("HKEY_LOCAL_MACHINE.reg"), QStringLiteral("win.ini")}));
}

TEST(SettingsStore, DamagedFileGivesItsReadableLinesAndIsKeptBeforeTheNextWrite)
{
    // The damage types, in order: an unterminated quote, a line that is no entry, hex data without
    // a text type, a dword that is not hex, and a section of another root. "Software\\Q" follows
    // all of them and must still read.
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                               "\"bueno\"=\"si\"\n"
                               "\"roto\"=\"sin cierre\n"
                               "basura \xFF\xFE sin sentido\n"
                               "\"bin\"=hex:01,02\n"
                               "\"num\"=dword:zz\n"
                               "[HKEY_CURRENT_USER\\Otro]\n"
                               "\"ajeno\"=\"x\"\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Q]\n"
                               "\"n\"=dword:00000007\n";
    const QString path = SettingsStore::FilePath(LM);
    WriteAll(path, damaged);

    // Lines before the first unreadable one still give their values.
    EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("bueno")),
              QStringLiteral("si"));
    EXPECT_FALSE(
        SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("roto")));
    EXPECT_FALSE(
        SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("num")));
    EXPECT_EQ(
        SettingsStore::ReadValue(LM, QStringLiteral("Software\\Q"), QStringLiteral("n"))->number,
        7);
    // Reading alone never touches the file, however damaged it is.
    EXPECT_EQ(ReadAll(path), damaged) << "reading changes nothing";

    // The first write after a damaged read keeps the file as it was under path.damaged before
    // replacing it. The readable values must survive this write.
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                           QStringLiteral("nuevo"), QStringLiteral("1")));
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("bueno")),
              QStringLiteral("si"));
    EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("nuevo")),
              QStringLiteral("1"));
    EXPECT_EQ(
        SettingsStore::ReadValue(LM, QStringLiteral("Software\\Q"), QStringLiteral("n"))->number,
        7);

    // The rewritten file is whole again: later writes keep no further copies.
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                           QStringLiteral("otro"), QStringLiteral("2")));
    // Once rewritten, the file reads whole, so a further write adds no .damaged.1.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged.1")));

    // A second damage gets a copy of its own.
    WriteAll(path, "no es un registro\n");
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("X"), QStringLiteral("y"),
                                           QStringLiteral("z")));
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged.1")), QByteArray("no es un registro\n"));
}

TEST(SettingsStore, AContinuationNeverCrossesAKeyHeaderOrABlankLine)
{
    const QString path = SettingsStore::FilePath(LM);
    // "" puts the next section header right after the continuation mark, and "\n" puts a blank
    // line in between. In both cases the cut value is dropped and the next section survives both
    // parsing and rewriting.
    for (const char *between : {"", "\n"}) {
        WriteAll(path, QByteArray("Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                                  "\"cortado\"=hex(1):68,00,\\\n") +
                           between +
                           "[HKEY_LOCAL_MACHINE\\Software\\Q]\n"
                           "\"siguiente\"=\"sigue\"\n");
        EXPECT_FALSE(
            SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("cortado")));
        EXPECT_EQ(StringOf(QStringLiteral("Software\\Q"), QStringLiteral("siguiente")),
                  QStringLiteral("sigue"));
        EXPECT_EQ(SettingsStore::ValueNames(LM, QStringLiteral("Software\\P")), QStringList());
        // The next write keeps the key that followed.
        ASSERT_TRUE(
            SettingsStore::WriteInteger(LM, QStringLiteral("Software\\P"), QStringLiteral("n"), 1));
        EXPECT_EQ(StringOf(QStringLiteral("Software\\Q"), QStringLiteral("siguiente")),
                  QStringLiteral("sigue"));
        EXPECT_TRUE(ReadAll(path).contains("\"siguiente\"=\"sigue\""));
    }
}

TEST(SettingsStore, ADamagedHexValueStopsAtTheNextValueLine)
{
    // The cut value's last line asks for a continuation; the next line starts a value of its
    // own (named, or the key's default) and is read as such.
    for (const char *next : {"\"siguiente\"=\"sigue\"\n", "@=\"sigue\"\n"}) {
        WriteAll(SettingsStore::FilePath(LM), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                                                         "\"cortado\"=hex(1):68,00,\\\n") +
                                                  next + "\"otro\"=dword:00000007\n");
        EXPECT_FALSE(
            SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("cortado")))
            << next;
        // A line starting with @ is the key's default value, which ReadValue looks up with an
        // empty name.
        const QString name = next[0] == '@' ? QString() : QStringLiteral("siguiente");
        EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), name), QStringLiteral("sigue")) << next;
        EXPECT_EQ(
            SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("otro"))
                ->number,
            7)
            << next;
    }
}

TEST(SettingsStore, AValueCutInsideItsDataReadsAsAbsent)
{
    // Cuts: a dword with seven digits, a dword with no digits, hex(1) data ending without a zero
    // code unit, hex(1) data with an odd byte count, a continuation mark on the file's last line,
    // and hex(1) with no bytes at all.
    const char *cuts[] = {
        "\"v\"=dword:0000002\n",         "\"v\"=dword:\n",
        "\"v\"=hex(1):68,00,6f,00\n",    "\"v\"=hex(1):68,00,00\n",
        "\"v\"=hex(1):68,00,6f,00,\\\n", "\"v\"=hex(1):\n",
    };
    for (const char *cut : cuts) {
        WriteAll(SettingsStore::FilePath(LM), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                         "[HKEY_LOCAL_MACHINE\\Software\\P]\n") +
                                                  cut);
        EXPECT_FALSE(
            SettingsStore::ReadValue(LM, QStringLiteral("Software\\P"), QStringLiteral("v")))
            << cut;
    }
}

TEST(SettingsStore, ATextHoldingNulIsRefusedOnWriting)
{
    const QString key = QStringLiteral("Software\\P");
    const QString withNul = QStringLiteral("antes") + QChar(0) + QStringLiteral("despues");
    // A text with a NUL is refused outright. Nothing is stored and no file is created.
    EXPECT_FALSE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), withNul));
    EXPECT_FALSE(SettingsStore::ReadValue(LM, key, QStringLiteral("v")));
    EXPECT_FALSE(QFile::exists(SettingsStore::FilePath(LM)));
}

TEST(SettingsStore, ANulInsideAValueMakesItsLineUnreadableAndKeptWithACopy)
{
    const QString path = SettingsStore::FilePath(LM);
    const QString key = QStringLiteral("Software\\P");
    // The first two rows pass explicit lengths so that QByteArray keeps the bytes after the
    // embedded zero, which a C string would cut off.
    const struct {
        const char *what;
        QByteArray line;
    } cases[] = {
        {"a quoted text", QByteArray("\"UltimDir\"=\"/home/ana/estudios\0/2026\"", 36)},
        {"a quoted name", QByteArray("\"Ultim\0Dir\"=\"/home\"", 19)},
        {"a text in hex with more after its zero", "\"UltimDir\"=hex(1):61,00,00,00,62,00,00,00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the copy each round means the check below sees this round's file, not a copy
        // moved aside to .damaged.1.
        QFile::remove(path + QStringLiteral(".damaged"));
        const QByteArray file = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\Software\\P]\n" +
                                c.line + "\n\"lang\"=\"es\"\n";
        WriteAll(path, file);
        EXPECT_FALSE(SettingsStore::ReadValue(LM, key, QStringLiteral("UltimDir")));
        EXPECT_EQ(StringOf(key, QStringLiteral("lang")), QStringLiteral("es"));
        // The write is to an unrelated value. It is what makes the store keep the unreadable line
        // and copy the damaged file.
        ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("x"), QStringLiteral("y")));
        // The line stays whole, as a comment, and the file as it was beside it.
        EXPECT_TRUE(ReadAll(path).contains("\n;" + c.line + "\n"));
        EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), file);
        // The line is now a comment, so it still gives no value after the rewrite.
        EXPECT_FALSE(SettingsStore::ReadValue(LM, key, QStringLiteral("UltimDir")));
    }
    // Zeros alone after the end of a text in hex lose nothing.
    WriteAll(path, "Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                   "\"v\"=hex(1):61,00,00,00,00,00\n");
    // Extra zero code units after a hex(1) text's terminating zero do not make it unreadable, so
    // the text reads as "a".
    EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("a"));
}

namespace {

// Ends the test program when a step blocks longer than it may: a read that waits on a FIFO or
// reads a device without end fails instead of holding the run.
class Watchdog
{
public:
    // The thread waits for m_over with a time limit. The predicate form covers spurious wakeups
    // and a destructor that runs before the wait starts. The blocked store call on the test's own
    // thread cannot be interrupted, so only aborting the process ends it.
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
                  std::fputs("a settings file held the store\n", stderr);
                  std::abort();
              }
          })
    {
    }
    // The flag is set under the mutex, so it cannot change between the thread's predicate check
    // and its wait. The join waits for the thread to exit before the members it uses are
    // destroyed.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    // Declared last so that the mutex, condition variable and flag are built before the thread
    // starts using them.
    std::thread m_thread;
};

} // namespace

TEST(SettingsStore, OnlyAPlainFileIsReadAndNothingElseIsReplaced)
{
    const QString path = SettingsStore::FilePath(LM);
    const QString key = QStringLiteral("Software\\P");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const struct {
        const char *what;
        std::function<bool()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        {
            // The scope covers only the three store calls, so the watchdog's thread is joined
            // before the checks below.
            const Watchdog watchdog(20);
            EXPECT_FALSE(SettingsStore::ReadValue(LM, key, QStringLiteral("v")));
            EXPECT_FALSE(SettingsStore::KeyExists(LM, key));
            // The write must fail, so the FIFO or link is not replaced with a plain file.
            EXPECT_FALSE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), QStringLiteral("1")));
        }
        const QFileInfo left(path);
        // exists() follows the link, and isSymLink() also accepts a link whose target is gone.
        // Either way, something must still be at the path.
        EXPECT_TRUE(left.exists() || left.isSymLink());
        // The path must not have become a plain file.
        EXPECT_FALSE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        // A non-plain file is never copied aside as damaged.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
        ASSERT_TRUE(QFile::remove(path));
    }
    // A plain file past the size limit is not read either.
    {
        // A valid value followed by 17 MiB of comment filler. The value must still read as absent,
        // so size alone is enough for the store to refuse the file.
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray start = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\P]\n\"v\"=\"1\"\n";
        big.write(start);
        big.write(QByteArray(17 * 1024 * 1024, ';'));
    }
    EXPECT_FALSE(SettingsStore::ReadValue(LM, key, QStringLiteral("v")));
}

TEST(SettingsStore, RewritingKeepsTheBlankLinesBetweenKeptBlocksAndALinesOwnCarriageReturns)
{
    const QString path = SettingsStore::FilePath(LM);
    const QString key = QStringLiteral("Software\\P");
    // Each case pairs a starting file with the bytes expected after one write. In the first case
    // the foreign section becomes a comment and the run of two blank lines before it becomes one.
    // In the second, CRs inside comment lines stay while the value line loses its CR. In the
    // third, CRLF endings become LF, but the line ending in CR CR LF keeps one CR.
    const struct {
        const char *what;
        QByteArray file;
        QByteArray written;
    } cases[] = {
        {"blocks of comments and an unreadable line",
         "Windows Registry Editor Version 5.00\n\n"
         "; bloque uno\n"
         "; sigue\n"
         "\n"
         "; bloque dos\n"
         "\n"
         "\n"
         "[HKEY_CURRENT_USER\\Otro]\n"
         "\n"
         "; bloque tres\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
         "\"a\"=\"1\"\n",
         "Windows Registry Editor Version 5.00\n\n"
         "; bloque uno\n"
         "; sigue\n"
         "\n"
         "; bloque dos\n"
         "\n"
         ";[HKEY_CURRENT_USER\\Otro]\n"
         "\n"
         "; bloque tres\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software]\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
         "\"a\"=\"1\"\n"
         "\"x\"=\"y\"\n"
         "\n"},
        {"carriage returns of the lines in a file of line feeds",
         "Windows Registry Editor Version 5.00\n\n"
         "; final de linea de otro sistema\r\n"
         "; dos\rpartes\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
         "\"a\"=\"1\"\r\n",
         "Windows Registry Editor Version 5.00\n\n"
         "; final de linea de otro sistema\r\n"
         "; dos\rpartes\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software]\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
         "\"a\"=\"1\"\n"
         "\"x\"=\"y\"\n"
         "\n"},
        {"a file of CR LF, one line with a CR of its own",
         "Windows Registry Editor Version 5.00\r\n\r\n"
         "; uno\r\n"
         "; dos\r\r\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\r\n"
         "\"a\"=\"1\"\r\n",
         "Windows Registry Editor Version 5.00\n\n"
         "; uno\n"
         "; dos\r\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software]\n"
         "\n"
         "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
         "\"a\"=\"1\"\n"
         "\"x\"=\"y\"\n"
         "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.file);
        EXPECT_EQ(StringOf(key, QStringLiteral("a")), QStringLiteral("1"));
        ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("x"), QStringLiteral("y")));
        // Comparing as std::string makes a failure print both files as text.
        EXPECT_EQ(ReadAll(path).toStdString(), c.written.toStdString());
        // Written again, the file stays as it is.
        ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("x"), QStringLiteral("y")));
        EXPECT_EQ(ReadAll(path).toStdString(), c.written.toStdString());
        EXPECT_EQ(StringOf(key, QStringLiteral("a")), QStringLiteral("1"));
    }
}

TEST(SettingsStore, OnceEveryDamagedCopyIsTakenTheOldestGivesWay)
{
    const QString path = SettingsStore::FilePath(LM);
    // Fills path.damaged and path.damaged.1 through path.damaged.99, each holding its own number.
    for (int n = 0; n < 100; ++n)
        WriteAll(path + QStringLiteral(".damaged") +
                     (n == 0 ? QString() : QStringLiteral(".%1").arg(n)),
                 "copia " + QByteArray::number(n));
    WriteAll(path, "no es un registro\n");
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("A"), QStringLiteral("b"),
                                           QStringLiteral("c")));
    // With every copy name taken, the new damaged file takes the plain .damaged name, which held
    // "copia 0". Numbers 1 to 99 keep what they had.
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), QByteArray("no es un registro\n"));
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged.1")), QByteArray("copia 1"));
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged.99")), QByteArray("copia 99"));
    EXPECT_EQ(StringOf(QStringLiteral("A"), QStringLiteral("b")), QStringLiteral("c"));
}

TEST(SettingsStore, AFolderInTheLockFilesPlaceFailsTheWriteAtOnce)
{
    const QString path = SettingsStore::FilePath(LM);
    // A folder sits where the write's lock file would go.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".lock")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SettingsStore::WriteString(LM, QStringLiteral("A"), QStringLiteral("b"),
                                            QStringLiteral("c")));
    // The lock's own timeout is ten seconds.
    EXPECT_LT(timer.elapsed(), 5000);
    // The failed write creates no settings file.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SettingsStore, TheFileIsReadAgainOnlyAfterItChanged)
{
    const QString key = QStringLiteral("Software\\P");
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), QStringLiteral("uno")));
    // Counts reads of the file from disk, not calls to the store.
    const std::uint64_t before = SettingsStore::FileReadCount();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("uno"));
        EXPECT_TRUE(SettingsStore::KeyExists(LM, key));
    }
    // Forty reads and key checks after the store's own write must reach the disk zero times.
    EXPECT_EQ(SettingsStore::FileReadCount(), before) << "its own write is known";

    // Another program's file in its place is read at the next call.
    const QString path = SettingsStore::FilePath(LM);
    const QString other = path + QStringLiteral(".otro");
    WriteAll(other, "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                    "\"v\"=\"dos\"\n");
    ASSERT_TRUE(QFile::remove(path));
    // The new file is put in place by rename, as another program would save it. The very next call
    // must notice it and read it exactly once.
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_EQ(StringOf(key, QStringLiteral("v")), QStringLiteral("dos"));
    EXPECT_EQ(SettingsStore::FileReadCount(), before + 1);
}

TEST(SettingsStore, AFileThatCannotBeReadOrCopiedIsNeverReplaced)
{
    // A folder where the file should be: nothing can be read, so nothing may be written over it.
    const QString path = SettingsStore::FilePath(LM);
    // A folder at the file's path, with an entry inside so that it is not empty.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/dentro")));
    EXPECT_FALSE(SettingsStore::ReadValue(LM, QStringLiteral("A"), QStringLiteral("b")));
    EXPECT_FALSE(SettingsStore::WriteString(LM, QStringLiteral("A"), QStringLiteral("b"),
                                            QStringLiteral("c")));
    // The refused write leaves the folder and its contents in place.
    EXPECT_TRUE(QDir(path + QStringLiteral("/dentro")).exists());
}

TEST(SettingsStore, DeletingAKeyRemovesItsWholeTreeAndNothingElse)
{
    // "Bx" and "B2" begin with the same letter as the key deleted below. They must survive, so
    // only whole path parts under Soft\\A\\B count as its tree.
    const QStringList keys = {
        QStringLiteral("Soft\\A\\B\\C\\D\\E"),
        QStringLiteral("Soft\\A\\B\\C2"),
        QStringLiteral("Soft\\A\\Bx"),
        QStringLiteral("Soft\\A\\B2\\C"),
        QStringLiteral("Soft\\A"),
    };
    for (const QString &key : keys)
        ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("v"), key));

    // Outer backslashes and lower case still name Soft\\A\\B.
    EXPECT_TRUE(SettingsStore::DeleteKey(LM, QStringLiteral("\\soft\\a\\b\\")));
    EXPECT_FALSE(SettingsStore::KeyExists(LM, QStringLiteral("Soft\\A\\B")));
    EXPECT_FALSE(SettingsStore::KeyExists(LM, QStringLiteral("Soft\\A\\B\\C\\D\\E")));
    EXPECT_FALSE(SettingsStore::KeyExists(LM, QStringLiteral("Soft\\A\\B\\C2")));
    EXPECT_EQ(SettingsStore::SubKeyNames(LM, QStringLiteral("Soft\\A")),
              (QStringList{QStringLiteral("Bx"), QStringLiteral("B2")}));
    EXPECT_EQ(StringOf(QStringLiteral("Soft\\A"), QStringLiteral("v")), QStringLiteral("Soft\\A"));
    EXPECT_EQ(StringOf(QStringLiteral("Soft\\A\\B2\\C"), QStringLiteral("v")),
              QStringLiteral("Soft\\A\\B2\\C"));

    // Deleting a key that is already gone returns false.
    EXPECT_FALSE(SettingsStore::DeleteKey(LM, QStringLiteral("Soft\\A\\B")));
    // The root itself cannot be deleted.
    EXPECT_FALSE(SettingsStore::DeleteKey(LM, QString()));
    // Deleting the top key in any case takes everything, leaving the root without subkeys.
    EXPECT_TRUE(SettingsStore::DeleteKey(LM, QStringLiteral("SOFT")));
    EXPECT_TRUE(SettingsStore::SubKeyNames(LM, QString()).isEmpty());
}

TEST(SettingsStore, DeletingAValueLeavesTheOthers)
{
    const QString key = QStringLiteral("K");
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(SettingsStore::WriteInteger(LM, key, QStringLiteral("b"), 2));
    // The name matches "a" without case. A second delete of the same value then fails because it
    // is gone, and a delete in a missing key fails as well.
    EXPECT_TRUE(SettingsStore::DeleteValue(LM, key, QStringLiteral("A")));
    EXPECT_FALSE(SettingsStore::DeleteValue(LM, key, QStringLiteral("a")));
    EXPECT_FALSE(SettingsStore::DeleteValue(LM, QStringLiteral("Nada"), QStringLiteral("b")));
    EXPECT_EQ(SettingsStore::ValueNames(LM, key), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(SettingsStore::KeyExists(LM, key));
}

// Run only as a child of the test below: writes its share of values into the folder it is given.
TEST(SettingsStoreChildProcess, WritesItsShareWhenStartedByTheConcurrencyTest)
{
    // The parent sets this variable. Without it the test is skipped, so it runs only as a child.
    const QString dir = qEnvironmentVariable("VEXALDRIN_TEST_CHILD_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "only runs as a child process";
    // The child uses the parent's configuration folder before any store call, so both write one
    // file.
    qputenv("VEXALDRIN_CONFIG_DIR", dir.toUtf8());
    const QString id = qEnvironmentVariable("VEXALDRIN_TEST_CHILD_ID");
    // Names carry the child's id prefix, so every writer's 40 names are distinct.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\Concurrente"),
                                               id + QString::number(i), id));
    }
}

TEST(SettingsStore, WritersInSeveralProcessesLoseNoValue)
{
    std::vector<std::unique_ptr<QProcess>> children;
    const QStringList ids = {QStringLiteral("hijo1_"), QStringLiteral("hijo2_")};
    for (const QString &id : ids) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEXALDRIN_TEST_CHILD_DIR"), vexaldrin::test::TestConfigDir());
        env.insert(QStringLiteral("VEXALDRIN_TEST_CHILD_ID"), id);
        child->setProcessEnvironment(env);
        // The child's stderr appears in this test's output, which shows its assertion failures.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same binary again, filtered to the child-only test.
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=SettingsStoreChildProcess.*")});
        children.push_back(std::move(child));
    }
    // The parent writes its own 40 values while the children run, so three processes rewrite the
    // file at once.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\Concurrente"),
                                               QStringLiteral("padre_") + QString::number(i),
                                               QStringLiteral("padre_")));
    }
    for (auto &child : children) {
        // Each child gets 120000 ms, two minutes, to finish.
        ASSERT_TRUE(child->waitForFinished(120000));
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child->exitCode(), 0);
    }
    const QStringList names =
        SettingsStore::ValueNames(LM, QStringLiteral("Software\\Concurrente"));
    // Three writers with 40 names each make 120. A write lost between one writer's read and
    // rewrite would leave fewer.
    EXPECT_EQ(names.size(), 120);
    for (const QString &id : {ids[0], ids[1], QStringLiteral("padre_")}) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(StringOf(QStringLiteral("Software\\Concurrente"), id + QString::number(i)),
                      id);
    }
}

TEST(SettingsStore, TrailingBlanksAreIgnoredWhenReadingAndTheLinesSurviveTheNextWrite)
{
    const QString path = SettingsStore::FilePath(LM);
    // Spaces and tabs end the header, the section line and every value line, including the line
    // that ends with the continuation mark.
    WriteAll(path, "Windows Registry Editor Version 5.00 \t\r\n\r\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\QUAR\\Internes]  \r\n"
                   "\"lang\"=\"en\" \r\n"
                   "\"Fitxer1\"=\"/datos/a b.kvt\"\t\t\r\n"
                   "\"reg\"=dword:00000001   \r\n"
                   "\"Hex\"=hex(1):68,00,\\  \r\n"
                   "  69,00,00,00 \r\n"
                   "@=\"defecto\" \r\n");
    const QString key = QStringLiteral("Software\\QUAR\\Internes");
    EXPECT_EQ(StringOf(key, QStringLiteral("lang")), QStringLiteral("en"));
    EXPECT_EQ(StringOf(key, QStringLiteral("Fitxer1")), QStringLiteral("/datos/a b.kvt"));
    EXPECT_EQ(SettingsStore::ReadValue(LM, key, QStringLiteral("reg"))->number, 1);
    EXPECT_EQ(StringOf(key, QStringLiteral("Hex")), QStringLiteral("hi"));
    EXPECT_EQ(StringOf(key, QString()), QStringLiteral("defecto"));

    // The program's next write (its last folder) keeps every value; nothing was damaged.
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("UltimDir"),
                                           QStringLiteral("/datos")));
    // The rewrite drops the trailing blanks and CRs and adds sections for the parent keys. "Hex"
    // holds no CR, so it goes out as a quoted "hi" rather than hex(1).
    EXPECT_EQ(ReadAll(path), QByteArray("Windows Registry Editor Version 5.00\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software]\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\QUAR]\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\QUAR\\Internes]\n"
                                        "\"lang\"=\"en\"\n"
                                        "\"Fitxer1\"=\"/datos/a b.kvt\"\n"
                                        "\"reg\"=dword:00000001\n"
                                        "\"Hex\"=\"hi\"\n"
                                        "@=\"defecto\"\n"
                                        "\"UltimDir\"=\"/datos\"\n"
                                        "\n"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
}

TEST(SettingsStore, AUtf16FileWithItsByteOrderMarkIsReadAndWrittenBackInTheStoresOwnFormat)
{
    const QString exported = QStringLiteral(
        "\uFEFFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0\\Internes]\r\n"
        "\"lang\"=\"es\"\r\n"
        "\"UltimDir\"=\"C:\\\\Datos\\\\Año 2024\"\r\n"
        "\"Reg\"=dword:00000001\r\n"
        "\"Linea\"=hex(1):61,00,0d,00,62,00,00,00\r\n");
    QByteArray bytes;
    // Builds UTF-16LE by hand, low byte first, one code unit per QChar. The byte-order mark U+FEFF
    // becomes FF FE.
    for (QChar c : exported) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString path = SettingsStore::FilePath(LM);
    WriteAll(path, bytes);

    const QString key = QStringLiteral("Software\\QUAR\\Zelvan Vexaldrin 6.0\\Internes");
    EXPECT_EQ(StringOf(key, QStringLiteral("lang")), QStringLiteral("es"));
    EXPECT_EQ(StringOf(key, QStringLiteral("UltimDir")), QStringLiteral("C:\\Datos\\Año 2024"));
    // The file spells the name "Reg", and lookup is by "reg" without case.
    EXPECT_EQ(SettingsStore::ReadValue(LM, key, QStringLiteral("reg"))->number, 1);
    EXPECT_EQ(StringOf(key, QStringLiteral("Linea")), QStringLiteral("a\rb"));

    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("lang"), QStringLiteral("en")));
    // The rewrite is UTF-8 with LF endings. It keeps the stored "SOFTWARE" spelling, writes "Año"
    // with the bytes C3 B1, and leaves "Linea" as hex(1) because it holds a CR.
    EXPECT_EQ(ReadAll(path),
              QByteArray("Windows Registry Editor Version 5.00\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR]\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0]\n"
                         "\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\QUAR\\Zelvan Vexaldrin 6.0\\Internes]\n"
                         "\"lang\"=\"en\"\n"
                         "\"UltimDir\"=\"C:\\\\Datos\\\\A\xC3\xB1o 2024\"\n"
                         "\"Reg\"=dword:00000001\n"
                         "\"Linea\"=hex(1):61,00,0d,00,62,00,00,00\n"
                         "\n"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));

    // A UTF-16 file cut in the middle of a character is read as far as it goes and kept.
    WriteAll(path, bytes.left(bytes.size() - 1));
    // Dropping the last byte leaves half a code unit at the end. Everything before it still reads.
    EXPECT_EQ(StringOf(key, QStringLiteral("lang")), QStringLiteral("es"));
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("x"), QStringLiteral("y")));
    // The next write keeps the cut bytes as they were under .damaged.
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), bytes.left(bytes.size() - 1));
}

TEST(SettingsStore, NothingWrittenByHandIsDroppedByALaterWrite)
{
    const QString path = SettingsStore::FilePath(LM);
    // Holds a header with no blank line after it, indented and plain comments, and a "ruta" whose
    // single backslash is unescaped. It also holds hex data without a text type, a continued text
    // that lacks its terminating zero, and another root's section.
    const QByteArray byHand = "Windows Registry Editor Version 5.00\n"
                              "; Ajustes de la oficina\n"
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                              "; el idioma de todos\n"
                              "\"lang\"=\"es\"\n"
                              "  ;sangrado\n"
                              "\"ruta\"=\"C:\\datos\"\n"
                              "\"bin\"=hex:01,02\n"
                              "\"cortado\"=hex(1):68,00,\\\n"
                              "  69,00\n"
                              "\"n\"=dword:00000007\n"
                              "[HKEY_CURRENT_USER\\Otro]\n"
                              "\"ajeno\"=\"x\"\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\Q]\n"
                              "\"q\"=\"1\"\n";
    WriteAll(path, byHand);
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                           QStringLiteral("nuevo"), QStringLiteral("1")));

    // Comments stay as they were, where they were; lines that cannot be read stay as comments
    // beside them; the file as it was is kept as well.
    EXPECT_EQ(ReadAll(path), QByteArray("Windows Registry Editor Version 5.00\n"
                                        "\n"
                                        "; Ajustes de la oficina\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software]\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                                        "; el idioma de todos\n"
                                        "\"lang\"=\"es\"\n"
                                        "  ;sangrado\n"
                                        ";\"ruta\"=\"C:\\datos\"\n"
                                        ";\"bin\"=hex:01,02\n"
                                        ";\"cortado\"=hex(1):68,00,\\\n"
                                        ";  69,00\n"
                                        "\"n\"=dword:00000007\n"
                                        "\"nuevo\"=\"1\"\n"
                                        "\n"
                                        ";[HKEY_CURRENT_USER\\Otro]\n"
                                        ";\"ajeno\"=\"x\"\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Q]\n"
                                        "\"q\"=\"1\"\n"
                                        "\n"));
    // The hand-made file was not fully readable, so it is kept as it was.
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), byHand);
    // Only the readable values and the new one exist; the commented lines give none.
    EXPECT_EQ(SettingsStore::ValueNames(LM, QStringLiteral("Software\\P")),
              (QStringList{QStringLiteral("lang"), QStringLiteral("n"), QStringLiteral("nuevo")}));

    // The file reads whole now: deleting the key's default value, or writing again, keeps every
    // comment and makes no further copy.
    const QByteArray whole = ReadAll(path);
    // Software\\P has no default value, so the delete returns false.
    EXPECT_FALSE(SettingsStore::DeleteValue(LM, QStringLiteral("Software\\P"), QString()));
    // The write repeats a value already stored. It must leave every byte as it is and make no new
    // copy.
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\Q"), QStringLiteral("q"),
                                           QStringLiteral("1")));
    EXPECT_EQ(ReadAll(path).toStdString(), whole.toStdString());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged.1")));

    // Deleting a key takes the comments inside it; those standing apart stay.
    ASSERT_TRUE(SettingsStore::DeleteKey(LM, QStringLiteral("Software\\P")));
    // The section of Software\\P goes together with the comments inside it. The top comment, the
    // commented foreign section and the parent Software key stay.
    EXPECT_EQ(ReadAll(path).toStdString(), "Windows Registry Editor Version 5.00\n"
                                           "\n"
                                           "; Ajustes de la oficina\n"
                                           "\n"
                                           "[HKEY_LOCAL_MACHINE\\Software]\n"
                                           "\n"
                                           ";[HKEY_CURRENT_USER\\Otro]\n"
                                           ";\"ajeno\"=\"x\"\n"
                                           "\n"
                                           "[HKEY_LOCAL_MACHINE\\Software\\Q]\n"
                                           "\"q\"=\"1\"\n"
                                           "\n");
}

TEST(SettingsStore, AFileInWindows1252KeepsItsTextsAndGetsACopyOnlyForABrokenByte)
{
    const QString path = SettingsStore::FilePath(LM);
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\P]\r\n";
    const struct {
        const char *what;
        QByteArray value;
        QString read;
        // Whether this case's file must be copied aside as damaged on the next write.
        bool copyKept;
    } cases[] = {
        // An encoding the store reads: nothing was damaged.
        {"clean Windows-1252", "\"/datos/A\xF1o \x80\"", QStringLiteral("/datos/Año €"), false},
        // 0x81 is no character of the code page.
        {"a byte Windows-1252 leaves undefined", "\"/datos/A\xF1o \x81\"",
         QStringLiteral("/datos/Año \u0081"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path + QStringLiteral(".damaged"));
        // A Windows-1252 file with CRLF endings, in which only the "dir" value holds bytes of 0x80
        // or above.
        const QByteArray ansi = header + "\"dir\"=" + c.value + "\r\n";
        WriteAll(path, ansi);
        EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("dir")), c.read);
        ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                               QStringLiteral("x"), QStringLiteral("y")));
        // After the rewrite the text still reads the same, so converting it to the store's own
        // format changed nothing.
        EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("dir")), c.read);
        EXPECT_EQ(QFile::exists(path + QStringLiteral(".damaged")), c.copyKept);
        if (c.copyKept) {
            EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), ansi);
        }
    }
}

TEST(SettingsStore, AFileWithoutItsHeaderLineIsReadWholeAndGetsNoCopy)
{
    const QString path = SettingsStore::FilePath(LM);
    // Holds no "Windows Registry Editor" header line at all.
    WriteAll(path, "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                   "\"lang\"=\"en\"\n"
                   "\"Fitxer1\"=\"/datos/a.kvt\"\n");
    EXPECT_EQ(StringOf(QStringLiteral("Software\\P"), QStringLiteral("lang")), QStringLiteral("en"));
    ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                           QStringLiteral("UltimDir"), QStringLiteral("/datos")));
    // A missing header alone does not count as damage, so no copy is made.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
    // Written back whole, with its header line.
    EXPECT_EQ(ReadAll(path), QByteArray("Windows Registry Editor Version 5.00\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software]\n"
                                        "\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\P]\n"
                                        "\"lang\"=\"en\"\n"
                                        "\"Fitxer1\"=\"/datos/a.kvt\"\n"
                                        "\"UltimDir\"=\"/datos\"\n"
                                        "\n"));
}

TEST(SettingsStore, TheFolderIsFlushedOnceTheNewFileIsInPlace)
{
    const QString path = SettingsStore::FilePath(LM);
    QStringList flushed;
    bool written = false;
    {
        // The hook gets the flushed folder's path. It records the path, and whether the new value
        // is already in the file at that moment.
        const vexaldrin::ScopedFolderSyncHook hook([&](const QString &folder) {
            flushed.append(folder);
            written = ReadAll(path).contains("\"UltimDir\"=\"/datos\"");
        });
        ASSERT_TRUE(SettingsStore::WriteString(LM, QStringLiteral("Software\\P"),
                                               QStringLiteral("UltimDir"), QStringLiteral("/datos")));
    }
    // Exactly one flush, and of the file's own folder.
    EXPECT_EQ(flushed, QStringList{QFileInfo(path).absolutePath()});
    // The new contents were already in place when the flush happened.
    EXPECT_TRUE(written);
}

TEST(SettingsStore, UpdatingSeveralTextsReadsChangesAndWritesThemInOneGo)
{
    const QString key = QStringLiteral("Software\\Lista");
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("n")};
    ASSERT_TRUE(SettingsStore::WriteString(LM, key, QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(SettingsStore::WriteInteger(LM, key, QStringLiteral("n"), 5));
    QStringList seen;
    // The callback gets the texts in the order of names and changes them in place; only its change
    // to "b" is stored.
    ASSERT_TRUE(SettingsStore::UpdateStrings(LM, key, names, [&](QStringList &texts) {
        seen = texts;
        texts[1] = QStringLiteral("2");
    }));
    // A missing value and one that is no text read as "".
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QString(), QString()}));
    EXPECT_EQ(StringOf(key, QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(StringOf(key, QStringLiteral("b")), QStringLiteral("2"));
    // The integer "n" reached the callback as "" and stayed "". Entries left unchanged are not
    // written, so the integer keeps 5.
    EXPECT_EQ(SettingsStore::ReadValue(LM, key, QStringLiteral("n"))->number, 5);
    // Nothing changed is nothing written, and no failure.
    const QByteArray before = ReadAll(SettingsStore::FilePath(LM));
    // A callback that changes nothing writes nothing and still reports success.
    EXPECT_TRUE(SettingsStore::UpdateStrings(LM, key, names, [](QStringList &) {}));
    EXPECT_EQ(ReadAll(SettingsStore::FilePath(LM)), before);
    // What cannot be written is told.
    EXPECT_FALSE(SettingsStore::UpdateStrings(LM, key, names, [](QStringList &texts) {
        // A NUL in a changed text makes the whole update fail.
        texts[0] = QString(QChar(0));
    }));
}

// Programs counting in one value at the same moment: each count is read and written under one
// lock, so none is lost.
TEST(SettingsStore, UpdatesInSeveralProcessesAtOnceLoseNothing)
{
    const QString key = QStringLiteral("Software\\Concurrente");
    constexpr int kPrograms = 3;
    constexpr int kCounts = 30;
    // Three children run at once, and each adds one to "cuenta" 30 times within three minutes.
    const vexaldrin::test::NormalUserRun run = vexaldrin::test::RunInChildrenAtOnce(
        kPrograms, std::chrono::minutes(3), [&](int) {
            bool counted = true;
            for (int i = 0; i < kCounts; ++i) {
                counted &= SettingsStore::UpdateStrings(
                    LM, key, {QStringLiteral("cuenta")}, [](QStringList &texts) {
                        // toInt() gives 0 for the missing or empty text, so the first count stores
                        // "1".
                        texts[0] = QString::number(texts[0].toInt() + 1);
                    });
            }
            return counted;
        });
    EXPECT_EQ(run.outcome, vexaldrin::test::NormalUserRun::Outcome::Passed) << run.reason;
    // The total is 90 only if no count was read by one process while another was between its read
    // and its write.
    EXPECT_EQ(StringOf(key, QStringLiteral("cuenta")), QString::number(kPrograms * kCounts));
}
