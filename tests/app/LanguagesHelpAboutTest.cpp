/*
 * Covers the interface language, the help pages and the about box of the main window. The fixture
 * points InstallDir at a fresh temporary folder, where each test writes the dictionaries, help
 * pages and settings it needs before calling Start(), since the language is read when the program
 * starts. The language menu, the translated texts, the message boxes and the help file chosen are
 * then checked through recorders that capture boxes and help requests instead of showing them. A
 * counting version source replaces the real version lookup so that the about box tests can see how
 * often the version is read.
 */
#include "app/FRAcercaDe.h"
#include "app/FRPrinc.h"
#include "app/Help.h"
#include "app/Languages.h"
#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "support/HelpRecorder.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"

#include "model/study/CurrentStudy.h"
#include "model/support/Globals.h"
#include "model/support/MessageTable.h"
#include "model/support/Registry.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"
#include "platform/SettingsStore.h"
#include "platform/VersionInfo.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using vexaldrin::test::HelpRecorder;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;

namespace {

// Serves a fixed version resource and counts lookups. Its scoped installer is the last member, so
// it is built after m_resource and destroyed first: the source is uninstalled before the resource
// it returns goes away.
class CountingVersionSource final : public vexaldrin::VersionInfoSource
{
public:
    explicit CountingVersionSource(std::optional<vexaldrin::VersionResource> resource)
        : m_resource(std::move(resource)), m_install(this)
    {
    }
    std::optional<vexaldrin::VersionResource> ResourceOf(const QString &) override
    {
        ++calls;
        return m_resource;
    }
    int calls = 0;

private:
    std::optional<vexaldrin::VersionResource> m_resource;
    vexaldrin::ScopedVersionInfoSource m_install;
};

// Creates any missing parent folders first, so nested paths such as lang/en/... can be written
// into the empty temporary folder. A failed open ends the helper through the assertion without
// writing.
void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class LanguagesHelpAboutTest : public MainWindowFixture
{
protected:
    // InstallDir keeps a trailing slash because the tests build paths as InstallDir +
    // "kvthlp.html". The cached file version is forgotten here and in TearDown, so no test sees a
    // version read by another and the lookup counts start at zero.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        InstallDir = m_installDir.path() + QLatin1Char('/');
        CreateCurrentStudy();
        StudyClear();
        SetStudyModified(false);
        TformAcercaDe::ForgetFileVersion();
    }
    void TearDown() override
    {
        // The window goes before the base teardown, while the study and settings it may touch
        // still exist.
        m_window.reset();
        TformAcercaDe::ForgetFileVersion();
        MainWindowFixture::TearDown();
    }
    void InstallEnglish()
    {
        WriteText(m_installDir.filePath(QStringLiteral("lang/en/vexaldrin.mld")),
                  "&Archivo\t&File\n"
                  "&Idioma\t&Language\r\n"
                  "Abrir\tOpen\n"
                  "Tabla de datos\tData table\n"
                  "Copia\tCopy\n"
                  "no tab on this line\n"
                  "Dos\\nlíneas\tTwo\\nlines\\t\\\\\n");
        // A folder without the dictionary is no language.
        QDir(m_installDir.path()).mkpath(QStringLiteral("lang/ca"));
    }
    // The English dictionary the program ships.
    void InstallShippedEnglish()
    {
        // QFile::copy does not overwrite an existing file, so a test that installs this more than
        // once must delete the dictionary in between.
        const QString target = m_installDir.filePath(QStringLiteral("lang/en/vexaldrin.mld"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/lang/en/vexaldrin.mld"),
                                target));
    }
    // Also marks the first run as done, so that the start keeps the language.
    static void SetLanguage(const QString &code)
    {
        // The language code goes under Internes/lang and Reg is set to 1 in the local machine
        // settings.
        WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), code);
        vexaldrin::SettingsStore::WriteInteger(vexaldrin::SettingsRoot::LocalMachine,
                                               RegistrySectionKey(QStringLiteral("Internes")),
                                               QStringLiteral("Reg"), 1);
    }
    // Each checked item gets " *" appended, so one list comparison covers both the order of the
    // languages and which one is marked.
    QStringList LanguageItems() const
    {
        QStringList items;
        for (QAction *action : m_window->LanguageMenu()->actions())
            items.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        return items;
    }
    // Matches menu and item texts exactly, ampersands included; yields nullptr when either is not
    // found.
    QAction *MenuItem(const QString &menu, const QString &text) const
    {
        for (QAction *top : m_window->menuBar()->actions()) {
            if (top->text() != menu)
                continue;
            for (QAction *action : top->menu()->actions()) {
                if (action->text() == text)
                    return action;
            }
        }
        return nullptr;
    }

    // The languages the test chooses translate the messages; none is left behind.
    TScopedMessageTranslation m_translation{nullptr};
};

