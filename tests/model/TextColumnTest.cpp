/*
 * Checks TTextColumn, a column of text lines, in four ways. A long run of random edits is mirrored
 * on ReferenceColumn, a plain QStringList with the same rules for negative, out-of-range and
 * past-the-end indices, and the two must hold the same lines. The stored form is checked byte for
 * byte: every line ends in CR LF, a separator can be replaced on the way in and out, and
 * characters with no byte in the code page are written as '?'. The last tests read the stored form
 * through a ByteReader and keep lines of more than 2^23 characters.
 */
#include "model/kinds/TextColumn.h"

#include "platform/ByteStream.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace {

// The column's behaviour written plainly over a list of texts.
class ReferenceColumn
{
public:
    QStringList lines;

    // Grows the list with empty lines up to n and never shrinks it.
    void Pad(int n)
    {
        while (lines.size() < n)
            lines.append(QString());
    }
    void Set(int record, const QString &text)
    {
        if (record < 0)
            return;
        // Setting past the end first pads with empty lines; on three lines, setting record 5
        // leaves records 3 and 4 empty.
        Pad(record + 1);
        lines[record] = text;
    }
    void Insert(int index, const QString &text)
    {
        if (index < 0)
            return;
        // Inserting at an index past the end pads up to that index, so the new line lands exactly
        // there.
        Pad(index);
        lines.insert(index, text);
    }
    void Delete(int a, int b)
    {
        b = std::min(b, int(lines.size()) - 1);
        if (a < 0 || b < a)
            return;
        lines.remove(a, b - a + 1);
    }
    void Exchange(int a, int b)
    {
        if (a < 0 || b < 0)
            return;
        // Swapping past the end pads first, so a line can be moved to an index that did not exist.
        Pad(std::max(a, b) + 1);
        lines.swapItemsAt(a, b);
    }
    void Truncate(int n)
    {
        // Only shrinks; a count at or past the size, or a negative count, changes nothing.
        if (n >= 0 && n < lines.size())
            lines.resize(n);
    }
};

TEST(TextColumn, EveryEditKeepsTheLinesAPlainListWouldHold)
{
    // A fixed seed makes every run the same, so a failing step number can be replayed.
    std::mt19937 random(7);
    const auto text = [&random] {
        // Short and long lines, so that lines shrink in place and grow elsewhere, and enough
        // churn for the buffer to be compacted many times.
        const int length = random() % 4 == 0 ? int(random() % 200) : int(random() % 12);
        QString line;
        for (int i = 0; i < length; ++i)
            line.append(QChar(u'a' + char16_t(random() % 26)));
        // Now and then a character outside the code page, which changes how the line is held.
        if (length > 0 && random() % 8 == 0)
            line[int(random() % length)] = QChar(0x03a9);
        return line;
    };
    TTextColumn column;
    ReferenceColumn reference;
    for (int step = 0; step < 20000; ++step) {
        const int count = reference.lines.size();
        // Indices run from -1 to count + 1, so every edit also meets a negative index and indices
        // past the end.
        const int record = int(random() % (count + 3)) - 1;
        const int other = int(random() % (count + 3)) - 1;
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: {
            const QString line = text();
            column.Set(record, line);
            reference.Set(record, line);
            break;
        }
        case 3:
            // A line set from a line of the column itself.
            if (count > 0) {
                const int from = int(random() % count);
                const QString line = column.Get(from);
                const qsizetype cut = line.size() / 2;
                // The new line is the second half of another line of the column; a seven-character
                // line has cut 3 and gives its last four characters.
                column.Set(record, QStringView(line).mid(cut));
                reference.Set(record, reference.lines.at(from).mid(cut));
            }
            break;
        case 4: {
            const QString line = text();
            // Append returns the new line count.
            EXPECT_EQ(column.Append(line), count + 1);
            reference.lines.append(line);
            break;
        }
        case 5: {
            const QString line = text();
            column.Insert(record, line);
            reference.Insert(record, line);
            break;
        }
        case 6:
            column.Delete(record, other);
            reference.Delete(record, other);
            break;
        case 7:
            column.Exchange(record, other);
            reference.Exchange(record, other);
            break;
        case 8:
            // Truncate is rare because it can drop most of the lines at once.
            if (random() % 20 == 0) {
                column.Truncate(record);
                reference.Truncate(record);
            } else {
                column.Delete(record);
                reference.Delete(record, record);
            }
            break;
        default:
            // EnsureCount reports true only when it had to grow.
            EXPECT_EQ(column.EnsureCount(record), record > count);
            reference.Pad(record);
            break;
        }
        ASSERT_EQ(column.Count(), reference.lines.size()) << step;
        // The count is compared at every step, but the full line list only every 97 steps or while
        // it is short, to keep 20000 steps affordable.
        if (step % 97 == 0 || reference.lines.size() < 8) {
            ASSERT_EQ(column.Lines(), reference.lines) << step;
        }
    }
    EXPECT_EQ(column.Lines(), reference.lines);
    // Indices outside the column read as empty text.
    EXPECT_EQ(column.Get(-1), QString());
    EXPECT_EQ(column.Get(column.Count()), QString());
    column.Clear();
    EXPECT_EQ(column.Count(), 0);
}

