#include "app/FRAcercaDe.h"
#include "app/FRPrinc.h"
#include "app/FRRejilla.h"
#include "app/Languages.h"
#include "ModalDialogAnswerer.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"

#include "model/CurrentStudy.h"
#include "model/Estudi.h"
#include "model/GruposVar.h"
#include "model/Registry.h"
#include "model/Variable.h"
#include "platform/LanguageDictionary.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::ModalDialogAnswerer;

namespace {

const QString kShippedEnglish = QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/lang/en/vexaldrin.mld");

// Letters only Spanish writes among the program's texts.
const QRegularExpression kSpanishLetters(QStringLiteral("[áéíóúñÁÉÍÓÚÑ¿¡]"));

// The texts of the open study, which no language changes: names, labels, codes, description,
// groups.
QSet<QString> StudyTexts()
{
    QSet<QString> texts;
    TEstudi &study = *CurrentStudy();
    for (int v = 0; v < study.VariableCount(); ++v) {
        texts << study.GetVariableName(v);
        if (const TVariable *variable = study.VariableAt(v))
            texts << variable->GetLabel();
        for (int c = 0; c < study.CodeCount(v); ++c)
            texts << study.GetCodeName(v, c) << study.GetCodeValue(v, c);
    }
    for (const QString &line : study.Description().split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        texts << line;
    for (int g = 0; g < study.GroupCount(); ++g)
        texts << study.GetGroupName(g);
    return texts;
}

// The letter after a caption's "&" (an "&&" is the sign itself), lower-cased; "" when none.
QString Accelerator(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text.mid(i + 1, 1).toLower();
        ++i;
    }
    return QString();
}

// The visible items' "&" letters of a menu (or of the menu bar), lower-cased.
QStringList Accelerators(const QList<QAction *> &actions)
{
    QStringList letters;
    for (QAction *action : actions) {
        if (!action->isSeparator() && action->isVisible())
            letters << Accelerator(action->text());
    }
    letters.removeAll(QString());
    return letters;
}

// Drives the program in English from its main window: every window the menus and the windows'
// buttons open is looked at for Spanish interface texts.
class InterfaceLanguageTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const QString dictionary = m_installDir.filePath(QStringLiteral("lang/en/vexaldrin.mld"));
        QDir().mkpath(QFileInfo(dictionary).absolutePath());
        ASSERT_TRUE(QFile::copy(kShippedEnglish, dictionary));
        ASSERT_TRUE(m_english.Load(kShippedEnglish));
        m_study = m_installDir.filePath(QStringLiteral("household.kvt"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEXALDRIN_TESTS_DIR "/../examples/household.kvt"),
                                m_study));
        QFile::setPermissions(m_study, QFile::ReadOwner | QFile::WriteOwner);
    }
    void TearDown() override
    {
        m_window.reset();
        InstallQtTranslations(QString());
        MainWindowFixture::TearDown();
    }

    // Starts the program in English on the example study.
    TFormPrinc &StartInEnglish()
    {
        WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"),
                            QStringLiteral("en"));
        vexaldrin::SettingsStore::WriteInteger(vexaldrin::SettingsRoot::LocalMachine,
                                               RegistrySectionKey(QStringLiteral("Internes")),
                                               QStringLiteral("Reg"), 1);
        TFormPrinc &window = Start({m_study});
        m_studyTexts = StudyTexts();
        return window;
    }

    // A text made of texts of the study: as they are, as a tool tip's rich text, or several
    // joined by tabs (a code's name and its value).
    bool IsStudyText(const QString &text) const
    {
        const QStringList parts = text.split(QLatin1Char('\t'));
        return std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
            return m_studyTexts.contains(part) ||
                   m_studyTexts.contains(QTextDocumentFragment::fromHtml(part).toPlainText());
        });
    }

    // The texts of a window still in Spanish: interface texts the dictionary translates, or
    // written with letters only Spanish uses, that are not texts of the study.
    QStringList SpanishLeft(QWidget *window) const
    {
        QStringList left;
        for (const QString &text : InterfaceTexts(window)) {
            if (IsStudyText(text))
                continue;
            const bool translatable = m_english.Contains(text) && m_english.Find(text) != text;
            if (translatable || text.contains(kSpanishLetters))
                left << text;
        }
        return left;
    }

    // Checks a window and remembers that it was seen: no Spanish left, and the "&" letters of
    // its buttons each lead to one button.
    void Check(const QString &name, QWidget *window)
    {
        ASSERT_NE(window, nullptr) << name.toStdString();
        EXPECT_EQ(SpanishLeft(window), QStringList()) << name.toStdString();
        QStringList letters;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                letters << Accelerator(button->text());
        }
        letters.removeAll(QString());
        EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
            << name.toStdString() << ": " << letters.join(QLatin1Char(' ')).toStdString();
        m_seen << name;
    }

    // Sends a key as the keyboard does: to the widget with the focus.
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            focus = QApplication::activeWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    }

    QAction *MenuItem(const QString &menu, const QString &text) const
    {
        for (QAction *top : m_window->menuBar()->actions()) {
            if (top->text() != menu || !top->menu())
                continue;
            for (QAction *action : top->menu()->actions())
                if (action->text() == text)
                    return action;
        }
        return nullptr;
    }

    vexaldrin::LanguageDictionary m_english;
    QString m_study;
    QSet<QString> m_studyTexts;
    QStringList m_seen;
};


