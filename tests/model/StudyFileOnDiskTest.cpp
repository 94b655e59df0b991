// Where a save lands on disk: a study file the user may not write, or one in a folder the user
// may not write, is refused and left alone, and a study reached through a symbolic link is saved into the file the link points to, with the
// link kept.

#include "model/study/Estudi.h"

#include "model/study/CurrentStudy.h"
#include "model/kinds/Variable.h"
#include "support/FilesOnDisk.h"
#include "support/MessageBoxRecorder.h"
#include "support/NormalUser.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::NormalUserRun;
using vexaldrin::test::ReadFileBytes;
using vexaldrin::test::SavingFiles;
using vexaldrin::test::RunAsNormalUser;
using vexaldrin::test::SharedFolder;

namespace {

// Adds a column EDAD and an alphanumeric NOMBRE and fills each record r with r+1 and nr. The scope
// keeps the study current while it is filled.
void BuildStudy(TEstudi &study, int records)
{
    const TCurrentStudyScope scope(&study);
    study.AddVariable(QStringLiteral("EDAD"), 1);
    study.AddVariable(QStringLiteral("NOMBRE"), VarKind::Alfanumerica);
    for (int r = 0; r < records; ++r) {
        study.AppendRecord(true);
        study.SetCellText(r, 0, QString::number(r + 1));
        study.SetCellText(r, 1, QStringLiteral("n%1").arg(r));
    }
}

// The three ways a study is written: Stream through SaveToFile, and Old15 and Old10 through
// SaveToOldFile with its flag true and false.
enum class Format
{
    Stream,
    Old15,
    Old10
};

bool Save(TEstudi &study, const QString &path, Format format)
{
    // Each save runs with the saved study current. The return after the switch only covers a value
    // outside the enum.
    const TCurrentStudyScope scope(&study);
    switch (format) {
    case Format::Stream: return study.SaveToFile(path, true);
    case Format::Old15: return study.SaveToOldFile(path, true);
    case Format::Old10: return study.SaveToOldFile(path, false);
    }
    return false;
}

// Names the format for the test traces.
const char *FormatName(Format format)
{
    switch (format) {
    case Format::Stream: return "KVT4.0";
    case Format::Old15: return "KVT1.5";
    case Format::Old10: return "KVT1.0";
    }
    return "";
}

// Prints an unmet condition to stderr and returns it, so several checks can be and-ed into the
// single verdict the RunAsNormalUser callback returns.
bool Check(bool held, const char *what)
{
    if (!held)
        std::fprintf(stderr, "not so: %s\n", what);
    return held;
}

// Saves the study over `path`, expecting a refusal: the save fails with exactly one box of that
// caption and text, and `file` keeps its bytes.
bool SaveIsRefused(TEstudi &study, const QString &path, Format format, const char *caption,
                   const QString &expected, const QString &file, const QByteArray &previousBytes)
{
    // The recorder lives only for this save, so the box count covers this save alone.
    MessageBoxRecorder boxes;
    const bool saved = Save(study, path, format);
    bool held = Check(!saved, "the save failed");
    held &= Check(boxes.Boxes().size() == 1, "one box");
    // The caption and text are checked only when a box exists, and a wrong text is printed so it
    // can be seen.
    if (!boxes.Boxes().empty()) {
        held &= Check(boxes.Last().caption == QString::fromUtf8(caption), "caption");
        held &= Check(boxes.Last().text == expected, "text");
        if (boxes.Last().text != expected)
            std::fprintf(stderr, "box: %s\n", qPrintable(boxes.Last().text));
    }
    // file is the real file, which differs from path when the save goes through a link.
    held &= Check(ReadFileBytes(file) == previousBytes, "the file unchanged");
    return held;
}

} // namespace

