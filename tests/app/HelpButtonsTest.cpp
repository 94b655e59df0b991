// Help as the operator asks for it from the main window: every help button shows the help page,
// and a page the desktop cannot open says so whatever way the opener fails.

#include "FormsFromMainWindow.h"
#include "OperatorKeys.h"
#include "app/FRCalLog.h"
#include "app/FRIrReg.h"
#include "app/FRRejilla.h"
#include "app/FRSelVarsVal.h"
#include "app/Help.h"
#include "app/QtMessageBoxes.h"
#include "model/study/Propietats.h"
#include "support/HelpRecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace vexaldrin::test;

namespace {

const QString kHelpCaption = QStringLiteral("Ayuda");
const QString kNotShown = QStringLiteral("No se ha podido mostrar la página de ayuda\n");

// The desktop's opener as a program of the test's own, first on the search path for its
// lifetime; without a script, no opener is found at all.
class FakeOpener
{
public:
    explicit FakeOpener(const QByteArray &script)
        : m_path(qgetenv("PATH"))
    {
        if (!script.isEmpty()) {
            const QString program = m_folder.filePath(QStringLiteral("xdg-open"));
            QFile file(program);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_path);
        } else {
            qputenv("PATH", QFile::encodeName(m_folder.path()));
        }
    }
    ~FakeOpener() { qputenv("PATH", m_path); }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
};

class HelpButtons : public FormsFromMainWindow
{
protected:
    // A study keyed page by page (so that "Verificar" opens the choice of variables to verify):
    // EDAD, and SEXO with two codes.
    void StartOnStudy()
    {
        StartOn([](TEstudi &study) {
            study.AddVariable(QStringLiteral("EDAD"), VarKind::NumMet);
            const int sexo = study.AddVariable(QStringLiteral("SEXO"), VarKind::CatNom);
            study.VariableAt(sexo)->AddCode(QStringLiteral("Hombre"), QStringLiteral("1"));
            for (int record = 0; record < 2; ++record) {
                study.AppendRecord(false);
                study.SetCellText(record, 0, QString::number(30 + record));
            }
            study.Properties().TipusGrav = 1;
        });
    }

