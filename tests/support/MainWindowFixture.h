#pragma once

#include "app/FRPrinc.h"
#include "app/Languages.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "support/StudyFileSupport.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vexaldrin::test {

// A main window of the program under test: its own install folder, the working folder put
// back afterwards, and the window closed before the next test.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_startFolder = QDir::currentPath();
        qputenv("VEXALDRIN_INSTALL_DIR", m_installDir.path().toUtf8());
    }
    void TearDown() override
    {
        m_window.reset();
        qunsetenv("VEXALDRIN_INSTALL_DIR");
        QDir::setCurrent(m_startFolder);
    }

    // Makes the window, lets `beforeShow` prepare it, shows it and lets its start timer run.
    TFormPrinc &Start(const QStringList &arguments = {},
                      const std::function<void(TFormPrinc &)> &beforeShow = {})
    {
        m_window = std::make_unique<TFormPrinc>(arguments, m_startFolder);
        if (beforeShow)
            beforeShow(*m_window);
        m_window->show();
        for (int i = 0; i < 200 && m_window->StartTimer().isActive(); ++i)
            QTest::qWait(5);
        return *m_window;
    }

    // An empty, unmodified current study without column-code keying.
    static void StartWithEmptyStudy()
    {
        CalcCentreMode = false;
        CreateCurrentStudy();
        StudyClear();
        CurrentStudy()->Properties().LeadByte = 0;
        SetStudyModified(false);
    }

    // The window puts the interface in the language of the settings; the next test starts in the
    // program's first state again.
    ScopedInterfaceLanguage m_language{QString()};
    QTemporaryDir m_installDir;
    QString m_startFolder;
    std::unique_ptr<TFormPrinc> m_window;
};

// A main window over a new current study, made anew after the test.
class NewStudyWindowFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ResetCurrentStudy();
    }
    void TearDown() override
    {
        m_window.reset();
        ResetCurrentStudy();
        MainWindowFixture::TearDown();
    }
};

// A main window over an empty current study, which is emptied again after the test.
class EmptyStudyWindowFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartWithEmptyStudy();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        StudyClear();
    }
};

} // namespace vexaldrin::test
