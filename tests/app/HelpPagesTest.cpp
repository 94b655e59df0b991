// The help pages shipped with the program: every language's page has the same sections and
// entries as the Spanish one, and its links inside the page lead somewhere.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Both pages are read from the source tree, located relative to the tests folder given by
// VEXALDRIN_TESTS_DIR.
const QString kSpanishPage = QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/kvthlp.html");
const QString kEnglishPage = QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/lang/en/kvthlp.html");

// A missing or unreadable file yields an empty string, which the tests' isEmpty assertions catch.
QString ReadPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Collects the first captured group of every match, in page order, with duplicates kept.
QStringList Captures(const QString &page, const QString &pattern)
{
    QStringList found;
    const QRegularExpression expression(pattern);
    for (auto it = expression.globalMatch(page); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// The page's shape: how many sections, entries and list items it has, and its anchors.
struct TPageShape
{
    qsizetype sections = 0;
    qsizetype entries = 0;
    qsizetype items = 0;
    QStringList anchors;
};

TPageShape ShapeOf(const QString &page)
{
    // The counts are of raw substrings: "<h2" also counts headings with attributes, while "<dt>"
    // and "<li>" count only bare tags; the anchors are the values of every id attribute.
    return {page.count(QStringLiteral("<h2")), page.count(QStringLiteral("<dt>")),
            page.count(QStringLiteral("<li>")), Captures(page, QStringLiteral("id=\"([^\"]+)\""))};
}

} // namespace

TEST(HelpPages, TheEnglishPageHasTheSectionsAndEntriesOfTheSpanishOne)
{
    const QString spanish = ReadPage(kSpanishPage);
    const QString english = ReadPage(kEnglishPage);
    ASSERT_FALSE(spanish.isEmpty());
    ASSERT_FALSE(english.isEmpty());
    const TPageShape shape = ShapeOf(spanish);
    const TPageShape englishShape = ShapeOf(english);
    EXPECT_EQ(englishShape.sections, shape.sections);
    EXPECT_EQ(englishShape.entries, shape.entries);
    EXPECT_EQ(englishShape.items, shape.items);
    // Only the number of anchors is compared, not their names.
    EXPECT_EQ(englishShape.anchors.size(), shape.anchors.size());
}

TEST(HelpPages, EveryLinkInsideAPageLeadsToOneOfItsSections)
{
    for (const QString &path : {kSpanishPage, kEnglishPage}) {
        SCOPED_TRACE(path.toStdString());
        const QString page = ReadPage(path);
        ASSERT_FALSE(page.isEmpty());
        const QStringList anchors = Captures(page, QStringLiteral("id=\"([^\"]+)\""));
        // Only in-page links starting with # are taken; other hrefs are not checked.
        const QStringList links = Captures(page, QStringLiteral("href=\"#([^\"]+)\""));
        // At least one such link is required, so a page that loses them all does not pass
        // unchecked.
        EXPECT_FALSE(links.isEmpty());
        for (const QString &link : links)
            EXPECT_TRUE(anchors.contains(link)) << link.toStdString();
    }
}