    // The logic calculator of the data grid's record search, its "?" clicked.
    void ClickTheCalculatorsHelp()
    {
        PressKey(Qt::Key_V, Qt::AltModifier); // "&Ver"
        PressKey(Qt::Key_D);                  // "&Datos"
        TformRejilla *grid = m_window->DataGrid();
        ASSERT_NE(grid, nullptr);
        answerer.ExpectAndHandle(QStringLiteral("Buscar registros"), [&](QWidget *modal) {
            auto *search = qobject_cast<TformIrReg *>(modal);
            ASSERT_NE(search, nullptr);
            answerer.ExpectAndHandle(QStringLiteral("Calculadora lógica"), [&](QWidget *dialog) {
                auto *calculator = qobject_cast<TformCalLog *>(dialog);
                ASSERT_NE(calculator, nullptr);
                QTest::mouseClick(calculator->btnAyuda, Qt::LeftButton);
                Settle();
                EXPECT_TRUE(calculator->isVisible());
                PressKey(Qt::Key_Escape);
            });
            QTest::mouseClick(search->btnCalLog, Qt::LeftButton);
            PressKey(Qt::Key_Escape);
        });
        QTest::mouseClick(grid->Button("btnIrReg"), Qt::LeftButton);
        Settle();
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // "Verificar", the choice of variables to verify, its "Ayuda" clicked.
    void ClickTheChoicesHelp()
    {
        answerer.ExpectAndHandle(
            QStringLiteral("Selección de variables para validación de datos"), [&](QWidget *modal) {
                auto *help = modal->findChild<QPushButton *>(QStringLiteral("btnAyuda"));
                ASSERT_NE(help, nullptr);
                EXPECT_EQ(help->toolTip(), QStringLiteral("Ayuda"));
                QTest::mouseClick(help, Qt::LeftButton);
                Settle();
                EXPECT_TRUE(modal->isVisible());
                PressKey(Qt::Key_Escape);
            });
        PressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // F1 where the keyboard is.
    static void PressF1() { PressKey(Qt::Key_F1); }

    QString Page() const { return InstallDir + QStringLiteral("kvthlp.html"); }
    void WritePage() const
    {
        QFile page(Page());
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html></html>\n");
    }
    // The boxes saying the help page cannot be shown.
    int NotShownBoxes() const
    {
        int count = 0;
        for (const RecordedBox &box : boxes.Boxes())
            if (box.caption == kHelpCaption && box.text == kNotShown + Page())
                ++count;
        return count;
    }
};

TEST_F(HelpButtons, TheCalculatorsAndTheVerificationChoicesHelpButtonsShowTheHelpPage)
{
    StartOnStudy();
    HelpRecorder help;
    ClickTheCalculatorsHelp();
    ASSERT_EQ(help.files, QStringList{Page()});
    EXPECT_TRUE(help.waitCursor.at(0));
    ClickTheChoicesHelp();
    EXPECT_EQ(help.files, (QStringList{Page(), Page()}));
    EXPECT_TRUE(help.waitCursor.at(1));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(HelpButtons, ALaunchThatFailsSaysSoFromEveryHelpButton)
{
    StartOnStudy();
    WritePage();
    // As xdg-open ends where the desktop has no program for the page.
    FakeOpener opener("echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3");
    QtHelpViewer viewer;
    vexaldrin::ScopedHelpViewer installed(&viewer);
    PressF1();
    EXPECT_EQ(NotShownBoxes(), 1);
    ClickTheCalculatorsHelp();
    EXPECT_EQ(NotShownBoxes(), 2);
    ClickTheChoicesHelp();
    EXPECT_EQ(NotShownBoxes(), 3);
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(HelpButtons, TheOpenersEndDecidesWhetherTheHelpWasShown)
{
    StartOnStudy();
    WritePage();
    const struct {
        const char *what;
        QByteArray script; // "" for no opener at all
        bool pageThere;
        int boxesAtOnce;
        int boxesLater; // after the opener ended
    } cases[] = {
        {"the page opened", "exit 0", true, 0, 0},
        {"no method available", "exit 3", true, 1, 1},
        {"the opener fails", "exit 4", true, 1, 1},
        {"no opener installed", "", true, 1, 1},
        {"the opener killed", "kill -9 $$", true, 1, 1},
        {"no page", "exit 0", false, 1, 1},
        // A browser kept in the foreground: the page is shown while the program goes on.
        {"the opener stays", "exec /bin/sleep 30", true, 0, 0},
        {"the opener fails after a while", "/bin/sleep 1; exit 3", true, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        if (!c.pageThere)
            QFile::remove(Page());
        {
            FakeOpener opener(c.script);
            QtHelpViewer viewer(300);
            vexaldrin::ScopedHelpViewer installed(&viewer);
            QElapsedTimer waited;
            waited.start();
            PressF1();
            EXPECT_LT(waited.elapsed(), 10000) << "the program waits for no browser";
            EXPECT_EQ(NotShownBoxes(), c.boxesAtOnce);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            for (int i = 0; i < 200 && NotShownBoxes() < c.boxesLater; ++i)
                QTest::qWait(25);
            EXPECT_EQ(NotShownBoxes(), c.boxesLater);
            EXPECT_EQ(boxes.Boxes().size(), std::size_t(c.boxesLater));
        }
        if (!c.pageThere)
            WritePage();
    }
}

// The box that says so is shown once for each press of F1, closed as the operator closes it:
// the key does not ask again on its way to the window once the box has gone.
TEST_F(HelpButtons, F1WhereTheHelpCannotBeShownSaysSoOncePerPress)
{
    StartOnStudy();
    WritePage();
    FakeOpener opener("exit 3");
    QtHelpViewer viewer;
    vexaldrin::ScopedHelpViewer installed(&viewer);
    QtMessageBoxService realBoxes;
    vexaldrin::ScopedMessageBoxService realBoxesInstalled(&realBoxes);
    const auto pressF1 = [&] {
        ExpectBoxAnsweredByKey(answerer, kHelpCaption, kNotShown + Page(),
                               QStringLiteral("&Aceptar"), Qt::Key_Return,
                               QStringLiteral("&Aceptar"));
        PressF1();
        Settle();
        EXPECT_TRUE(answerer.AllAnswered());
    };
    SCOPED_TRACE("main window");
    pressF1();
    InNewRecordsForm([&](TEntryFormBase &) {
        SCOPED_TRACE("entry form");
        pressF1();
        PressKey(Qt::Key_Escape);
    });
    answerer.ExpectAndHandle(
        QStringLiteral("Selección de variables para validación de datos"), [&](QWidget *) {
            SCOPED_TRACE("verification choice");
            pressF1();
            PressKey(Qt::Key_Escape);
        });
    PressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(answerer.AllAnswered());
    EXPECT_EQ(answerer.Failures(), QStringList());
}

} // namespace
