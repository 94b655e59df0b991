/*
 * Checks two things: that DecodeNativeBoxButtons turns a flag word into the buttons a native box
 * shows, with their default and escape ids, and that a service installed with
 * ScopedMessageBoxService answers every CurrentMessageBoxService call until its guard goes out of
 * scope.
 */
#include "platform/MessageBoxes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vexaldrin;

TEST(MessageBoxes, NativeFlagsGiveTheButtonsAndTheDefault)
{
    struct Case
    {
        unsigned flags;
        int count;
        int first;
        int defaultId;
        int escapeId;
    };
    // In the table, 35 gives Yes, No and Cancel with Yes as the default. Adding 0x100 moves the
    // expected default to No, and adding 0x200 moves it to Cancel. A single-button box such as 64
    // + 0x200 keeps Ok as the default.
    const std::vector<Case> cases = {
        {64, 1, IdOk, IdOk, IdOk},
        {48, 1, IdOk, IdOk, IdOk},
        {36, 2, IdYes, IdYes, IdNo},
        {292, 2, IdYes, IdNo, IdNo},
        {35, 3, IdYes, IdYes, IdCancel},
        {35 + 0x100, 3, IdYes, IdNo, IdCancel},
        {35 + 0x200, 3, IdYes, IdCancel, IdCancel},
        {1 + 0x100, 2, IdOk, IdCancel, IdCancel},
        {64 + 0x200, 1, IdOk, IdOk, IdOk},
    };
    for (const Case &c : cases) {
        const NativeBoxButtons b = DecodeNativeBoxButtons(c.flags);
        EXPECT_EQ(b.count, c.count) << c.flags;
        EXPECT_EQ(b.ids[0], c.first) << c.flags;
        EXPECT_EQ(b.defaultId, c.defaultId) << c.flags;
        EXPECT_EQ(b.escapeId, c.escapeId) << c.flags;
    }
}

TEST(MessageBoxes, AnInstalledServiceIsUsedUntilItsGuardEnds)
{
    struct Fixed final : MessageBoxService
    {
        // The fixed answers 42 and 43 are not button ids, so they can only come from this service.
        int NativeBox(const QString &, const QString &, unsigned) override { return 42; }
        int Dialog(const QString &, const QString &, DialogKind) override { return 43; }
    } fixed;
    {
        ScopedMessageBoxService guard(&fixed);
        EXPECT_EQ(CurrentMessageBoxService().NativeBox(QString(), QString(), 36), 42);
        EXPECT_EQ(CurrentMessageBoxService().Dialog(QString(), QString(), DialogKind::Warning), 43);
    }
    // Once the guard has ended, the service in force answers 292 with IdNo, the same id the table
    // above expects as that flag's default.
    EXPECT_EQ(CurrentMessageBoxService().NativeBox(QStringLiteral("t"), QString(), 292), IdNo);
    EXPECT_EQ(CurrentMessageBoxService().Dialog(QStringLiteral("t"), QString(),
                                                DialogKind::ConfirmationNoFirst),
              IdNo);
}
