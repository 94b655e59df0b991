/*
 * Checks how the message-box routines choose between a native box and the program's own dialog,
 * depending on the interface language stored in the settings. A recorder captures each box shown
 * and can supply scripted answers. Each routine appears once in a table with its expected native
 * flags, default caption and dialog kind, so the same checks run over all five. Further tests
 * cover the length switch on information boxes, the button values returned, captions fetched from
 * the message table at call time, and the answers given when no recorder is in scope.
 */
#include "model/support/Messages.h"

#include "model/support/MessageTable.h"
#include "model/support/Registry.h"
#include "platform/MessageBoxes.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using vexaldrin::DialogKind;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::RecordedBox;

namespace {

// Stores the language code under Internes\lang; later tests switch it between calls and expect the
// next box to follow.
void SetInterfaceLanguage(const QString &code)
{
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), code);
}

// One table row: a name for failure messages, a wrapper with a common int result, the flags and
// caption expected on the native box, and the dialog kind expected otherwise.
struct Routine
{
    const char *name;
    std::function<int(const QString &, const QString &)> call;
    unsigned nativeFlags;
    QString defaultCaption;
    DialogKind dialogKind;
};

const std::vector<Routine> &Routines()
{
    // ShowInfoBox and ShowErrorBox return nothing, so they are wrapped to return 0; the Ask
    // routines already match the signature.
    static const std::vector<Routine> routines = {
        {"ShowInfoBox",
         [](const QString &t, const QString &c) {
             ShowInfoBox(t, c);
             return 0;
         },
         64, QStringLiteral("Mensaje"), DialogKind::Information},
        {"ShowErrorBox",
         [](const QString &t, const QString &c) {
             ShowErrorBox(t, c);
             return 0;
         },
         48, QStringLiteral("Error"), DialogKind::Warning},
        {"AskYesNo", AskYesNo, 36, QStringLiteral("Pregunta"), DialogKind::Confirmation},
        {"AskYesNoDefaultNo", AskYesNoDefaultNo, 292, QStringLiteral("Pregunta"),
         DialogKind::ConfirmationNoFirst},
        {"AskYesNoCancel", AskYesNoCancel, 35, QStringLiteral("Pregunta"),
         DialogKind::ConfirmationWithCancel},
    };
    return routines;
}

} // namespace

TEST(Messages, SpanishInterfaceUsesTheNativeBoxWithItsFlagsAndDefaultCaption)
{
    SetInterfaceLanguage(QStringLiteral("es"));
    for (const Routine &r : Routines()) {
        // A fresh recorder for each routine, so Boxes() holds only that routine's two calls.
        MessageBoxRecorder boxes;
        // An empty caption must be replaced by the routine's default, while a given caption is
        // passed through unchanged.
        r.call(QStringLiteral("texto"), QString());
        r.call(QStringLiteral("otro"), QStringLiteral("Abrir estudio"));
        ASSERT_EQ(boxes.Boxes().size(), 2u) << r.name;
        const RecordedBox &plain = boxes.Boxes()[0];
        EXPECT_TRUE(plain.native) << r.name;
        EXPECT_EQ(plain.flags, r.nativeFlags) << r.name;
        EXPECT_EQ(plain.text, QStringLiteral("texto")) << r.name;
        EXPECT_EQ(plain.caption, r.defaultCaption) << r.name;
        EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("Abrir estudio")) << r.name;
    }
}

TEST(Messages, OtherInterfaceLanguagesUseTheDialogWithTheCaptionUnchanged)
{
    SetInterfaceLanguage(QStringLiteral("en"));
    for (const Routine &r : Routines()) {
        MessageBoxRecorder boxes;
        r.call(QStringLiteral("texto"), QString());
        r.call(QStringLiteral("otro"), QStringLiteral("Abrir estudio"));
        ASSERT_EQ(boxes.Boxes().size(), 2u) << r.name;
        EXPECT_FALSE(boxes.Boxes()[0].native) << r.name;
        EXPECT_EQ(boxes.Boxes()[0].kind, r.dialogKind) << r.name;
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("texto")) << r.name;
        // On the dialog path an empty caption stays empty instead of getting the default.
        EXPECT_EQ(boxes.Boxes()[0].caption, QString()) << r.name;
        EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("Abrir estudio")) << r.name;
    }
}

