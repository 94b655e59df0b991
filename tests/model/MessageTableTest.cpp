/*
 * Checks the message table. Every id below MessageCount has non-empty Spanish text, ids outside
 * that range give empty text, and sample texts match exactly. A scoped translation function
 * rewrites what LoadMessageText returns until the translation is destroyed, while
 * SpanishMessageText stays unchanged.
 */
#include "model/support/MessageTable.h"

#include <gtest/gtest.h>

#include <optional>

TEST(MessageTable, EveryIdHasASpanishText)
{
    for (int i = 0; i < int(MessageId::MessageCount); ++i)
        EXPECT_FALSE(SpanishMessageText(MessageId(i)).isEmpty()) << i;
    // MessageCount itself and -1 lie outside the table and give an empty string rather than
    // raising an error.
    EXPECT_TRUE(SpanishMessageText(MessageId::MessageCount).isEmpty());
    EXPECT_TRUE(LoadMessageText(MessageId(-1)).isEmpty());
}

TEST(MessageTable, TextsAreTheProgramsOwn)
{
    EXPECT_EQ(LoadMessageText(MessageId::CaptionMessage), QStringLiteral("Mensaje"));
    EXPECT_EQ(LoadMessageText(MessageId::CaptionQuestion), QStringLiteral("Pregunta"));
    EXPECT_EQ(LoadMessageText(MessageId::ContinueProcess),
              QString::fromUtf8("\xC2\xBF"
                                "Desea continuar con el proceso?"));
    EXPECT_EQ(LoadMessageText(MessageId::InformationCaption),
              QString::fromUtf8("Informaci\xC3\xB3n"));
    EXPECT_EQ(LoadMessageText(MessageId::ButtonYes), QString::fromUtf8("&S\xC3\xAD"));
    EXPECT_EQ(LoadMessageText(MessageId::PleaseWait), QStringLiteral("Espere por favor..."));
}

TEST(MessageTable, ATranslationAppliesToEveryLaterLoadUntilRemoved)
{
    // The optional lets the test end the translation mid-test with reset(); the lambda gets each
    // id with its Spanish text and returns the text to show.
    std::optional<TScopedMessageTranslation> translation(
        std::in_place, [](MessageId id, const QString &spanish) {
            return id == MessageId::CopyCaption ? QStringLiteral("Copy")
                                                : QLatin1Char('<') + spanish;
        });
    EXPECT_EQ(LoadMessageText(MessageId::CopyCaption), QStringLiteral("Copy"));
    EXPECT_EQ(LoadMessageText(MessageId::DriveA), QStringLiteral("<la unidad A:"));
    EXPECT_EQ(SpanishMessageText(MessageId::CopyCaption), QStringLiteral("Copia"));
    translation.reset();
    EXPECT_EQ(LoadMessageText(MessageId::CopyCaption), QStringLiteral("Copia"));
}
