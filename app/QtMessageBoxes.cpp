// The desktop's message box service: the buttons, icons, default and escape buttons of the native
// box's flags and of the dialog kinds.

#include "app/QtMessageBoxes.h"

#include "app/BoxKeys.h"

#include "model/support/MessageTable.h"
#include "platform/LineBreaks.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

using namespace vexaldrin;

namespace {

// Captions come from the message table, so they follow the interface language; any id other than
// Yes, No or Cancel reads as OK.
QString ButtonText(int id)
{
    switch (id) {
    case IdYes: return LoadMessageText(MessageId::ButtonYes);
    case IdNo: return LoadMessageText(MessageId::ButtonNo);
    case IdCancel: return LoadMessageText(MessageId::ButtonCancel);
    default: return LoadMessageText(MessageId::ButtonOk);
    }
}

// The roles let Qt place the buttons in the platform's order; an unknown id, like OK, accepts.
QMessageBox::ButtonRole ButtonRole(int id)
{
    switch (id) {
    case IdYes: return QMessageBox::YesRole;
    case IdNo: return QMessageBox::NoRole;
    case IdCancel: return QMessageBox::RejectRole;
    default: return QMessageBox::AcceptRole;
    }
}

// Shows a modal box over the active window with one button per id, in the order given, and returns
// the id of the button pressed. defaultId and escapeId only take effect when they are among ids.
int RunBox(QMessageBox::Icon icon, const QString &text, const QString &title,
           const std::vector<int> &ids, int defaultId, int escapeId)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    // Messages break their lines with CR, as the native box reads them.
    box.setText(WithLfLineBreaks(text));
    // Each button is kept with its id so that the clicked button can be mapped back to that id.
    std::vector<std::pair<QAbstractButton *, int>> buttons;
    for (int id : ids) {
        QPushButton *button = box.addButton(ButtonText(id), ButtonRole(id));
        buttons.emplace_back(button, id);
        if (id == defaultId)
            box.setDefaultButton(button);
        if (id == escapeId)
            box.setEscapeButton(button);
    }
    ExecAnsweredByNewKeys(box);
    for (const auto &[button, id] : buttons) {
        if (button == box.clickedButton())
            return id;
    }
    // Closed another way (the window manager): as Escape.
    return escapeId;
}

QMessageBox::Icon NativeIcon(unsigned flags)
{
    // Only the icon bits of the flags are compared; a value outside the four gives no icon.
    switch (flags & box::IconMask) {
    case box::IconStop: return QMessageBox::Critical;
    case box::IconQuestion: return QMessageBox::Question;
    case box::IconExclamation: return QMessageBox::Warning;
    case box::IconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int QtMessageBoxService::NativeBox(const QString &text, const QString &caption, unsigned flags)
{
    // The buttons and the default and Escape ones come decoded from the flags; the icon is read
    // from the same flags separately.
    const NativeBoxButtons decoded = DecodeNativeBoxButtons(flags);
    const std::vector<int> ids(decoded.ids, decoded.ids + decoded.count);
    return RunBox(NativeIcon(flags), text, caption, ids, decoded.defaultId, decoded.escapeId);
}

int QtMessageBoxService::Dialog(const QString &text, const QString &title, DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return RunBox(QMessageBox::Information, text, title, {IdOk}, IdOk, IdOk);
    case DialogKind::Warning: return RunBox(QMessageBox::Warning, text, title, {IdOk}, IdOk, IdOk);
    case DialogKind::Confirmation:
    case DialogKind::ConfirmationNoFirst:
        // Which button Enter presses comes from DialogDefaultId for the kind; Escape answers No.
        return RunBox(QMessageBox::Question, text, title, {IdYes, IdNo}, DialogDefaultId(kind),
                      IdNo);
    case DialogKind::ConfirmationWithCancel:
        return RunBox(QMessageBox::Question, text, title, {IdYes, IdNo, IdCancel}, IdYes, IdCancel);
    }
    // Reached only for a kind value outside the listed ones, which is answered as Cancel.
    return IdCancel;
}