TEST(TextColumn, StoredFormReplacesTheSeparatorBothWays)
{
    const QByteArray stored("1;2;3\r\n\r\n+\r\n12;5\r\n");
    struct Case
    {
        const char *memory; // the separator in memory
        QStringList lines;
    };
    const Case cases[] = {
        {";", {"1;2;3", "", "+", "12;5"}},
        {",", {"1,2,3", "", "+", "12,5"}},
        {" ; ", {"1 ; 2 ; 3", "", "+", "12 ; 5"}},
    };
    for (const Case &c : cases) {
        const QString separator = QString::fromLatin1(c.memory);
        TTextColumn column;
        // FromStored takes the file separator and then the one kept in memory; ToStored below
        // takes them in the opposite order, memory first. Lines without a separator, the empty
        // line and "+", pass unchanged.
        column.FromStored(stored, QStringLiteral(";"), separator);
        EXPECT_EQ(column.Lines(), c.lines) << c.memory;
        // The stored bytes come back exactly, whichever separator memory used.
        EXPECT_EQ(column.ToStored(separator, QStringLiteral(";")), stored) << c.memory;
        EXPECT_EQ(column.Lines(), c.lines) << "writing leaves the column as it was";
    }
}

TEST(TextColumn, TextOutsideTheCodePageReadsBackAsTypedAndIsWrittenWithQuestionMarks)
{
    // What a user may type: characters of the code page, characters outside it (written as
    // '?'), a pair of surrogates (two '?'), the C1 control the code page has no byte for and
    // one of the five undefined bytes it keeps.
    struct Case
    {
        QString typed;
        QByteArray stored;
    };
    const Case cases[] = {
        {QStringLiteral("a\u00f1o \u20ac\u2030"), QByteArray("a\xf1o \x80\x89")},
        {QStringLiteral("\u03a9"), QByteArray("?")},
        {QStringLiteral("x\u03a9y\u2260"), QByteArray("x?y?")},
        {QStringLiteral("\U0001F600!"), QByteArray("?" "?!")},
        {QStringLiteral("\u0080\u0081"), QByteArray("?\x81")},
        {QString(), QByteArray()},
    };
    TTextColumn column;
    QByteArray stored;
    QStringList read;
    for (const Case &c : cases) {
        column.Append(c.typed);
        stored += c.stored + "\r\n";
        // Stored bytes read back as Latin-1, except 0x80 and 0x89, which the code page reads as
        // U+20AC and U+2030.
        read.append(QString::fromLatin1(c.stored)
                        .replace(QChar(0x80), QChar(0x20ac))
                        .replace(QChar(0x89), QChar(0x2030)));
    }
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(column.Get(i), cases[i].typed) << i;
    EXPECT_EQ(column.ToStored().toHex(), stored.toHex());
    // StoredSize counts the CR LF pairs too, so it equals the written byte count.
    EXPECT_EQ(column.StoredSize(), stored.size());

    TTextColumn back;
    back.FromStored(stored);
    // A '?' written for a lost character reads back as '?', so only lines of code-page characters
    // round-trip.
    EXPECT_EQ(back.Lines(), read);

    // A line changes form both ways, and edits around it keep every line.
    column.Set(0, QStringLiteral("\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9"));
    column.Set(1, QStringLiteral("plain"));
    column.Insert(1, QStringLiteral("\u2260"));
    column.Delete(3);
    column.Exchange(0, 4);
    // Traced: after the two Sets the Insert gives [Ω×8, ≠, plain, xΩy≠, 😀!, U+0080 U+0081, empty].
    // Delete(3) drops xΩy≠, and Exchange(0, 4) swaps the first line with U+0080 U+0081.
    EXPECT_EQ(column.Lines(),
              QStringList({QStringLiteral("\u0080\u0081"), QStringLiteral("\u2260"),
                           QStringLiteral("plain"), QStringLiteral("\U0001F600!"),
                           QStringLiteral("\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9\u03a9"),
                           QString()}));
    // The separator of a multiple response is replaced in lines of either form.
    TTextColumn codes;
    codes.Append(QStringLiteral("1,\u03a9,2"));
    codes.Append(QStringLiteral("3,4"));
    // Ω has no byte, so "1,Ω,2" is written as "1;?;2" while the separator is replaced.
    EXPECT_EQ(codes.ToStored(QStringLiteral(","), QStringLiteral(";")), QByteArray("1;?;2\r\n3;4\r\n"));
    EXPECT_EQ(codes.ToStored(QStringLiteral(","), QStringLiteral(" ; ")),
              QByteArray("1 ; ? ; 2\r\n3 ; 4\r\n"));
    // Writing with a replaced separator leaves the lines in memory untouched.
    EXPECT_EQ(codes.Lines(), QStringList({QStringLiteral("1,\u03a9,2"), QStringLiteral("3,4")}));
}

