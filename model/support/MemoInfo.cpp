// The information memo, shown through the installed memo service.

#include "model/support/MemoInfo.h"

#include "platform/Progress.h"

void ShowInformationMemo(const QStringList &lines)
{
    vexaldrin::CurrentInformationMemoSink().ShowInformationMemo(lines);
}
