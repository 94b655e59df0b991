#include "support/ProgressRecorder.h"

namespace vexaldrin::test {

ProgressRecorder::ProgressRecorder() : m_previous(SetProgressSink(this)) {}

ProgressRecorder::~ProgressRecorder()
{
    SetProgressSink(m_previous);
}

void ProgressRecorder::Show(const QString &caption, int maximum, int position)
{
    m_events.push_back(ProgressEvent{ProgressEvent::Kind::Show, caption, maximum, position});
}

void ProgressRecorder::SetPosition(int position)
{
    m_events.push_back(ProgressEvent{ProgressEvent::Kind::Position, QString(), 0, position});
}

void ProgressRecorder::Close()
{
    m_events.push_back(ProgressEvent{ProgressEvent::Kind::Close, QString(), 0, 0});
}

MemoRecorder::MemoRecorder() : m_previous(SetInformationMemoSink(this)) {}

MemoRecorder::~MemoRecorder()
{
    SetInformationMemoSink(m_previous);
}

} // namespace vexaldrin::test
