#include "ModalDialogAnswerer.h"
#include "OperatorKeys.h"
#include "SourceTexts.h"
#include "app/BackupCopy.h"
#include "app/EntryForm.h"
#include "app/FRAcercaDe.h"
#include "app/FRBarPro.h"
#include "app/FRCodErr.h"
#include "app/FRImageListBox.h"
#include "app/FRMemoInfo.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/FRRejilla.h"
#include "app/FRSelIdioma.h"
#include "app/FRSelVarsVal.h"
#include "app/FRTipusGrav.h"
#include "app/FRValEntDat.h"
#include "app/Languages.h"
#include "app/QtMessageBoxes.h"
#include "support/FileDialogRecorder.h"
#include "support/FilesOnDisk.h"
#include "support/MainWindowFixture.h"

#include "expr/ErrorMessages.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/MessageTable.h"
#include "model/support/Registry.h"
#include "model/kinds/Variable.h"
#include "platform/LanguageDictionary.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using vexaldrin::test::FileDialogRecorder;
using vexaldrin::test::FindButtonByText;
using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::ModalDialogAnswerer;
using vexaldrin::test::PressKey;
using vexaldrin::test::Settle;
using vexaldrin::test::TypeKeys;

namespace {

const QString kSourceRoot = QStringLiteral(VEXALDRIN_TESTS_DIR "/..");
const QString kShippedEnglish = kSourceRoot + QStringLiteral("/app/lang/en/vexaldrin.mld");

// Letters only Spanish writes among the program's texts.
const QRegularExpression kSpanishLetters(QStringLiteral("[áéíóúñÁÉÍÓÚÑ¿¡]"));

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

// The "&" letters of the visible items of a menu (or of the menu bar).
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

bool Unique(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end()).size() == list.size();
}

