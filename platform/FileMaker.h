#pragma once

// FileMaker: the program that made a lock file or a backup copy, and whether it still runs.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vexaldrin {

// Who made a file the program keeps beside a study (a lock file, a backup copy's record): the
// user, the computer, the process, when that process started and since when the file is there.
// A process number alone names another program once the first has ended; with the moment the
// process started (the kernel's count of clock ticks since the computer started, and the
// identity of that start) it names one run of one program only. What a record does not say is
// empty or 0.
struct FileMaker
{
    QString user;
    QString host;
    qint64 pid = 0;
    quint64 started = 0; // clock ticks from the computer's start to the process's
    QString boot;        // the identity of the computer's start
    QDateTime since;     // UTC

    // This process, since now.
    static FileMaker ThisProcess();

    // Enough to name it in a message: user, computer, process and time.
    bool Known() const { return !user.isEmpty() && !host.isEmpty() && pid > 0 && since.isValid(); }
    // Whether this very process made it.
    bool IsThisProcess() const;
    // Whether the process that made it still runs on this computer, whoever's it is: the same
    // computer, and a process of that number that started at that moment. A maker on another
    // computer, or one the record does not name, does not.
    bool RunningHere() const;

    // As lines "name=value", one a line, for a record; and read back from them (lines that are
    // not of these names are passed over, and names from outside are cut to one short line of
    // printable text).
    QByteArray Lines() const;
    static FileMaker FromLines(const QByteArray &lines);
};

} // namespace vexaldrin
