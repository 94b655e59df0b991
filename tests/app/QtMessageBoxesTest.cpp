/*
 * Drives the Qt message box service through CurrentMessageBoxService and the free helpers, and
 * checks what each box shows and what it returns. Each box is modal and blocks until answered, so
 * PressWhenShown must arm its timer before the call. The timer then finds the box and records its
 * title, text, format, icon, buttons and focused button into a Seen. Finally it presses Return or
 * Escape on the box. The fixture holds the Qt service and a ScopedMessageBoxService built on it
 * for each test. The language tests write the registry's "lang" value before the box is asked for,
 * because the default titles depend on it.
 */
#include "app/QtMessageBoxes.h"

#include "model/support/Messages.h"
#include "model/support/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace vexaldrin;

namespace {

// What the user saw in the box, and the key they pressed.
struct Seen
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Text of the focused button; it stays empty when the focus was not on a button.
    QString focused;
    // Set only when the timer reached a box, so a call that returned without showing one fails the
    // ASSERT on it.
    bool shown = false;
};

// Waits for the next modal box, notes what it shows and presses the key on it.
void PressWhenShown(Qt::Key key, Seen &seen)
{
    // The timer has no parent and deletes itself with deleteLater once it has answered a box.
    auto *timer = new QTimer;
    // Held by pointer because the connected lambda is not mutable, so a plain captured int could
    // not be incremented across ticks.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, key, &seen, waited] {
        // Ticks that come before the box is up find no modal widget and return, so polling goes on
        // every 5 ms.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The user answers once the box has the keyboard focus.
        QWidget *focus = QApplication::focusWidget();
        // Waits up to 200 ticks (about one second at 5 ms) for the focus to land inside the box.
        // After that it goes on anyway and sends the key to the box itself.
        if ((!focus || !box->isAncestorOf(focus)) && ++*waited < 200)
            return;
        // Stopped before the key is sent, so this timer cannot also answer a box shown by the next
        // case.
        timer->stop();
        timer->deleteLater();
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text());
        // Sorted so the comparison does not depend on the box's button order; the expectations go
        // through Sorted too.
        seen.buttons.sort();
        if (auto *button = qobject_cast<QAbstractButton *>(focus))
            seen.focused = button->text();
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, key);
    });
    timer->start(5);
}

class QtMessageBoxesTest : public ::testing::Test
{
protected:
    QtMessageBoxService m_boxes;
    ScopedMessageBoxService m_boxesInstalled{&m_boxes};
};

const QString kYes = QString::fromUtf8("&S\xC3\xAD");
const QString kNo = QStringLiteral("&No");
const QString kCancel = QStringLiteral("&Cancelar");
const QString kOk = QStringLiteral("&Aceptar");

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// For example, flags 36 answered with Return give IdYes and with Escape give IdNo. Flags 292 with
// Return give IdNo while showing the same two buttons.
TEST_F(QtMessageBoxesTest, NativeBoxesAnswerEnterAndEscapeWithTheirButtonIds)
{
    struct Case
    {
        unsigned flags;
        Qt::Key key;
        int expected;
        QMessageBox::Icon icon;
        QStringList buttons;
    };
    const std::vector<Case> cases = {
        {64, Qt::Key_Return, IdOk, QMessageBox::Information, {kOk}},
        {48, Qt::Key_Escape, IdOk, QMessageBox::Warning, {kOk}},
        {36, Qt::Key_Return, IdYes, QMessageBox::Question, {kYes, kNo}},
        {36, Qt::Key_Escape, IdNo, QMessageBox::Question, {kYes, kNo}},
        {292, Qt::Key_Return, IdNo, QMessageBox::Question, {kYes, kNo}},
        {35, Qt::Key_Return, IdYes, QMessageBox::Question, {kYes, kNo, kCancel}},
        {35, Qt::Key_Escape, IdCancel, QMessageBox::Question, {kYes, kNo, kCancel}},
    };
    for (const Case &c : cases) {
        Seen seen;
        PressWhenShown(c.key, seen);
        const int answer = CurrentMessageBoxService().NativeBox(QStringLiteral("texto"),
                                                                QStringLiteral("Cap"), c.flags);
        ASSERT_TRUE(seen.shown) << c.flags;
        EXPECT_EQ(answer, c.expected) << c.flags << " key " << c.key;
        EXPECT_EQ(seen.icon, c.icon) << c.flags;
        EXPECT_EQ(seen.buttons, Sorted(c.buttons)) << c.flags;
        EXPECT_EQ(seen.title, QStringLiteral("Cap"));
    }
}