TEST(Messages, SpanishInformationOver254CharactersGoesToTheDialog)
{
    SetInterfaceLanguage(QStringLiteral("es"));
    MessageBoxRecorder boxes;
    // 254 characters still use the native box; 255 switch to the dialog, with the text kept whole
    // and the caption left empty.
    ShowInfoBox(QString(254, QLatin1Char('x')), QString());
    ShowInfoBox(QString(255, QLatin1Char('x')), QString());
    // An error box of 600 characters stays native.
    ShowErrorBox(QString(600, QLatin1Char('x')), QString());
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_TRUE(boxes.Boxes()[0].native);
    EXPECT_FALSE(boxes.Boxes()[1].native);
    EXPECT_EQ(boxes.Boxes()[1].kind, DialogKind::Information);
    EXPECT_EQ(boxes.Boxes()[1].caption, QString());
    EXPECT_EQ(boxes.Boxes()[1].text.size(), 255);
    EXPECT_TRUE(boxes.Boxes()[2].native) << "only the information box switches on length";
}

TEST(Messages, QuestionsGiveTheButtonPressedAndShowTheWholeText)
{
    SetInterfaceLanguage(QStringLiteral("es"));
    MessageBoxRecorder boxes;
    // Answers are queued and handed out in the order the questions are asked: 7, then 2, then 6.
    boxes.Answer(7);
    boxes.Answer(2);
    boxes.Answer(6);
    const QString longText = QString(500, QLatin1Char('q'));
    EXPECT_EQ(AskYesNo(longText, QString(400, QLatin1Char('c'))), 7);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("t"), QString()), 2);
    EXPECT_EQ(AskYesNoDefaultNo(QStringLiteral("t"), QString()), 6);
    // Questions have no length switch, so the 500-character text and the 400-character caption
    // reach the box uncut.
    EXPECT_EQ(boxes.Boxes()[0].text, longText);
    EXPECT_EQ(boxes.Boxes()[0].caption.size(), 400);
}

TEST(Messages, DefaultCaptionsComeFromTheMessageTableAtEachCall)
{
    SetInterfaceLanguage(QStringLiteral("es"));
    MessageBoxRecorder boxes;
    // The translation changes only CaptionError. Because the default caption is looked up at each
    // call, the first error box shows the translation and the one after reset() shows the Spanish
    // text again.
    std::optional<TScopedMessageTranslation> translation(
        std::in_place, [](MessageId id, const QString &spanish) {
            return id == MessageId::CaptionError ? QStringLiteral("Fallo") : spanish;
        });
    ShowNativeErrorBox(QStringLiteral("t"), QString());
    ShowNativeInfoBox(QStringLiteral("t"), QString());
    translation.reset();
    ShowNativeErrorBox(QStringLiteral("t"), QString());
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Fallo"));
    EXPECT_EQ(boxes.Boxes()[1].caption, QStringLiteral("Mensaje"));
    EXPECT_EQ(boxes.Boxes()[2].caption, QStringLiteral("Error"));
}

TEST(Messages, WithoutAFaceQuestionsAnswerTheDefaultButton)
{
    SetInterfaceLanguage(QStringLiteral("es"));
    // With no recorder in scope, each question returns a fixed value in either language: 6 for
    // AskYesNo and AskYesNoCancel, 7 for AskYesNoDefaultNo.
    EXPECT_EQ(AskYesNo(QStringLiteral("t"), QString()), 6);
    EXPECT_EQ(AskYesNoDefaultNo(QStringLiteral("t"), QString()), 7);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("t"), QString()), 6);
    SetInterfaceLanguage(QStringLiteral("en"));
    EXPECT_EQ(AskYesNo(QStringLiteral("t"), QString()), 6);
    EXPECT_EQ(AskYesNoDefaultNo(QStringLiteral("t"), QString()), 7);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("t"), QString()), 6);
}