// The escaped line decodes to a key "Dos", newline, "líneas" and a value "Two", newline, "lines",
// tab, backslash. A text with no entry translates to itself, and a failed load leaves the
// dictionary empty rather than keeping the earlier entries.
TEST_F(LanguagesHelpAboutTest, TheDictionaryReadsEscapesAndSkipsLinesWithoutATab)
{
    InstallEnglish();
    vexaldrin::LanguageDictionary dictionary;
    ASSERT_TRUE(dictionary.Load(DictionaryFileName(QStringLiteral("en"))));
    EXPECT_EQ(dictionary.Translate(QStringLiteral("&Idioma")), QStringLiteral("&Language"));
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Dos\nlíneas")), QStringLiteral("Two\nlines\t\\"));
    EXPECT_EQ(dictionary.Translate(QStringLiteral("no tab on this line")),
              QStringLiteral("no tab on this line"));
    EXPECT_FALSE(dictionary.Load(m_installDir.filePath(QStringLiteral("none.mld"))));
    EXPECT_TRUE(dictionary.IsEmpty());
}

// The lang/ca folder has no dictionary and is not offered; the English item carries its code in
// the status tip, and Spanish is checked because no language was stored.
TEST_F(LanguagesHelpAboutTest, TheMenuOffersInstalledLanguagesSortedWithTheCurrentOneChecked)
{
    InstallEnglish();
    Start();
    EXPECT_EQ(LanguageItems(), (QStringList{QStringLiteral("english"), QStringLiteral("español *")}));
    EXPECT_EQ(m_window->LanguageMenu()->actions().at(0)->statusTip(), QStringLiteral("en"));
}

// With no lang folder the menu has no items, and opening it shows one box naming the folder where
// the dictionaries belong.
TEST_F(LanguagesHelpAboutTest, SpanishAloneLeavesTheMenuEmptyAndSaysWhereTheDictionariesBelong)
{
    Start();
    EXPECT_TRUE(LanguageItems().isEmpty());
    MessageBoxRecorder boxes;
    emit m_window->LanguageMenu()->aboutToShow();
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Diccionario"));
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Error en el fichero de diccionario, que debería estar en la "
                             "siguiente ubicación: \r") +
                  InstallDir + QStringLiteral("lang"));
}

// Triggering the checked language shows nothing; No leaves "es" stored and the window open; Yes
// stores "en" and closes the window.
TEST_F(LanguagesHelpAboutTest, ChangingTheLanguageAsksStoresItAndClosesTheProgram)
{
    InstallEnglish();
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    // The language in use: nothing at all.
    window.LanguageMenu()->actions().at(1)->trigger();
    EXPECT_TRUE(boxes.Boxes().empty());

    boxes.Answer(vexaldrin::IdNo);
    window.LanguageMenu()->actions().at(0)->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Cambio de idioma"));
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("Es necesario cerrar la aplicación y volverla a iniciar.\r¿ Está "
                             "seguro de que quiere cambiar el idioma de la aplicación ?"));
    EXPECT_EQ(ReadLanguageCode(), QStringLiteral("es"));
    EXPECT_TRUE(window.isVisible());

    boxes.Answer(vexaldrin::IdYes);
    window.LanguageMenu()->actions().at(0)->trigger();
    EXPECT_EQ(ReadLanguageCode(), QStringLiteral("en"));
    EXPECT_FALSE(window.isVisible());
}

