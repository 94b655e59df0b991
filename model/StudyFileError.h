#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// Why a study file could not be read: a message for the user and the byte offset in the file
// where the reader found the fault (-1 where no offset applies: a file that cannot be opened,
// memory running out).
class EStudyFileError : public std::runtime_error
{
public:
    explicit EStudyFileError(const QString &message, std::int64_t offset = -1)
        : std::runtime_error(message.toStdString()), m_message(message), m_offset(offset)
    {
    }

    const QString &Message() const { return m_message; }
    std::int64_t Offset() const { return m_offset; }
    // The message, followed by " (byte N)" when an offset applies.
    QString Text() const
    {
        return m_offset < 0 ? m_message
                            : m_message + QStringLiteral(" (byte %1)").arg(m_offset);
    }

private:
    QString m_message;
    std::int64_t m_offset;
};
