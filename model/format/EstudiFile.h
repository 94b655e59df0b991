#pragma once

// The study's own file format, "KVT4.0": its reader and its writer.

#include "model/format/StudyFileReader.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class TEstudi;

// Reads a "KVT4.0" file: the frame of blocks around the properties, the variable records, the
// groups and the extension blocks, and the fix-ups made after a read.
class TStreamFileReader final : public TStudyFileReader
{
public:
    // Whether the first bytes name this format: "KVT4.0", or "VZK4.0", which is sent here too
    // and refused as no study file.
    static bool CanRead(QByteArrayView firstBytes);

    // The new study is the current study while it is read, so that its rules compile against it.
    std::unique_ptr<TEstudi> Read(const QString &fileName, bool withData,
                                  bool showProgress) override;

private:
    // Empties the study and reads the file into it; false, with the error raised, when the file
    // cannot be read whole (the study then holds what was read so far).
    bool ReadInto(TEstudi &study, const QString &fileName, bool withData, bool showProgress);
};

// Writes a study as a "KVT4.0" file (".kvt" added to a name without extension). The file is
// built as it is written beside the old one and put in its place only when complete, so a failed
// save leaves the previous file untouched. Failures are shown in an error box, naming the stage
// that failed. After a save the study is unmodified and names the file written.
class TStreamFileWriter
{
public:
    // False when nothing was written, the ".TAB" warning declined included.
    bool Write(TEstudi &study, const QString &fileName, bool withData);
    // The last Write wrote nothing because the user declined the ".TAB" warning.
    bool Declined() const { return m_declined; }

private:
    bool m_declined = false;
};