// Index 4 is the fifth top menu, the language menu; the texts checked come from the menu bar, a
// toolbar tooltip, the first MDI child's title and the message table, so each route is translated.
TEST_F(LanguagesHelpAboutTest, AStartInAnotherLanguageShowsTheTranslatedTexts)
{
    InstallEnglish();
    SetLanguage(QStringLiteral("en"));
    TFormPrinc &window = Start();
    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus.append(action->text());
    EXPECT_EQ(menus.at(0), QStringLiteral("&File"));
    EXPECT_EQ(menus.at(4), QStringLiteral("&Language"));
    EXPECT_EQ(window.findChild<QToolButton *>(QStringLiteral("ImageObrir"))->toolTip(),
              QStringLiteral("Open"));
    EXPECT_EQ(window.MdiArea()->subWindowList().at(0)->widget()->windowTitle(),
              QStringLiteral("Data table"));
    EXPECT_EQ(LoadMessageText(MessageId::CopyCaption), QStringLiteral("Copy"));
    EXPECT_EQ(LanguageItems(), (QStringList{QStringLiteral("english *"), QStringLiteral("español")}));
}

// Three boxes in order: closing a modified study (cancelled, so the window stays), opening a
// missing file, and changing the language (answered No). None may be recorded as native, and each
// must read in English.
TEST_F(LanguagesHelpAboutTest, TheMainWindowsOwnBoxesSpeakTheInterfaceLanguage)
{
    InstallShippedEnglish();
    SetLanguage(QStringLiteral("en"));
    TFormPrinc &window = Start();
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - (Untitled)"));
    MessageBoxRecorder boxes;

    SetStudyModified(true);
    boxes.Answer(vexaldrin::IdCancel);
    window.close();
    EXPECT_TRUE(window.isVisible());
    SetStudyModified(false);

    const QString missing = m_installDir.filePath(QStringLiteral("none.kvt"));
    EXPECT_FALSE(window.OpenStudyFile(missing, 0));

    boxes.Answer(vexaldrin::IdNo);
    window.LanguageMenu()->actions().at(1)->trigger();

    struct Box
    {
        QString caption;
        QString text;
    };
    const std::vector<Box> expected = {
        {QStringLiteral("Close study"),
         QStringLiteral("The study has been modified\nDo you want to save it?")},
        {QStringLiteral("Open file"), QStringLiteral("The file does not exist: ") + missing},
        {QStringLiteral("Change of language"),
         QStringLiteral("The application has to be closed and started again.\rAre you sure you "
                        "want to change the application's language?")},
    };
    ASSERT_EQ(boxes.Boxes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FALSE(boxes.Boxes()[i].native);
        EXPECT_EQ(boxes.Boxes()[i].caption, expected[i].caption);
        EXPECT_EQ(boxes.Boxes()[i].text, expected[i].text);
    }
}

