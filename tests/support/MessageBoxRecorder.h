#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

#include <deque>
#include <vector>

namespace vexaldrin::test {

struct RecordedBox
{
    bool native = true;
    QString text;
    QString caption;                           // the caption of a native box, the title of a dialog
    unsigned flags = 0;                        // native boxes
    DialogKind kind = DialogKind::Information; // dialogs
};

// Installs itself for its lifetime. Records every box and answers with the scripted answers in
// order; when none is left, with the button Enter would press.
class MessageBoxRecorder final : public MessageBoxService
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder() override;

    void Answer(int id) { m_answers.push_back(id); }
    const std::vector<RecordedBox> &Boxes() const { return m_boxes; }
    const RecordedBox &Last() const { return m_boxes.back(); }
    void Clear() { m_boxes.clear(); }

    int NativeBox(const QString &text, const QString &caption, unsigned flags) override;
    int Dialog(const QString &text, const QString &title, DialogKind kind) override;

private:
    int NextAnswer(int defaultId);

    std::vector<RecordedBox> m_boxes;
    std::deque<int> m_answers;
    ScopedMessageBoxService m_install;
};

} // namespace vexaldrin::test
