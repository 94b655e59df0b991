#pragma once

// EStudyFileError: why a study file could not be read, and where.

#include <QString>

#include <cstdint>
#include <stdexcept>

// Why a study file could not be read: a message for the user and the byte offset in the file
// where the reader found the fault (-1 where no offset applies: a file that cannot be opened,
// memory running out).
class EStudyFileError : public std::runtime_error
{
public:
    // What kind of fault it is, for the reason the user is told.
    enum class Kind
    {
        CannotOpen,    // the file cannot be opened or read
        NoPermission,  // the user may not read it
        UnknownFormat, // it is no study file of a known format
        Cut,           // it ends before what it holds says it should
        Damaged,       // it holds something no study file holds
        OutOfMemory,   // reading it needs more memory than there is
    };

    explicit EStudyFileError(const QString &message, std::int64_t offset = -1,
                             Kind kind = Kind::Damaged)
        : std::runtime_error(message.toStdString()), m_message(message), m_offset(offset),
          m_kind(kind)
    {
    }

    const QString &Message() const { return m_message; }
    std::int64_t Offset() const { return m_offset; }
    Kind GetKind() const { return m_kind; }
    // The message, followed by " (byte N)" when an offset applies.
    QString Text() const
    {
        return m_offset < 0 ? m_message
                            : m_message + QStringLiteral(" (byte %1)").arg(m_offset);
    }

private:
    QString m_message;
    std::int64_t m_offset;
    Kind m_kind;
};

// The reason of the fault as the user reads it, in the interface language, from the message
// table: what kind of fault it is and, where it applies, at which byte.
QString StudyFileErrorReason(const EStudyFileError &error);
