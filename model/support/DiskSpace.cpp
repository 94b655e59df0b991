// Measuring free disk space and asking whether to go on when a copy may not fit.

#include "model/support/DiskSpace.h"

#include "model/support/MessageTable.h"
#include "model/support/Messages.h"
#include "platform/MessageBoxes.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace {

// Measures free space again before each question, so a Yes after room was freed lets the copy go
// on. A place that cannot be measured gives -1 and is always asked about, since any size needed
// from -1 up fails the test.
bool GoOnAfterPrompt(const QString &folder, const QString &name, std::int64_t bytesNeeded)
{
    // An exact fit also asks: 100 bytes free for 100 needed still counts as not fitting.
    while (FreeDiskSpace(folder) <= bytesNeeded) {
        const QString question = LoadMessageText(MessageId::CheckSpaceOn) + QLatin1Char(' ') +
                                 name + QLatin1Char('\r') +
                                 LoadMessageText(MessageId::ContinueProcess);
        // Any answer but Yes, a closed box included, gives up.
        if (AskYesNo(question, LoadMessageText(MessageId::CopyCaption)) != vexaldrin::IdYes)
            return false;
    }
    return true;
}

} // namespace

// An empty folder is never measured and gives -1; this is how drives 1, 2 and unknown numbers
// always lead to the question.
std::int64_t FreeDiskSpace(const QString &folder)
{
    if (folder.isEmpty())
        return -1;
    std::error_code error;
    const std::filesystem::space_info info =
        std::filesystem::space(std::filesystem::path(folder.toStdU16String()), error);
    // The error-code form does not throw; space reports a field it cannot determine as all bits
    // set, which also counts as unmeasurable.
    if (error || info.available == static_cast<std::uintmax_t>(-1))
        return -1;
    // Capped at INT64_MAX so a huge free count does not turn negative in the cast.
    constexpr std::uintmax_t kMax = static_cast<std::uintmax_t>(INT64_MAX);
    return static_cast<std::int64_t>(info.available > kMax ? kMax : info.available);
}

bool CheckDiskSpace(const QString &folder, const QString &name, std::int64_t bytesNeeded)
{
    return GoOnAfterPrompt(folder, name, bytesNeeded);
}

bool CheckDiskSpace(int drive, std::int64_t bytesNeeded)
{
    QString folder;
    QString name;
    switch (drive) {
    case 0:
        folder = QDir::currentPath();
        name = QDir::toNativeSeparators(folder);
        break;
    case 1: name = LoadMessageText(MessageId::DriveA); break;
    case 2: name = LoadMessageText(MessageId::DriveB); break;
    default: break;
    }
    return GoOnAfterPrompt(folder, name, bytesNeeded);
}