TEST(TextColumn, ReadsItsStoredFormStraightFromAFileReader)
{
    // More lines than the reader's window holds, between two other values of the file.
    TTextColumn written;
    for (int i = 0; i < 120000; ++i)
        written.Append(i % 1000 == 0 ? QString() : QStringLiteral("l\u00ednea %1").arg(i));
    vexaldrin::ByteWriter writer;
    // The values 77 and 88 around the column check that reading consumes exactly the column's
    // bytes.
    writer.writeInt32(77);
    written.WriteStored(writer, QStringLiteral("a"), QStringLiteral(","));
    writer.writeInt32(88);
    QBuffer device;
    device.setData(writer.data());
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    vexaldrin::ByteReader reader(&device, writer.size());
    std::int32_t value = 0;
    std::int32_t size = 0;
    // WriteStored put a byte size before the lines; it is read here and handed to ReadStored.
    ASSERT_TRUE(reader.readInt32(value) && reader.readInt32(size));
    // More than a MiB of lines, so the read crosses the reader's window several times.
    ASSERT_GT(size, 1 << 20);
    TTextColumn column;
    // ReadStored takes the separators in the order opposite to WriteStored above.
    ASSERT_TRUE(column.ReadStored(reader, size, QStringLiteral(","), QStringLiteral("a")));
    EXPECT_EQ(column.Lines(), written.Lines());
    ASSERT_TRUE(reader.readInt32(value));
    EXPECT_EQ(value, 88);
    EXPECT_TRUE(reader.atEnd());

    // A file cut inside the lines leaves the column as it was.
    QBuffer cut;
    // Keeps 77, the size and about half the lines, so the size promises more bytes than remain.
    cut.setData(writer.data().left(size / 2));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    vexaldrin::ByteReader shortReader(&cut, writer.size());
    ASSERT_TRUE(shortReader.readInt32(value) && shortReader.readInt32(size));
    EXPECT_FALSE(column.ReadStored(shortReader, size));
    // The refused read kept the earlier 120000 lines, not a partial column.
    EXPECT_EQ(column.Count(), 120000);
    EXPECT_EQ(column.Get(1), QStringLiteral("l\u00ednea 1"));
    vexaldrin::ByteReader empty(QByteArray(4, 'x'));
    // Asking for 5 bytes from 4 and asking for a negative size are both refused and change
    // nothing.
    EXPECT_FALSE(column.ReadStored(empty, 5));
    EXPECT_FALSE(column.ReadStored(empty, -1));
    EXPECT_EQ(column.Count(), 120000);
}

TEST(TextColumn, LinesOfMoreThanEightMillionCharactersAreKeptWhole)
{
    // Past the length a line's place holds in itself.
    constexpr qsizetype Long = (qsizetype(1) << 23) + 5;
    QByteArray stored("corta\r\n");
    stored += QByteArray(Long, 'x') + "\r\n" + "fin";
    TTextColumn column;
    column.FromStored(stored);
    ASSERT_EQ(column.Count(), 3);
    EXPECT_EQ(column.Get(0), QStringLiteral("corta"));
    EXPECT_EQ(column.View(1).size(), Long);
    EXPECT_EQ(column.Get(1), QString(Long, QLatin1Char('x')));
    EXPECT_EQ(column.Get(2), QStringLiteral("fin"));
    // ToStored ends every line with CR LF, including "fin", which had none in the input.
    EXPECT_EQ(column.ToStored(), stored + "\r\n");

    // A long typed line outside the code page, shortened in place, then compacted away.
    QString typed(Long + 1, QChar(0x03a9));
    column.Set(0, typed);
    EXPECT_EQ(column.Get(0), typed);
    // The new line is shorter than the old one, so it is written over the old place, which the
    // deletes below then remove.
    column.Set(0, QStringView(typed).left(Long - 2));
    EXPECT_EQ(column.Get(0), typed.left(Long - 2));
    column.Delete(1);
    column.Delete(0);
    EXPECT_EQ(column.Lines(), QStringList({QStringLiteral("fin")}));
    EXPECT_EQ(column.ToStored(), QByteArray("fin\r\n"));
}

} // namespace
