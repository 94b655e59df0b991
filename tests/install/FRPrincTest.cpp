/*
 * Tests TformPrinc, the waiting window that runs a TPostInstall job: its title, size and two
 * labels, its refusal to close before the work has run, that the work runs once after the window
 * is shown and the window then hides itself, and that RunPostInstall sets the application display
 * name and returns 0. Whether the work ran is judged by the ".kvt" default under the classes root,
 * which TPostInstall writes.
 */
#include "install/FRPrinc.h"

#include "InstallTestSupport.h"
#include "platform/SettingsStore.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexaldrin::install;
using namespace vexaldrin::test;

TEST(FRPrincTest, WaitingWindowShowsItsTextsAndCannotBeClosedByTheUser)
{
    TInstallFolders folders;
    TformPrinc form(TPostInstall(folders.CommandLine(), folders.desktopData.path(), false));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Instalación"));
    EXPECT_EQ(form.size(), QSize(296, 47));
    QStringList texts;
    // Labels are collected in findChildren order, so the expected list also fixes their order.
    for (const QLabel *label : form.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Terminando de actualizar instalación"),
                                  QStringLiteral("Espere por favor...")}));

    form.show();
    // Before the work has run, closing is refused.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.WorkDone());
}

TEST(FRPrincTest, WorkRunsOnceAfterShowingAndTheWindowClosesItself)
{
    TInstallFolders folders;
    TformPrinc form(TPostInstall(folders.CommandLine(), folders.desktopData.path(), false));
    form.show();
    // Waits up to ten seconds for the window to hide itself, which it does only after the work has
    // run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_TRUE(form.WorkDone());
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("ArchivosQRN6"));

    // Showing it again does not run the work a second time.
    ASSERT_TRUE(vexaldrin::SettingsStore::DeleteKey(vexaldrin::SettingsRoot::ClassesRoot,
                                                    QStringLiteral(".kvt")));
    form.show();
    // The short wait lets any queued work run before the check.
    QTest::qWait(20);
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("<none>"));
}

TEST(FRPrincTest, TheProgramRunsUnderItsTitleUntilTheWindowClosesItself)
{
    // The display name is global application state, so it is saved and restored straight after the
    // run to keep later tests unaffected.
    const QString displayNameBefore = QGuiApplication::applicationDisplayName();
    TInstallFolders folders;
    const int exitCode = RunPostInstall(folders.CommandLine(), folders.desktopData.path(), false);
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(displayNameBefore);

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(displayName, QStringLiteral("Proceso de instalación de Zelvan Vexaldrin V6"));
    EXPECT_EQ(ClassesRootDefault(QStringLiteral(".kvt")), QStringLiteral("ArchivosQRN6"));
}