TEST_F(InterfaceLanguageTest, EveryWindowTheMenusOpenSpeaksEnglish)
{
    // A backup copy left by a session that did not end well: its dialog comes first.
    ASSERT_TRUE(QFile::copy(m_study, m_installDir.filePath(QStringLiteral("household.cps"))));
    TFormPrinc *started = nullptr;
    {
        ModalDialogAnswerer backup;
        backup.ExpectAndHandle(QStringLiteral("Backup copy"), [&](QWidget *dialog) {
            Check(QStringLiteral("backup copy"), dialog);
            dialog->findChild<QAbstractButton *>(QStringLiteral("botoNO"))->click();
        });
        started = &StartInEnglish();
        EXPECT_TRUE(backup.AllAnswered());
    }
    TFormPrinc &window = *started;
    ASSERT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - household.kvt"));
    QApplication::setActiveWindow(&window);

    // The main window with its menus, tool images, status bar and both tables.
    Check(QStringLiteral("main window"), &window);
    const QStringList bar = Accelerators(window.menuBar()->actions());
    EXPECT_EQ(QSet<QString>(bar.begin(), bar.end()).size(), bar.size()) << bar.join(' ').toStdString();
    for (QAction *top : window.menuBar()->actions()) {
        const QStringList letters = Accelerators(top->menu()->actions());
        EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
            << top->text().toStdString() << ": " << letters.join(' ').toStdString();
    }
    QStringList headers;
    for (QAbstractItemView *view : window.findChildren<QAbstractItemView *>()) {
        if (view == window.StudyTree() || !view->model())
            continue;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            headers << view->model()->headerData(column, Qt::Horizontal).toString();
    }
    // The data grid names its columns after the variables, in its own letter case.
    QSet<QString> names;
    for (const QString &text : m_studyTexts)
        names << text.toLower();
    for (const QString &header : headers) {
        if (!names.contains(header.toLower()))
            EXPECT_FALSE(m_english.Contains(header) && m_english.Find(header) != header)
                << header.toStdString();
    }
    EXPECT_TRUE(headers.contains(QStringLiteral("Extra Text")));

    // "Options" from its short-cut.
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Options"), [&](QWidget *dialog) {
            Check(QStringLiteral("options"), dialog);
            static_cast<QDialog *>(dialog)->reject();
        });
        Key(Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // The about box.
    MenuItem(QStringLiteral("&Help"), QStringLiteral("&About..."))->trigger();
    const QList<TformAcercaDe *> about = window.findChildren<TformAcercaDe *>();
    ASSERT_EQ(about.size(), 1);
    Check(QStringLiteral("about box"), about.front());
    about.front()->close();

    // The data grid's search, and from it the logic calculator.
    MenuItem(QStringLiteral("&View"), QStringLiteral("&Data"))->trigger();
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Search records"), [&](QWidget *search) {
            Check(QStringLiteral("record search"), search);
            search->findChild<QToolButton *>(QStringLiteral("btnCalLog"))->click();
            static_cast<QDialog *>(search)->reject();
        });
        answerer.ExpectAndHandle(QStringLiteral("Logic calculator"), [&](QWidget *calculator) {
            Check(QStringLiteral("logic calculator"), calculator);
            static_cast<QDialog *>(calculator)->reject();
        });
        window.DataGrid()->findChild<QToolButton *>(QStringLiteral("btnIrReg"))->click();
        EXPECT_TRUE(answerer.AllAnswered());
    }

    EXPECT_EQ(m_seen, (QStringList{QStringLiteral("backup copy"), QStringLiteral("main window"),
                                   QStringLiteral("options"),
                                   QStringLiteral("about box"), QStringLiteral("record search"),
                                   QStringLiteral("logic calculator")}));
}

} // namespace
