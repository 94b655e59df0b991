// The keys a box answers to: what was typed before it showed is dropped, and typed text never
// presses one of its buttons.

#include "app/BoxKeys.h"

#include "platform/Sound.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace {

// Window-system input reaches the widgets after a few turns of the event loop: a key read from
// the window system is queued as input first, then delivered.
constexpr int kWaitingInputRounds = 3;

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

// A key that types a character into a text: no Alt, Ctrl or Meta, and a printable text.
bool TypesCharacter(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool IsKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride || type == QEvent::Shortcut;
}

bool IsClickEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::Wheel;
}

// Watches every key of the program while the box is about: first drops the input that was
// waiting when the box came, then keeps typed characters from pressing its buttons.
class TBoxKeyFilter final : public QObject
{
public:
    explicit TBoxKeyFilter(QDialog &box) : m_box(box) { qApp->installEventFilter(this); }
    ~TBoxKeyFilter() override { qApp->removeEventFilter(this); }
    TBoxKeyFilter(const TBoxKeyFilter &) = delete;
    TBoxKeyFilter &operator=(const TBoxKeyFilter &) = delete;

    // Hands out the input waiting now, dropping its keys and clicks.
    void DropWaitingInput()
    {
        m_dropping = true;
        for (int round = 0; round < kWaitingInputRounds; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        m_dropping = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (m_dropping) {
            if (IsClickEvent(type))
                return true;
            if (!IsKeyEvent(type))
                return false;
            Refuse(event);
            return true;
        }
        // Only while this box is the one answering: a box it opens answers for itself.
        if (!(type == QEvent::KeyPress || type == QEvent::ShortcutOverride) ||
            QApplication::activeModalWidget() != &m_box ||
            !TypesCharacter(*static_cast<QKeyEvent *>(event)))
            return QObject::eventFilter(watched, event);
        Refuse(event);
        return true;
    }

private:
    // A refused key press sounds once; its shortcut check says the key is taken, so that no
    // shortcut acts on it either.
    static void Refuse(QEvent *event)
    {
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return;
        }
        if (event->type() == QEvent::KeyPress &&
            !IsModifierKey(static_cast<QKeyEvent *>(event)->key()))
            vexaldrin::CurrentSoundService().MessageBeep();
    }

    QDialog &m_box;
    bool m_dropping = false;
};

} // namespace

int ExecAnsweredByNewKeys(QDialog &box)
{
    TBoxKeyFilter filter(box);
    filter.DropWaitingInput();
    return box.exec();
}