// The texts of the open study, which no language changes: names, labels, codes and the texts of
// special answers, the description and the groups.
QSet<QString> StudyTexts()
{
    QSet<QString> texts;
    TEstudi &study = *CurrentStudy();
    for (int v = 0; v < study.VariableCount(); ++v) {
        texts << study.GetVariableName(v);
        if (const TVariable *variable = study.VariableAt(v))
            texts << variable->GetLabel() << variable->UndefinedText << variable->NsText
                  << variable->NcText << variable->FilteredText << variable->SpecialGroupText;
        for (int c = 0; c < study.CodeCount(v); ++c)
            texts << study.GetCodeName(v, c) << study.GetCodeValue(v, c);
    }
    for (const QString &line :
         study.Description().split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        texts << line;
    for (int g = 0; g < study.GroupCount(); ++g)
        texts << study.GetGroupName(g);
    return texts;
}

// Drives the program in English from its main window, through every window its menus and
// the windows' own buttons open.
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
        m_study = StudyCopy(QStringLiteral("household.kvt"));
    }

    QtMessageBoxService m_boxes;
    vexaldrin::ScopedMessageBoxService m_boxesInstalled{&m_boxes};
    QtInformationMemoSink m_memo;
    vexaldrin::ScopedInformationMemoSink m_memoInstalled{&m_memo};

    QString StudyCopy(const QString &name)
    {
        const QString copy = m_installDir.filePath(name);
        EXPECT_TRUE(QFile::copy(kSourceRoot + QStringLiteral("/examples/household.kvt"), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    // A text made of texts of the study: as they are, as a tool tip's rich text, or several
    // joined by tabs (a code's name and its value).
    bool IsStudyText(const QString &text) const
    {
        const QStringList parts = text.split(QLatin1Char('\t'));
        return std::all_of(parts.begin(), parts.end(), [&](const QString &part) {
            return m_studyTexts.contains(part.trimmed()) ||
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

    // Looks at a window: no Spanish left, and each "&" letter of its buttons leads to one button.
    void Check(const QString &name, QWidget *window)
    {
        ASSERT_NE(window, nullptr) << name.toStdString();
        m_seen << name;
        EXPECT_EQ(SpanishLeft(window), QStringList()) << name.toStdString();
        QStringList letters;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                letters << Accelerator(button->text());
        }
        letters.removeAll(QString());
        EXPECT_TRUE(Unique(letters))
            << name.toStdString() << ": " << letters.join(' ').toStdString();
    }

    // Expects a modal window with that English caption, looks at it and lets `then` go on from
    // it (it must close it).
    void ExpectWindow(ModalDialogAnswerer &answerer, const QString &caption, const QString &name,
                      std::function<void(QWidget *)> then)
    {
        answerer.ExpectAndHandle(caption, [this, name, then](QWidget *window) {
            Check(name, window);
            then(window);
        });
    }

    static void Click(QWidget *window, const char *name)
    {
        auto *button = window->findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    static void Reject(QWidget *window) { static_cast<QDialog *>(window)->reject(); }

    // The user comes back to a window (a closed dialog leaves no window active here).
    static void BackTo(QWidget *window)
    {
        QApplication::setActiveWindow(window);
        if (!QApplication::focusWidget())
            window->setFocus();
        Settle();
    }
    void BackToMainWindow() { BackTo(m_window.get()); }
    // A key pressed in a window after a dialog of its own closed.
    static void PressKeyIn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        BackTo(window);
        PressKey(key, modifiers);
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
        ADD_FAILURE() << "no item " << text.toStdString() << " in " << menu.toStdString();
        return nullptr;
    }

    // Starts the program in English on the example study, whose backup copy is there as after a
    // session that did not end well, and walks through every window.
    void WalkEveryWindow();

    vexaldrin::LanguageDictionary m_english;
    QString m_study;
    QSet<QString> m_studyTexts;
    QStringList m_seen;
};

void InterfaceLanguageTest::WalkEveryWindow()
{
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("lang"), QStringLiteral("en"));
    vexaldrin::SettingsStore::WriteInteger(vexaldrin::SettingsRoot::LocalMachine,
                                           RegistrySectionKey(QStringLiteral("Internes")),
                                           QStringLiteral("Reg"), 1);
    ASSERT_TRUE(QFile::copy(m_study, m_installDir.filePath(QStringLiteral("household.cps"))));
    ASSERT_TRUE(RecordBackupCopy(m_study, vexaldrin::test::EndedProgram()));
    {
        ModalDialogAnswerer answerer;
        ExpectWindow(answerer, QStringLiteral("Backup copy"), QStringLiteral("backup copy"),
                     [](QWidget *dialog) { Click(dialog, "botoNO"); });
        Start({m_study});
        EXPECT_TRUE(answerer.AllAnswered());
    }
    TFormPrinc &window = *m_window;
    ASSERT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - household.kvt"));
    BackToMainWindow();
    m_studyTexts = StudyTexts();

    // The main window with its menus, tool images, status bar and both tables.
    Check(QStringLiteral("main window"), &window);
    EXPECT_TRUE(Unique(Accelerators(window.menuBar()->actions())));
    for (QAction *top : window.menuBar()->actions()) {
        const QStringList letters = Accelerators(top->menu()->actions());
        EXPECT_TRUE(Unique(letters))
            << top->text().toStdString() << ": " << letters.join(' ').toStdString();
    }
    QSet<QString> names; // the data grid names its columns after the variables, in its own case
    for (const QString &text : m_studyTexts)
        names << text.toLower();
    for (QAbstractItemView *view : window.findChildren<QAbstractItemView *>()) {
        if (view == window.StudyTree() || !view->model())
            continue;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            const QString header = view->model()->headerData(column, Qt::Horizontal).toString();
            if (!names.contains(header.toLower())) {
                EXPECT_FALSE(m_english.Contains(header) && m_english.Find(header) != header)
                    << header.toStdString();
            }
        }
    }

    // "Options", the about box.
    {
        ModalDialogAnswerer answerer;
        ExpectWindow(answerer, QStringLiteral("Options"), QStringLiteral("options"), &Reject);
        PressKey(Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }
    BackToMainWindow();
    MenuItem(QStringLiteral("&Help"), QStringLiteral("&About..."))->trigger();
    const QList<TformAcercaDe *> about = window.findChildren<TformAcercaDe *>();
    ASSERT_EQ(about.size(), 1);
    Check(QStringLiteral("about box"), about.front());
    about.front()->close();

    // The data grid's search with its logic calculator, and its deletion question.
    MenuItem(QStringLiteral("&View"), QStringLiteral("&Data"))->trigger();
    {
        ModalDialogAnswerer answerer;
        ExpectWindow(answerer, QStringLiteral("Search records"), QStringLiteral("record search"),
                     [](QWidget *search) {
                         Click(search, "btnCalLog");
                         Reject(search);
                     });
        ExpectWindow(answerer, QStringLiteral("Logic calculator"),
                     QStringLiteral("logic calculator"), &Reject);
        Click(window.DataGrid(), "btnIrReg");
        answerer.Expect(QStringLiteral("Delete record"), QStringLiteral("&No"),
                        QStringLiteral("Are you sure you want to delete the records?"));
        Click(window.DataGrid(), "btnBorReg");
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // Record entry in the page form ("Simple" lays its fields out one a line) and in the grid
    // form, each chosen in "Options" and opened from the keyboard.
    for (const QString &type : {QStringLiteral("Simple"), QStringLiteral("Grid")}) {
        const bool grid = type == QStringLiteral("Grid");
        {
            ModalDialogAnswerer options;
            options.ExpectAndHandle(QStringLiteral("Options"), [type](QWidget *dialog) {
                FindButtonByText(dialog, type)->setChecked(true);
                FindButtonByText(dialog, QStringLiteral("&OK"))->click();
            });
            BackToMainWindow();
            PressKey(Qt::Key_O, Qt::ControlModifier);
            EXPECT_TRUE(options.AllAnswered());
        }
        ModalDialogAnswerer answerer;
        const QString form =
            grid ? QStringLiteral("grid entry form") : QStringLiteral("page entry form");
        ExpectWindow(answerer, QStringLiteral("Enter/Modify Data"), form, [grid](QWidget *entry) {
            // The help button has a caption of its own.
            auto *help = entry->findChild<QAbstractButton *>(QStringLiteral("btnAyuda"));
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->text(), QStringLiteral("Help"));
            for (QAbstractButton *button : entry->findChildren<QAbstractButton *>())
                if (button != help && button->isVisible())
                    EXPECT_NE(button->text(), help->text()) << button->objectName().toStdString();
            Click(entry, "btnProVar");
            // The interviewer, the first field with codes, made current by a click on it.
            const int interviewer = StudyIndexOfVariable(QStringLiteral("ENCUESTADOR"));
            if (auto *gridForm = qobject_cast<TformRegDat *>(entry)) {
                TEntryRowsModel *model = gridForm->Model();
                for (int row = 0; row < model->rowCount(); ++row)
                    if (model->VariableOfRow(row) == interviewer)
                        QTest::mouseClick(gridForm->gridDatos->viewport(), Qt::LeftButton, {},
                                          gridForm->gridDatos->visualRect(model->index(row, 1)).center());
            } else if (auto *page = qobject_cast<TFormRegDatNuevo *>(entry)) {
                for (int field = 0; field < page->FieldCount(); ++field)
                    if (page->Session().RowVariable(field) == interviewer)
                        QTest::mouseClick(page->EditBox(field), Qt::LeftButton);
            }
            Settle();
            // The grid's list button; the page form drops its list down from the keyboard.
            if (grid)
                Click(entry, "btnLisCod");
            else
                PressKeyIn(entry, Qt::Key_Down, Qt::AltModifier);
            Click(entry, "btnIrReg");
            Click(entry, "btnCancelar");
        });
        ExpectWindow(answerer, QStringLiteral("Variable properties"),
                     QStringLiteral("variable properties"), &Reject);
        ExpectWindow(answerer, QStringLiteral("List of codes"), QStringLiteral("code list"),
                     &Reject);
        ExpectWindow(answerer, QStringLiteral("Search records"),
                     QStringLiteral("record search from entry"), &Reject);
        BackToMainWindow();
        PressKey(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered()) << form.toStdString();
    }

    // "Update variables" from a study whose definitions differ: the differences, the question.
    {
        TEstudi other;
        ASSERT_TRUE(other.Open(StudyCopy(QStringLiteral("other.kvt")), true, true));
        other.VariableAt(1)->SetLabel(QStringLiteral("Otro texto"));
        ASSERT_TRUE(other.SaveToFile(m_installDir.filePath(QStringLiteral("other.kvt")), true));
        FileDialogRecorder files;
        files.AnswerOpen(m_installDir.filePath(QStringLiteral("other.kvt")));
        ModalDialogAnswerer answerer;
        ExpectWindow(answerer, QStringLiteral("Information"), QStringLiteral("information"),
                     [](QWidget *memo) { Click(memo, "btnAceptar"); });
        answerer.Expect(QStringLiteral("Replace"), QStringLiteral("&No"),
                        QStringLiteral("Do you want to replace the variables' definitions with "
                                       "the new ones?"));
        MenuItem(QStringLiteral("&File"), QStringLiteral("&Update Variables..."))->trigger();
        EXPECT_TRUE(answerer.AllAnswered());
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests().front().title, QStringLiteral("Open study"));
        EXPECT_EQ(files.Requests().front().filters,
                  QStringList{QStringLiteral("Zelvan Sivtrel studies (*.kvt)")});
    }

    // Verification: the choice of variables, the page form and its difference dialog.
    {
        ModalDialogAnswerer answerer;
        ExpectWindow(answerer, QStringLiteral("Choice of variables for data validation"),
                     QStringLiteral("verification choice"), [](QWidget *dialog) {
                         auto *choice = static_cast<TFormSelVarsVal *>(dialog);
                         choice->ListBoxVar->item(1)->setSelected(true);
                         choice->AddSelected();
                         choice->cmbVarSel->setCurrentIndex(0);
                         choice->btnAceptar->click();
                     });
        ExpectWindow(answerer, QStringLiteral("Data verification"),
                     QStringLiteral("page verification form"), [](QWidget *form) {
                         // A defined code other than the stored one.
                         const QString stored = StudyCellText(StudyCurrentRecord(), 1);
                         TypeKeys(stored == QStringLiteral("1") ? QStringLiteral("2")
                                                                : QStringLiteral("1"));
                         PressKey(Qt::Key_Return);
                         static_cast<TEntryFormBase *>(form)->btnAceptar->click();
                     });
        ExpectWindow(answerer, QStringLiteral("Verify data entry"),
                     QStringLiteral("verification difference"),
                     [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
        BackToMainWindow();
        PressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // The language menu's question.
    {
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Change of language"), QStringLiteral("&No"),
                        QStringLiteral("The application has to be closed and started again.\nAre "
                                       "you sure you want to change the application's language?"));
        window.LanguageMenu()->actions().at(1)->trigger();
        EXPECT_TRUE(answerer.AllAnswered());
    }

    // The progress form, which long operations show.
    TProgressWindow progress(vexaldrin::Translate(QStringLiteral("Cargando estudio")), 10);
    Check(QStringLiteral("progress"), &progress);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Loading study"));
}

TEST_F(InterfaceLanguageTest, EveryWindowTheMenusOpenSpeaksEnglish)
{
    WalkEveryWindow();
    EXPECT_EQ(m_seen,
              (QStringList{QStringLiteral("backup copy"), QStringLiteral("main window"),
                           QStringLiteral("options"), QStringLiteral("about box"),
                           QStringLiteral("record search"), QStringLiteral("logic calculator"),
                           QStringLiteral("page entry form"), QStringLiteral("variable properties"),
                           QStringLiteral("code list"), QStringLiteral("record search from entry"),
                           QStringLiteral("grid entry form"), QStringLiteral("variable properties"),
                           QStringLiteral("code list"), QStringLiteral("record search from entry"),
                           QStringLiteral("information"), QStringLiteral("verification choice"),
                           QStringLiteral("page verification form"),
                           QStringLiteral("verification difference"), QStringLiteral("progress")}));
}

// Every Spanish text the program can show: what its windows and the compiler's messages looked
// up in the dictionary while they were walked (the windows no menu reaches are built here), the
// message table, and every text its code passes to the dictionary.
TEST_F(InterfaceLanguageTest, TheEnglishDictionaryHoldsEveryTextOfTheProgram)
{
    std::map<QString, QString> wanted; // text, where it comes from
    {
        const vexaldrin::ScopedTranslationLookupObserver observer([&](const QString &text) {
            wanted.emplace(text, QStringLiteral("looked up by a window"));
        });
        WalkEveryWindow();
        TFormSelIdioma languages({QStringLiteral("Español"), QStringLiteral("English")});
        TFormMemoInfo memo({QStringLiteral("line")});
        for (int mode : {1, 2})
            TformCodErr undefinedCode(mode, nullptr);
        for (int code = 0; code < 256; ++code)
            ErrorMessages[code];
    }
    for (int id = 0; id < int(MessageId::MessageCount); ++id)
        wanted.emplace(SpanishMessageText(MessageId(id)), QStringLiteral("message table"));
    const vexaldrin::test::SourceTextScan scan = vexaldrin::test::ScanSourceTexts(kSourceRoot);
    for (const vexaldrin::test::SourceText &text : scan.translated)
        wanted.emplace(text.text, text.where);

    QStringList missing;
    for (const auto &[text, where] : wanted) {
        if (!m_english.Contains(text))
            missing << where + QStringLiteral(": ") + text;
    }
    EXPECT_EQ(missing, QStringList());
    QStringList unused;
    for (const QString &text : m_english.Texts())
        if (!wanted.count(text))
            unused << text;
    unused.sort();
    EXPECT_EQ(unused, QStringList()) << "entries of no text of the program";
    QStringList untranslated;
    for (const vexaldrin::test::SourceText &text : scan.untranslatedInBoxes)
        untranslated << text.where + QStringLiteral(": ") + text.text;
    EXPECT_EQ(untranslated, QStringList()) << "texts shown in boxes without the dictionary";
    // The scan reads the code: a box known to translate its text is found.
    EXPECT_TRUE(std::any_of(scan.translated.begin(), scan.translated.end(),
                            [](const vexaldrin::test::SourceText &text) {
                                return text.text == QStringLiteral("El estudio ha sido modificado");
                            }));
}

} // namespace

namespace {

// The "%1".."%9" of a text, in order of their numbers.
QStringList Placeholders(const QString &text)
{
    QStringList found;
    for (auto match = QRegularExpression(QStringLiteral("%[1-9]")).globalMatch(text);
         match.hasNext();)
        found << match.next().captured();
    found.sort();
    return found;
}

// Whether the text has an "&" that marks a letter ("&&" is the sign itself).
bool HasAccelerator(const QString &text)
{
    return !Accelerator(text).isEmpty();
}

TEST(EnglishDictionaryTest, EachTranslationKeepsTheShapeOfItsText)
{
    vexaldrin::LanguageDictionary english;
    ASSERT_TRUE(english.Load(kShippedEnglish));
    QStringList texts = english.Texts();
    texts.sort();
    ASSERT_GT(texts.size(), 400);
    // Menu items that have no keyboard letter in Spanish and get one in English.
    const QSet<QString> lettered = {QStringLiteral("Actualizar variables"),
                                    QStringLiteral("Herramientas"), QStringLiteral("Barra estado")};
    for (const QString &spanish : texts) {
        const QString translation = english.Find(spanish);
        const std::string what = spanish.toStdString();
        EXPECT_FALSE(translation.isEmpty()) << what;
        EXPECT_FALSE(translation.contains(kSpanishLetters)) << what;
        // Line breaks, the blanks and quotes that join the pieces of a message, the numbers
        // filled in and the keyboard letter all stay.
        EXPECT_EQ(translation.count(QLatin1Char('\n')), spanish.count(QLatin1Char('\n'))) << what;
        EXPECT_EQ(translation.count(QLatin1Char('\r')), spanish.count(QLatin1Char('\r'))) << what;
        // A blank may be added where the Spanish joins a piece to a name directly.
        if (spanish.startsWith(QLatin1Char(' '))) {
            EXPECT_TRUE(translation.startsWith(QLatin1Char(' '))) << what;
        }
        if (spanish.endsWith(QLatin1Char(' '))) {
            EXPECT_TRUE(translation.endsWith(QLatin1Char(' '))) << what;
        }
        for (const QChar edge : {QLatin1Char('"'), QLatin1Char('\n')}) {
            EXPECT_EQ(translation.startsWith(edge), spanish.startsWith(edge)) << what;
            EXPECT_EQ(translation.endsWith(edge), spanish.endsWith(edge)) << what;
        }
        EXPECT_EQ(Placeholders(translation), Placeholders(spanish)) << what;
        EXPECT_EQ(HasAccelerator(translation),
                  HasAccelerator(spanish) || lettered.contains(spanish))
            << what;
    }
}

} // namespace
