/*
 * Records each native box or dialog in call order and answers it with the next scripted id, or
 * with a default once the script is used up.
 */
#include "support/MessageBoxRecorder.h"

namespace vexaldrin::test {

MessageBoxRecorder::MessageBoxRecorder() : m_install(this) {}

MessageBoxRecorder::~MessageBoxRecorder() = default;

int MessageBoxRecorder::NextAnswer(int defaultId)
{
    if (m_answers.empty())
        return defaultId;
    const int id = m_answers.front();
    m_answers.pop_front();
    return id;
}

int MessageBoxRecorder::NativeBox(const QString &text, const QString &caption, unsigned flags)
{
    m_boxes.push_back(RecordedBox{true, text, caption, flags, DialogKind::Information});
    // With no scripted answer left, a native box gets the default button its flags encode, and a
    // dialog gets the default of its kind.
    return NextAnswer(DecodeNativeBoxButtons(flags).defaultId);
}

int MessageBoxRecorder::Dialog(const QString &text, const QString &title, DialogKind kind)
{
    m_boxes.push_back(RecordedBox{false, text, title, 0, kind});
    return NextAnswer(DialogDefaultId(kind));
}

} // namespace vexaldrin::test
