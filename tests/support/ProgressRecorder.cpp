/*
 * Each sink call appends one ProgressEvent in call order. Fields that the event's kind does not
 * carry stay empty or zero, so tests can compare whole event lists with ==.
 */
#include "support/ProgressRecorder.h"

namespace vexaldrin::test {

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

} // namespace vexaldrin::test
