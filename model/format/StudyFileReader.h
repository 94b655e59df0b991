#pragma once

// What every reader of a study file format offers: a check of a file's first bytes, a read that
// gives the study or nothing, and the reason it refused the file. The formats' readers and
// writers live beside it (model/format/EstudiFile.h, model/format/EstudiOldFile.h).

#include "model/format/StudyFileError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class TEstudi;

class TStudyFileReader
{
public:
    // Enough of a file's beginning for any reader's check of its format.
    static constexpr int FirstBytesSize = 7;
    // The first bytes of a file, fewer for a shorter file; empty when it cannot be read.
    static QByteArray FirstBytes(const QString &fileName);

    virtual ~TStudyFileReader() = default;
    // Reads the file into a new study; nullptr when it cannot be read whole, and then Error and
    // ErrorString say why. Nothing in the file is trusted.
    virtual std::unique_ptr<TEstudi> Read(const QString &fileName, bool withData,
                                          bool showProgress) = 0;

    bool HasError() const { return m_error.has_value(); }
    // Why the last read failed; nullptr after one that succeeded (or none).
    const EStudyFileError *Error() const { return m_error ? &*m_error : nullptr; }
    // The reason with the byte where it applies; "" when the last read succeeded.
    QString ErrorString() const { return m_error ? m_error->Text() : QString(); }

protected:
    void RaiseError(const EStudyFileError &error) { m_error = error; }
    void ClearError() { m_error.reset(); }

private:
    std::optional<EStudyFileError> m_error;
};

// The reasons every reader gives alike.
// A file that cannot be opened or read; the user is told when it is for want of permission.
EStudyFileError CannotOpenError(const QString &fileName, const QString &why);
// A file of no format the program reads.
EStudyFileError NotAStudyFileError();
// Reading it needs more memory than there is.
EStudyFileError OutOfMemoryError();
