// The reader interface's shared parts: the first bytes of a file and the reasons every reader
// gives alike.

#include "model/format/StudyFileReader.h"

#include <QFile>
#include <QFileInfo>

// Opens the file afresh on each call and reads at most FirstBytesSize (7) bytes. A shorter file
// yields fewer bytes, and a file that cannot be opened yields an empty array rather than an error.
QByteArray TStudyFileReader::FirstBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(FirstBytesSize);
}

EStudyFileError CannotOpenError(const QString &fileName, const QString &why)
{
    const QFileInfo info(fileName);
    // Permission is blamed only when the file exists but is not readable. A missing file, or any
    // other failure, is reported as CannotOpen, with why put into the message.
    const bool denied = info.exists() && !info.isReadable();
    return EStudyFileError(
        QStringLiteral("The study file cannot be opened: ") + why + QLatin1Char('.'), -1,
        denied ? EStudyFileError::Kind::NoPermission : EStudyFileError::Kind::CannotOpen);
}

EStudyFileError NotAStudyFileError()
{
    return EStudyFileError(
        QStringLiteral("The file is not a study file of this program (\"KVT4.0\", \"KVT1.5\", "
                       "\"KVT1.0\") or it is damaged."),
        0, EStudyFileError::Kind::UnknownFormat);
}

EStudyFileError OutOfMemoryError()
{
    return EStudyFileError(QStringLiteral("There is not enough memory to read the study file."), -1,
                           EStudyFileError::Kind::OutOfMemory);
}