TEST(StudyFileOnDisk, SavingOverAReadOnlyStudyFileIsRefusedNamingTheFileAndLeavesItAsItWas)
{
    struct Case
    {
        Format format;
        bool throughLink; // the study's path is a link to the read-only file
        const char *caption;
    };
    // The stream format uses the caption Guardar, and both old formats use Guardar estudio.
    const Case cases[] = {
        {Format::Stream, false, "Guardar"},
        {Format::Old15, false, "Guardar estudio"},
        {Format::Old10, false, "Guardar estudio"},
        {Format::Stream, true, "Guardar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        SCOPED_TRACE(c.throughLink ? "through a link" : "the file itself");
        // A fresh shared folder for each case keeps the cases' files and links apart.
        const SharedFolder folder;
        ASSERT_TRUE(folder.IsValid());
        const QString file = folder.FilePath(QStringLiteral("encuesta.kvt"));
        TEstudi previous;
        BuildStudy(previous, 2);
        // The file is written first by the test's own user, then made read-only for everyone with
        // mode 0444.
        ASSERT_TRUE(Save(previous, file, Format::Stream));
        const QByteArray previousBytes = ReadFileBytes(file);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        QString path = file;
        if (c.throughLink) {
            path = folder.FilePath(QStringLiteral("enlace.kvt"));
            // Through a link, the message names the link path rather than the file it points to.
            ASSERT_TRUE(QFile::link(file, path));
        }
        TEstudi next;
        BuildStudy(next, 5);
        const QString expected =
            QStringLiteral("No se puede guardar: el archivo es de sólo lectura\n") + path;

        // The save runs as a normal user. A Skipped outcome skips the test with the reason given.
        const NormalUserRun run = RunAsNormalUser([&] {
            bool held =
                SaveIsRefused(next, path, c.format, c.caption, expected, file, previousBytes);
            // The folder must keep no files from the refused save.
            held &= Check(SavingFiles(folder.Path()).isEmpty(), "nothing left beside it");
            return held;
        });
        if (run.outcome == NormalUserRun::Outcome::Skipped)
            GTEST_SKIP() << run.reason;
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
        // The bytes are checked again by the test's own user once the normal-user run is over.
        EXPECT_EQ(ReadFileBytes(file), previousBytes);
        if (c.throughLink) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        }
    }
}