// The focused button is the one Return activates. Confirmation focuses Yes, yet Escape still
// answers IdNo, and an empty caption leaves the title empty.
TEST_F(QtMessageBoxesTest, DialogsAnswerEnterAndEscapeWithTheirModalResults)
{
    struct Case
    {
        DialogKind kind;
        Qt::Key key;
        int expected;
        QString focused;
    };
    const std::vector<Case> cases = {
        {DialogKind::Information, Qt::Key_Return, IdOk, kOk},
        {DialogKind::Warning, Qt::Key_Escape, IdOk, kOk},
        {DialogKind::Confirmation, Qt::Key_Return, IdYes, kYes},
        {DialogKind::Confirmation, Qt::Key_Escape, IdNo, kYes},
        {DialogKind::ConfirmationNoFirst, Qt::Key_Return, IdNo, kNo},
        {DialogKind::ConfirmationWithCancel, Qt::Key_Escape, IdCancel, kYes},
    };
    for (const Case &c : cases) {
        Seen seen;
        PressWhenShown(c.key, seen);
        const int answer =
            CurrentMessageBoxService().Dialog(QStringLiteral("texto"), QString(), c.kind);
        ASSERT_TRUE(seen.shown) << int(c.kind);
        EXPECT_EQ(answer, c.expected) << int(c.kind);
        EXPECT_EQ(seen.focused, c.focused) << int(c.kind);
        EXPECT_EQ(seen.title, QString());
    }
}

// The tags and the '&' stay literal. A lone \r and a \r\n both become \n, so "</b>\rdos\r\ntres"
// reads "</b>\ndos\ntres".
TEST_F(QtMessageBoxesTest, TextIsShownAsPlainTextWithItsLineBreaks)
{
    Seen seen;
    PressWhenShown(Qt::Key_Return, seen);
    CurrentMessageBoxService().NativeBox(QStringLiteral("<b>uno</b>\rdos\r\ntres & cuatro"),
                                         QStringLiteral("Cap"), 64);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, QStringLiteral("<b>uno</b>\ndos\ntres & cuatro"));
}

TEST_F(QtMessageBoxesTest, SpanishDefaultNoQuestionAnsweredWithEnterGivesNo)
{
    // With "es" stored, a default-No question gets the title "Pregunta" and starts with the focus
    // on No.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("es"));
    Seen seen;
    PressWhenShown(Qt::Key_Return, seen);
    EXPECT_EQ(AskYesNoDefaultNo(QStringLiteral("¿Borrar?"), QString()), IdNo);
    EXPECT_EQ(seen.title, QStringLiteral("Pregunta"));
    EXPECT_EQ(seen.focused, kNo);
}

// The same empty caption gives an empty title under "en" and "Error" under "es"; the icon is
// Warning in both.
TEST_F(QtMessageBoxesTest, OtherLanguageErrorBoxHasAnEmptyTitleAndSpanishOneTheDefaultCaption)
{
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("en"));
    Seen english;
    PressWhenShown(Qt::Key_Return, english);
    ShowErrorBox(QStringLiteral("mal"), QString());
    EXPECT_EQ(english.title, QString());
    EXPECT_EQ(english.icon, QMessageBox::Warning);

    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("es"));
    Seen spanish;
    PressWhenShown(Qt::Key_Return, spanish);
    ShowErrorBox(QStringLiteral("mal"), QString());
    EXPECT_EQ(spanish.title, QStringLiteral("Error"));
    EXPECT_EQ(spanish.icon, QMessageBox::Warning);
}
