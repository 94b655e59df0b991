// File names as the windows use them: extensions, base names, backup copies, file kinds, short
// recent names.

#include "app/StudyFileNames.h"

#include "platform/Cp1252.h"

#include <QFileInfo>

// Replaces only the last extension of the file name part, so dots in folder names are untouched:
// "a.b/c.txt" with ".cps" gives "a.b/c.cps", and "a/c" gives "a/c.cps".
QString WithExtension(const QString &fileName, const QString &extension)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString folder = fileName.left(fileName.size() - name.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return folder + (dot < 0 ? name : name.left(dot)) + extension;
}

// Cuts the name where the last suffix first occurs from the start: "x.tar.gz" has the suffix "gz"
// and gives "x.tar".
QString FileBaseName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (info.suffix().isEmpty())
        return name;
    const qsizetype at = name.indexOf(QLatin1Char('.') + info.suffix());
    return name.left(at);
}

QString BackupCopyName(const QString &studyFileName)
{
    return WithExtension(studyFileName, QStringLiteral(".cps"));
}

int FileKind(const QString &fileName)
{
    // Blank or one-character names have no kind.
    if (fileName.trimmed().size() < 2)
        return 0;
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // The extension is compared with its dot, in upper case, so "a.kvt4" gives 2 and "a.Dbf" gives
    // 9; an unlisted one gives 0.
    const QString extension = vexaldrin::UpperAsciiLetters(name.mid(dot));
    struct Kind
    {
        const char *extension;
        int kind;
    };
    static const Kind kinds[] = {
        {".KVT", 1},  {".KVT4", 2}, {".TAB", 5}, {".CHF", 6},  {".CHD", 6},
        {".BAR", 7},  {".DBF", 9},  {".DB", 9},  {".STR", 10}, {".TXT", 11},
        {".DOC", 11}, {".DAT", 11}, {".CSV", 11}, {".BIN", 12}, {".IBM", 12},
        {".MDB", 13}, {".QUE", 14},
    };
    for (const Kind &k : kinds) {
        if (extension == QLatin1String(k.extension))
            return k.kind;
    }
    return 0;
}

// Paths over 30 characters keep everything up to their second slash, then " ..." and the file
// name: "/home/u/a/b/c/d/e/f/g/study.kvt" gives "/home/ .../study.kvt". Only '/' counts as a
// separator.
QString ShortRecentName(const QString &path)
{
    constexpr int kLongest = 30;
    const QChar separator = QLatin1Char('/');
    const int first = path.indexOf(separator);
    if (path.size() <= kLongest || first < 0)
        return path;
    const int second = path.indexOf(separator, first + 1);
    const int kept = second < 0 ? first : second;
    return path.left(kept + 1) + QStringLiteral(" ...") + separator + QFileInfo(path).fileName();
}