TEST(StudyFileOnDisk, AWritableStudyInAFolderThatMayNotBeWrittenIsRefusedNamingTheFolder)
{
    struct Case
    {
        Format format;
        bool throughLink; // the study's path is a link, in a folder that may be written
        const char *caption;
    };
    const Case cases[] = {
        {Format::Stream, false, "Guardar"},
        {Format::Old15, false, "Guardar estudio"},
        {Format::Old10, false, "Guardar estudio"},
        {Format::Stream, true, "Guardar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        SCOPED_TRACE(c.throughLink ? "through a link" : "the file itself");
        const SharedFolder folder;
        ASSERT_TRUE(folder.IsValid());
        const QString closed = folder.FilePath(QStringLiteral("cerrada"));
        ASSERT_TRUE(QDir().mkdir(closed));
        // The file sits in its own subfolder, so that folder's mode can change without touching
        // the shared folder that holds the link.
        const QString file = closed + QStringLiteral("/encuesta.kvt");
        TEstudi previous;
        BuildStudy(previous, 2);
        ASSERT_TRUE(Save(previous, file, Format::Stream));
        const QByteArray previousBytes = ReadFileBytes(file);
        // Anybody may write the file; nobody but its owner may make files beside it.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0);
        QString path = file;
        if (c.throughLink) {
            path = folder.FilePath(QStringLiteral("enlace.kvt"));
            ASSERT_TRUE(QFile::link(file, path));
        }
        TEstudi next;
        BuildStudy(next, 5);
        // The message names the folder that may not be written, even when the save came through a
        // link in a writable folder.
        const QString expected =
            QStringLiteral("No se puede guardar: no se puede escribir en la carpeta\n") + closed;

        const NormalUserRun run = RunAsNormalUser([&] {
            return SaveIsRefused(next, path, c.format, c.caption, expected, file, previousBytes);
        });
        if (run.outcome == NormalUserRun::Outcome::Skipped)
            GTEST_SKIP() << run.reason;
        EXPECT_EQ(run.outcome, NormalUserRun::Outcome::Passed);
        EXPECT_EQ(ReadFileBytes(file), previousBytes);
        // The closed folder must keep no files from the save.
        EXPECT_EQ(SavingFiles(closed), QStringList());
    }
}

TEST(StudyFileOnDisk, SavingThroughASymbolicLinkReplacesTheFileItPointsToAndKeepsTheLink)
{
    struct Case
    {
        const char *name;
        Format format;
        // The link's text, given the target's absolute path and its name alone.
        QString (*linkText)(const QString &target, const QString &fileName);
        bool targetExists;
        bool chain; // the link points to a second link, which points to the file
    };
    // An absolute link stores the target's full path. A relative one stores ../datos/name, which
    // from the enlaces folder reaches the same file.
    const auto absolute = [](const QString &target, const QString &) { return target; };
    const auto relative = [](const QString &, const QString &name) {
        return QStringLiteral("../datos/") + name;
    };
    const Case cases[] = {
        {"absolute link", Format::Stream, absolute, true, false},
        {"relative link", Format::Stream, relative, true, false},
        {"chain of links", Format::Stream, absolute, true, true},
        {"link to a file not yet there", Format::Stream, relative, false, false},
        {"old format through a link", Format::Old15, relative, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root under the test config folder, with spaces in its name turned
        // into underscores.
        const QString root = vexaldrin::test::TestConfigDir() + QLatin1Char('/') +
                             QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString linkFolder = root + QStringLiteral("/enlaces");
        const QString dataFolder = root + QStringLiteral("/datos");
        ASSERT_TRUE(QDir().mkpath(linkFolder));
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        const QString target = dataFolder + QStringLiteral("/real.kvt");
        TEstudi previous;
        BuildStudy(previous, 2);
        // When the target does not exist yet, the link dangles and the save must create the file
        // it names.
        if (c.targetExists) {
            ASSERT_TRUE(Save(previous, target, Format::Stream));
        }
        QString pointed = target;
        // In a chain, the outer link points to intermedio.kvt, which is itself a link to real.kvt.
        if (c.chain) {
            pointed = dataFolder + QStringLiteral("/intermedio.kvt");
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(pointed).constData()),
                      0);
        }
        const QString link = linkFolder + QStringLiteral("/encuesta.kvt");
        const QString linkText = c.linkText(pointed, QFileInfo(pointed).fileName());
        ASSERT_EQ(::symlink(QFile::encodeName(linkText).constData(),
                            QFile::encodeName(link).constData()),
                  0);

        TEstudi next;
        BuildStudy(next, 5);
        // The same study saved to a plain path gives the bytes the target must hold after the save
        // through the link.
        const QString plain = root + QStringLiteral("/aparte.kvt");
        ASSERT_TRUE(Save(next, plain, c.format));
        // The recorder starts after the plain save, so it sees only the save through the link,
        // which must raise no box.
        MessageBoxRecorder boxes;
        ASSERT_TRUE(Save(next, link, c.format));

        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(plain));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(pointed).absoluteFilePath());
        if (c.chain) {
            EXPECT_TRUE(QFileInfo(pointed).isSymLink());
        }
        // The link folder holds only the link, so the save left nothing beside it and did not turn
        // the link into a regular file.
        EXPECT_EQ(QDir(linkFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("encuesta.kvt")});
        // No files from the save remain beside the target either.
        EXPECT_EQ(SavingFiles(dataFolder), QStringList());
    }
}

TEST(StudyFileOnDisk, ALinkThatLeadsBackToItselfFailsTheSaveAndStays)
{
    const QString folder = vexaldrin::test::TestConfigDir();
    const QString first = folder + QStringLiteral("/a.kvt");
    const QString second = folder + QStringLiteral("/b.kvt");
    // a.kvt points to b.kvt and b.kvt back to a.kvt, so following the links never reaches a file.
    ASSERT_TRUE(QFile::link(second, first));
    ASSERT_TRUE(QFile::link(first, second));
    TEstudi study;
    BuildStudy(study, 1);
    MessageBoxRecorder boxes;
    EXPECT_FALSE(Save(study, first, Format::Stream));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The one failure box names the path the save was given.
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Error al guardar las propiedades del estudio\n") + first);
    // Both links stay in place, and the folder keeps no files from the save.
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_TRUE(SavingFiles(folder).isEmpty());
}
