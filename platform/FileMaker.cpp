// FileMaker: this process's user, computer, number and start, written as lines and read back;
// whether a process named so still runs.

#include "platform/FileMaker.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace vexaldrin {

namespace {

// Longest user or computer name kept.
constexpr qsizetype kLongestName = 100;
// More than /proc/<pid>/stat or the boot identity ever holds.
constexpr qint64 kMostProcRead = 4096;

QString UserName()
{
    std::vector<char> buffer(16384);
    struct passwd entry = {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QString::number(::geteuid()) : fromEnvironment;
}

QByteArray ReadProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    return file.read(kMostProcRead);
}

// The identity of this start of the computer; "" where the system does not tell.
const QString &BootIdentity()
{
    static const QString boot = QString::fromLatin1(
        ReadProcFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
    return boot;
}

// When the process started, in clock ticks since the computer started (field 22 of its
// /proc/<pid>/stat); 0 when that cannot be read.
quint64 StartTicks(qint64 pid)
{
    const QByteArray stat = ReadProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program's name, in parentheses, may hold blanks and parentheses itself.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // After the name come the fields from the third on: the start is the twentieth of those.
    constexpr qsizetype kStartField = 22 - 3;
    if (fields.size() <= kStartField)
        return 0;
    bool ok = false;
    const quint64 ticks = fields.at(kStartField).toULongLong(&ok);
    return ok ? ticks : 0;
}

// Whether some process has that number (another user's too).
bool ProcessExists(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A name read from a file others may write: one line of printable text, not too long.
QString ShownName(const QByteArray &bytes)
{
    const QString text = ToCp1252Repertoire(QString::fromUtf8(bytes));
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
            !(c.unicode() >= 0x80 && c.unicode() < 0xa0))
            shown += c;
    }
    return shown.left(kLongestName);
}

} // namespace

FileMaker FileMaker::ThisProcess()
{
    // Read each time: a process made by fork is another process, and may be another user.
    FileMaker maker;
    maker.user = UserName();
    maker.host = QSysInfo::machineHostName();
    maker.pid = qint64(::getpid());
    maker.started = StartTicks(maker.pid);
    maker.boot = BootIdentity();
    maker.since = QDateTime::currentDateTimeUtc();
    return maker;
}

bool FileMaker::IsThisProcess() const
{
    const FileMaker self = ThisProcess();
    return pid == self.pid && host == self.host && started == self.started && boot == self.boot;
}

bool FileMaker::RunningHere() const
{
    if (host.isEmpty() || host != QSysInfo::machineHostName())
        return false;
    // Another start of the computer: every process of the record's has ended.
    if (!boot.isEmpty() && !BootIdentity().isEmpty() && boot != BootIdentity())
        return false;
    if (!ProcessExists(pid))
        return false;
    // A record without the start, or a process whose start may not be read here: the process of
    // that number is taken to be the maker, so that a running program's files are never taken.
    const quint64 ticks = started == 0 ? 0 : StartTicks(pid);
    return started == 0 || ticks == 0 || ticks == started;
}

QByteArray FileMaker::Lines() const
{
    QByteArray lines;
    lines += "user=" + user.toUtf8() + '\n';
    lines += "host=" + host.toUtf8() + '\n';
    lines += "pid=" + QByteArray::number(pid) + '\n';
    lines += "started=" + QByteArray::number(started) + '\n';
    lines += "boot=" + boot.toLatin1() + '\n';
    lines += "since=" + since.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    return lines;
}

FileMaker FileMaker::FromLines(const QByteArray &lines)
{
    FileMaker maker;
    for (const QByteArray &line : lines.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        bool ok = false;
        if (key == "user") {
            maker.user = ShownName(value);
        } else if (key == "host") {
            maker.host = ShownName(value);
        } else if (key == "pid") {
            const qint64 pid = value.toLongLong(&ok);
            maker.pid = ok && pid > 0 ? pid : 0;
        } else if (key == "started") {
            const quint64 started = value.toULongLong(&ok);
            maker.started = ok ? started : 0;
        } else if (key == "boot") {
            maker.boot = ShownName(value);
        } else if (key == "since") {
            const QDateTime since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            maker.since = since.isValid() ? since.toUTC() : QDateTime();
        }
    }
    return maker;
}

} // namespace vexaldrin