// Qt's standard buttons follow the language too: Spanish on a default start, English after a
// restart with English stored.
TEST_F(LanguagesHelpAboutTest, QtsOwnButtonsSpeakTheInterfaceLanguage)
{
    Start();
    {
        QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Abrir"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    }
    m_window.reset();

    InstallShippedEnglish();
    SetLanguage(QStringLiteral("en"));
    Start();
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Open"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// A parent path, an unknown code, an upper case code, a trailing slash and an overlong code all
// read as Spanish. After reading an empty code, "es" is what the settings hold.
TEST_F(LanguagesHelpAboutTest, ACodeThatNamesNoLanguageFolderReadsAsSpanish)
{
    InstallEnglish();
    for (const QString &code : {QStringLiteral("../en"), QStringLiteral("xx"), QStringLiteral("EN"),
                                QStringLiteral("en/"), QStringLiteral("abcdefghi")}) {
        SetLanguage(code);
        EXPECT_EQ(ReadLanguageCode(), QStringLiteral("es")) << code.toStdString();
    }
    SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(ReadLanguageCode(), QStringLiteral("en"));
    SetLanguage(QString());
    EXPECT_EQ(ReadLanguageCode(), QStringLiteral("es"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Internes"), QStringLiteral("lang")),
              QStringLiteral("es"));
}

// The menu item, the toolbar image and F1 give three requests; F1 inside the modal Options dialog
// gives a fourth, and the handler rejects the dialog so that trigger() returns. Every request is
// made under a wait cursor, and none is left afterwards.
TEST_F(LanguagesHelpAboutTest, HelpComesFromTheMenuTheImageAndF1EvenInsideADialog)
{
    TFormPrinc &window = Start();
    HelpRecorder help;
    MenuItem(QStringLiteral("&?"), QStringLiteral("&Contenidos"))->trigger();
    window.findChild<QToolButton *>(QStringLiteral("ImageAjuda"))->click();
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_F1);
    EXPECT_EQ(help.files.size(), 3);
    {
        ModalDialogAnswerer answerer;
        answerer.ExpectAndHandle(QStringLiteral("Opciones"), [](QWidget *dialog) {
            QWidget *inside = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(inside, Qt::Key_F1);
            static_cast<QDialog *>(dialog)->reject();
        });
        MenuItem(QStringLiteral("Herramientas"), QStringLiteral("Opciones"))->trigger();
    }
    ASSERT_EQ(help.files.size(), 4);
    for (int i = 0; i < help.files.size(); ++i) {
        EXPECT_EQ(help.files.at(i), InstallDir + QStringLiteral("kvthlp.html"));
        EXPECT_TRUE(help.waitCursor.at(i));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A missing viewer still records one attempt, then one box names the page that could not be shown;
// the wait cursor is restored on this path as well.
TEST_F(LanguagesHelpAboutTest, HelpThatCannotBeShownSaysSoWithThePagesPath)
{
    Start();
    HelpRecorder help;
    help.viewerFound = false;
    MessageBoxRecorder boxes;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                    Qt::Key_F1);
    ASSERT_EQ(help.files.size(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Ayuda"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("No se ha podido mostrar la página de ayuda\n") +
                                     InstallDir + QStringLiteral("kvthlp.html"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each case starts the program again. The English page is deleted first so that the case without
// it really lacks it, and the window, the interface language and the dictionary are cleared at the
// end so that the next InstallShippedEnglish copy can succeed.
TEST_F(LanguagesHelpAboutTest, HelpShowsThePageOfTheInterfaceLanguage)
{
    struct Case
    {
        const char *what;
        QString language; // of the settings at the start
        bool englishPage;
        QString expectedPage; // under InstallDir
    };
    const std::vector<Case> cases = {
        {"Spanish", QStringLiteral("es"), true, QStringLiteral("kvthlp.html")},
        {"English", QStringLiteral("en"), true, QStringLiteral("lang/en/kvthlp.html")},
        {"English without its page", QStringLiteral("en"), false, QStringLiteral("kvthlp.html")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InstallShippedEnglish();
        const QString englishPage = m_installDir.filePath(QStringLiteral("lang/en/kvthlp.html"));
        QFile::remove(englishPage);
        if (c.englishPage)
            WriteText(englishPage, "<html lang=\"en\"></html>\n");
        SetLanguage(c.language);
        Start();
        HelpRecorder help;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(),
                        Qt::Key_F1);
        EXPECT_EQ(help.files, QStringList{InstallDir + c.expectedPage});
        m_window.reset();
        SetInterfaceLanguage(QString());
        QFile::remove(DictionaryFileName(QStringLiteral("en")));
    }
}

// Choosing English answered No leaves Spanish in use, so the help stays on the Spanish page though
// "en" is stored for the next start.
TEST_F(LanguagesHelpAboutTest, HelpFollowsTheLanguageInUseNotTheOneChosenForTheNextStart)
{
    InstallShippedEnglish();
    WriteText(m_installDir.filePath(QStringLiteral("lang/en/kvthlp.html")), "<html></html>\n");
    TFormPrinc &window = Start();
    MessageBoxRecorder boxes;
    // English is chosen; the program is not started again.
    boxes.Answer(vexaldrin::IdNo);
    window.LanguageMenu()->actions().at(0)->trigger();
    EXPECT_EQ(HelpFileName(), InstallDir + QStringLiteral("kvthlp.html"));
    // Codes that name no folder of "lang" give the Spanish page.
    for (const QString &code : {QStringLiteral("../en"), QStringLiteral("en/"), QString(),
                                QStringLiteral("xx")})
        EXPECT_EQ(HelpFileName(code), InstallDir + QStringLiteral("kvthlp.html"))
            << code.toStdString();
    EXPECT_EQ(HelpFileName(QStringLiteral("en")), InstallDir + QStringLiteral("lang/en/kvthlp.html"));
}

// Reduces a page to its sequence of tag names, closing tags with their slash, so the two pages
// must share the same markup in the same order. The size check keeps an empty match on both pages
// from passing.
TEST_F(LanguagesHelpAboutTest, TheShippedEnglishHelpPageHasTheSpanishPagesShape)
{
    const auto shape = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // Every tag, and every key or menu item set in bold, in order.
        QStringList tags;
        static const QRegularExpression tag(QStringLiteral("<(/?[a-z0-9]+)[^>]*>"));
        for (auto match = tag.globalMatch(text); match.hasNext();)
            tags.append(match.next().captured(1));
        return tags;
    };
    const QString spanish = QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/kvthlp.html");
    const QString english = QStringLiteral(VEXALDRIN_TESTS_DIR "/../app/lang/en/kvthlp.html");
    const QStringList spanishShape = shape(spanish);
    EXPECT_GT(spanishShape.size(), 100);
    EXPECT_EQ(shape(english), spanishShape);

    QFile file(english);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<html lang=\"en\">"));
    EXPECT_FALSE(text.contains("Intro")) << "Spanish key names left in the English page";
}

// Translations are language and code page pairs written as four hex digits each: 1033 and 1252
// give 0409 and 04E4. English is present here, so the text under 0C0A04E4 is never used. Both
// boxes are non-modal and show the same version, yet the source is asked once. Closing a box
// deletes it later, so deferred deletes are sent before the pointer is checked.
TEST_F(LanguagesHelpAboutTest, TheAboutBoxShowsTheVersionReadOnceForAllItsBoxes)
{
    vexaldrin::VersionResource resource;
    resource.translations = std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1034, 1252}, {1033, 1252}};
    resource.texts.insert(QStringLiteral("\\StringFileInfo\\040904E4\\FileVersion"),
                          QStringLiteral("6.0.3.1"));
    resource.texts.insert(QStringLiteral("\\StringFileInfo\\0C0A04E4\\FileVersion"),
                          QStringLiteral("wrong"));
    CountingVersionSource source(resource);
    TFormPrinc &window = Start();
    QAction *about = MenuItem(QStringLiteral("&?"), QStringLiteral("&Acerca de..."));
    about->trigger();
    about->trigger();
    const QList<TformAcercaDe *> boxes = window.findChildren<TformAcercaDe *>();
    ASSERT_EQ(boxes.size(), 2);
    for (TformAcercaDe *box : boxes) {
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isModal());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Acerca de Zelvan Vexaldrin"));
        EXPECT_EQ(box->VersionLabel()->text(), QStringLiteral("Versión 6.0.3.1"));
        EXPECT_NE(box->findChild<QLabel *>(QStringLiteral("LabelProducto")), nullptr);
    }
    EXPECT_EQ(boxes.at(0)->findChild<QLabel *>(QStringLiteral("LabelProducto"))->text(),
              QStringLiteral("Zelvan Vexaldrin V6"));
    EXPECT_EQ(source.calls, 1);

    HelpRecorder help;
    boxes.at(0)->findChild<QPushButton *>(QStringLiteral("btnNov"))->click();
    EXPECT_EQ(help.files.size(), 1);
    QPointer<TformAcercaDe> closing = boxes.at(0);
    closing->findChild<QPushButton *>(QStringLiteral("btnAceptar"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

// With no version resource the label keeps its design text, after exactly one lookup.
TEST_F(LanguagesHelpAboutTest, WithoutVersionInformationTheLineKeepsItsDesignText)
{
    CountingVersionSource source(std::nullopt);
    TformAcercaDe box;
    box.show();
    EXPECT_EQ(box.VersionLabel()->text(), QStringLiteral("Versión"));
    EXPECT_EQ(source.calls, 1);
}

// Without 1033 the last pair is used: 1034 becomes 040A, 3082 becomes 0C0A, and 1027 with 850
// gives 0403 and 0352. With no translation list the prefix falls back to 0409 with code page 0000.
TEST_F(LanguagesHelpAboutTest, TheVersionTextIsReadUnderTheEnglishOrElseTheLastTranslation)
{
    using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    struct Case
    {
        std::optional<Pairs> translations;
        QString prefix;
    };
    const std::vector<Case> cases = {
        {Pairs{{1034, 1252}, {1033, 1252}}, QStringLiteral("\\StringFileInfo\\040904E4\\")},
        {Pairs{{1034, 1252}}, QStringLiteral("\\StringFileInfo\\040A04E4\\")},
        {Pairs{{3082, 1252}}, QStringLiteral("\\StringFileInfo\\0C0A04E4\\")},
        {Pairs{{1034, 1252}, {1027, 850}}, QStringLiteral("\\StringFileInfo\\04030352\\")},
        {std::nullopt, QStringLiteral("\\StringFileInfo\\04090000\\")},
    };
    for (const Case &c : cases) {
        vexaldrin::VersionResource resource;
        resource.translations = c.translations;
        EXPECT_EQ(vexaldrin::VersionTextPrefix(resource), c.prefix);
    }
    // The program's own file carries its version; other files none.
    QString version;
    EXPECT_TRUE(vexaldrin::ReadVersionInfo(QCoreApplication::applicationFilePath(), version));
    EXPECT_EQ(version, vexaldrin::kProgramFileVersion);
    EXPECT_FALSE(vexaldrin::ReadVersionInfo(m_installDir.filePath(QStringLiteral("x")), version));
}

} // namespace

namespace {

// The language menu opened by its keys, the item of that language reached with the arrow keys and
// chosen with Enter.
void ChooseLanguageByKeys(QMenu *menu, const QString &language)
{
    vexaldrin::test::PressKey(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    for (int i = 0; i < 4 && (!menu->activeAction() || menu->activeAction()->text() != language);
         ++i)
        vexaldrin::test::PressKey(Qt::Key_Down);
    ASSERT_EQ(menu->activeAction() ? menu->activeAction()->text() : QString(), language);
    vexaldrin::test::PressKey(Qt::Key_Return);
}

} // namespace

// The clicks run in sequence on one window, each starting from the state the previous one left.
// SetStudyModified(true) makes the close after a Yes ask to save, and cancelling it keeps the
// window open while "en" is stored and checked. Afterwards English, now chosen for the next start,
// asks nothing, while Spanish, still in use, asks again, and No keeps "en".
TEST_F(LanguagesHelpAboutTest, TheLanguageMenuChecksExactlyTheChosenLanguageWhateverTheClick)
{
    InstallEnglish();
    TFormPrinc &window = Start();
    window.activateWindow();
    vexaldrin::test::Settle();
    // A change that closes nothing: the study asks to be saved and the user cancels.
    SetStudyModified(true);
    struct Click
    {
        const char *what;
        QString language;
        std::vector<int> answers; // to the boxes, in order
        QStringList marks;        // the menu afterwards
        QString stored;           // the language of the next start
    };
    const QString english = QStringLiteral("english");
    const QString spanish = QStringLiteral("español");
    const Click clicks[] = {
        {"the language in use", spanish, {}, {english, spanish + QStringLiteral(" *")},
         QStringLiteral("es")},
        {"another one, answered No", english, {vexaldrin::IdNo},
         {english, spanish + QStringLiteral(" *")}, QStringLiteral("es")},
        {"another one, answered Yes, the close cancelled", english,
         {vexaldrin::IdYes, vexaldrin::IdCancel}, {english + QStringLiteral(" *"), spanish},
         QStringLiteral("en")},
        {"the language chosen for the next start", english, {},
         {english + QStringLiteral(" *"), spanish}, QStringLiteral("en")},
        {"the one in use, now another, answered No", spanish, {vexaldrin::IdNo},
         {english + QStringLiteral(" *"), spanish}, QStringLiteral("en")},
    };
    for (const Click &click : clicks) {
        SCOPED_TRACE(click.what);
        MessageBoxRecorder boxes;
        for (int answer : click.answers)
            boxes.Answer(answer);
        ChooseLanguageByKeys(window.LanguageMenu(), click.language);
        EXPECT_EQ(boxes.Boxes().size(), click.answers.size());
        EXPECT_EQ(LanguageItems(), click.marks);
        EXPECT_EQ(ReadLanguageCode(), click.stored);
        EXPECT_TRUE(window.isVisible());
    }
}
