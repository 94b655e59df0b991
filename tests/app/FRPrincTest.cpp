/*
 * Tests the main window through its menus, tool images, status-bar panels and variable table.
 * MainWindowTest starts each test from an empty study, replaces the window's open-study handler so
 * that a requested open is recorded in m_opened instead of being loaded, and finds menu items by
 * their shown text and tool images by object name. Each test changes the current study through the
 * free study functions or its Properties, then checks what the window shows. Some checks follow an
 * explicit call such as UpdateMenus or RefreshTable, others a signal such as aboutToShow.
 * CalcCentreMode is global, so TearDown clears it after every test.
 */
#include "app/FRPrinc.h"
#include "ModalDialogAnswerer.h"
#include "app/FRInfEst.h"
#include "support/MainWindowFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/StudyFileSupport.h"

#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Propietats.h"
#include "model/support/Registry.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "platform/MessageBoxes.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <utility>
#include <vector>

using vexaldrin::test::MainWindowFixture;
using vexaldrin::test::MessageBoxRecorder;
using vexaldrin::test::ModalDialogAnswerer;

namespace {

class MainWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Every test body in this suite runs after this, so the study each one sees starts empty.
        StartWithEmptyStudy();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        // The -CC- switch sets this global (see the command-line test), and without this reset one
        // test's switch would reach the next test's window.
        CalcCentreMode = false;
    }

    // The studies the window asks to open are noted instead.
    TFormPrinc &Start(const QStringList &arguments = {})
    {
        // The hook installs a handler on the new window, so each file the window asks to open is
        // appended to m_opened with its kind and not read from disk.
        return MainWindowFixture::Start(arguments, [this](TFormPrinc &window) {
            window.SetOpenStudyHandler(
                [this](const QString &file, int kind) { m_opened.emplace_back(file, kind); });
        });
    }

    // The title must match exactly, including the '&' mnemonic marker; the first matching menu-bar
    // action wins, and null comes back when none matches.
    QMenu *Menu(const QString &title) const
    {
        for (QAction *action : m_window->menuBar()->actions()) {
            if (action->text() == title)
                return action->menu();
        }
        return nullptr;
    }

    // Returns null when either the menu or the item is missing; RecordCommands and several tests
    // dereference the result unchecked, so every item they name must exist.
    QAction *Item(const QString &menu, const QString &text) const
    {
        QMenu *found = Menu(menu);
        if (!found)
            return nullptr;
        for (QAction *action : found->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Searches all descendants of the window by Qt object name and gives null when no tool button
    // has that name.
    QToolButton *Image(const char *name) const
    {
        return m_window->findChild<QToolButton *>(QString::fromLatin1(name));
    }

    // The record commands' menu items and images, enabled or not, all six.
    std::vector<bool> RecordCommands() const
    {
        // The order is the three Datos items, then their three images; comparing against six equal
        // values checks that the menu and the toolbar agree.
        return {Item(QStringLiteral("&Datos"), QStringLiteral("&Registrar"))->isEnabled(),
                Item(QStringLiteral("&Datos"), QStringLiteral("&Modificar"))->isEnabled(),
                Item(QStringLiteral("&Datos"), QStringLiteral("Verificar"))->isEnabled(),
                Image("ImageEnregistrar")->isEnabled(),
                Image("ImageModificar")->isEnabled(),
                Image("ImageVerificar")->isEnabled()};
    }

    // Each pair is a path and the kind the window passed to its open handler.
    std::vector<std::pair<QString, int>> m_opened;
};

} // namespace

TEST_F(MainWindowTest, StartsUntitledWithItsMenusPanelsAndPermanentWindows)
{
    TFormPrinc &window = Start();
    // The maximised child adds its own title to the frame's, as MDI frames show it.
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - (Sin título)"));
    EXPECT_TRUE(window.windowTitle().startsWith(window.Caption()));
    EXPECT_EQ(window.WindowFileName(), QStringLiteral("(Sin título)"));
    EXPECT_EQ(FormPrinc(), &window);
    // The global install folder is the fixture's folder with a trailing slash added.
    EXPECT_EQ(InstallDir, m_installDir.path() + QLatin1Char('/'));

    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus.append(action->text());
    // The comparison is exact and ordered, '&' markers included, so a reordered or renamed menu
    // fails here.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&Archivo"), QStringLiteral("&Datos"),
                                  QStringLiteral("Herramientas"), QStringLiteral("&Ver"),
                                  QStringLiteral("&Idioma"), QStringLiteral("&?")}));
    struct Shortcut
    {
        QString menu;
        QString item;
        QKeySequence keys;
    };
    // An empty QKeySequence means that the item must have no shortcut at all, not that its
    // shortcut is ignored.
    const std::vector<Shortcut> shortcuts = {
        {QStringLiteral("&Archivo"), QStringLiteral("&Abrir"), QKeySequence(QStringLiteral("Ctrl+A"))},
        {QStringLiteral("&Archivo"), QStringLiteral("&Guardar"), QKeySequence(QStringLiteral("Ctrl+G"))},
        {QStringLiteral("&Archivo"), QStringLiteral("Guardar &como..."), QKeySequence()},
        {QStringLiteral("&Archivo"), QStringLiteral("Actualizar variables"), QKeySequence()},
        {QStringLiteral("&Archivo"), QStringLiteral("&Salir"), QKeySequence(QStringLiteral("Alt+F4"))},
        {QStringLiteral("&Datos"), QStringLiteral("&Registrar"), QKeySequence(QStringLiteral("Ctrl+R"))},
        {QStringLiteral("&Datos"), QStringLiteral("&Modificar"), QKeySequence(QStringLiteral("Ctrl+M"))},
        {QStringLiteral("&Datos"), QStringLiteral("Verificar"), QKeySequence(QStringLiteral("Ctrl+V"))},
        {QStringLiteral("Herramientas"), QStringLiteral("Opciones"), QKeySequence(QStringLiteral("Ctrl+O"))},
        {QStringLiteral("&Ver"), QStringLiteral("&Variables"), QKeySequence()},
        {QStringLiteral("&Ver"), QStringLiteral("&Datos"), QKeySequence()},
        {QStringLiteral("&Ver"), QStringLiteral("&Barra herramientas"), QKeySequence()},
        {QStringLiteral("&Ver"), QStringLiteral("Barra estado"), QKeySequence()},
        {QStringLiteral("&?"), QStringLiteral("&Contenidos"), QKeySequence()},
        {QStringLiteral("&?"), QStringLiteral("&Acerca de..."), QKeySequence()},
    };
    for (const Shortcut &s : shortcuts) {
        QAction *item = Item(s.menu, s.item);
        // ASSERT rather than EXPECT, because the next line dereferences the item.
        ASSERT_NE(item, nullptr) << s.item.toStdString();
        EXPECT_EQ(item->shortcut(), s.keys) << s.item.toStdString();
    }

    // An empty study has no variable, so all six record commands start disabled, while Guardar and
    // its image stay enabled.
    EXPECT_EQ(RecordCommands(), std::vector<bool>(6, false));
    EXPECT_TRUE(Item(QStringLiteral("&Archivo"), QStringLiteral("&Guardar"))->isEnabled());
    EXPECT_TRUE(Image("ImageGuardar")->isEnabled());

    EXPECT_EQ(window.WeightingPanel()->text(), QStringLiteral("Ponderación"));
    EXPECT_EQ(window.WeightingPanel()->width(), 104);
    EXPECT_EQ(window.CalculationGroupPanel()->text(), QStringLiteral("Grupos de cálculo"));
    EXPECT_EQ(window.SelectionPanel()->text(), QStringLiteral("Sel 0/0"));
    EXPECT_EQ(window.SelectionPanel()->width(), 124);
    EXPECT_EQ(window.StatusPanel()->height(), 25);
    // With integer division, a status bar 801 pixels wide gives a hint panel of 400.
    EXPECT_EQ(window.HintPanel()->width(), window.StatusPanel()->width() / 2);
    // For an empty study, the weighting and calculation-group panels start grey; the hover test
    // shows UpdateWeightingColour making the weighting one black once a weight variable is set.
    const QColor grey(0x80, 0x80, 0x80);
    EXPECT_EQ(window.WeightingPanel()->palette().color(QPalette::WindowText), grey);
    EXPECT_EQ(window.CalculationGroupPanel()->palette().color(QPalette::WindowText), grey);

    QStringList children;
    // The children are listed by their widgets' titles in subWindowList order, so the data table
    // must come before the variable table.
    for (QMdiSubWindow *child : window.MdiArea()->subWindowList())
        children.append(child->widget()->windowTitle());
    EXPECT_EQ(children, (QStringList{QStringLiteral("Tabla de datos"),
                                     QStringLiteral("Tabla de variables")}));
    // No file was given on the command line, so the handler was never called.
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(MainWindowTest, RecordCommandsNeedAVariableAndAnUnlockedStudy)
{
    TFormPrinc &window = Start();
    struct Case
    {
        int variables;
        bool locked;
        bool enabled;
    };
    // The cases cover every pairing of no or one variable with a lock or no lock; only one
    // variable and no lock enables the commands.
    const std::vector<Case> cases = {{0, false, false}, {1, false, true}, {1, true, false},
                                     {0, true, false}};
    for (const Case &c : cases) {
        // Clearing between cases keeps variables from piling up across them.
        StudyClear();
        for (int v = 0; v < c.variables; ++v)
            StudyAddVariable(QStringLiteral("V%1").arg(v), 1);
        // A nonzero LeadByte is what this suite treats as a locked study.
        CurrentStudy()->Properties().LeadByte = c.locked ? 1 : 0;
        // The window does not react to these study changes by itself, so UpdateMenus is called
        // before each check.
        window.UpdateMenus();
        EXPECT_EQ(RecordCommands(), std::vector<bool>(6, c.enabled))
            << c.variables << " variables, locked " << c.locked;
    }
}

TEST_F(MainWindowTest, OpenIsEnabledFromTheStartAndFollowsTheLock)
{
    Start();
    QAction *open = Item(QStringLiteral("&Archivo"), QStringLiteral("&Abrir"));
    // Before the menu was ever opened.
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(Image("ImageObrir")->isEnabled());

    CurrentStudy()->Properties().LeadByte = 1;
    // Emitting aboutToShow directly runs the window's menu update without popping the menu up.
    emit Menu(QStringLiteral("&Archivo"))->aboutToShow();
    EXPECT_FALSE(open->isEnabled());

    CurrentStudy()->Properties().LeadByte = 0;
    StudyAddVariable(QStringLiteral("EDAD"), 1);
    emit Menu(QStringLiteral("&Archivo"))->aboutToShow();
    EXPECT_TRUE(open->isEnabled());
    // Opening the menu also brings the other commands up to date.
    EXPECT_EQ(RecordCommands(), std::vector<bool>(6, true));
}

TEST_F(MainWindowTest, HintsOfToolImagesAndPanelsAreWrittenIntoTheStatusBar)
{
    TFormPrinc &window = Start();
    // The event is sent synchronously, so the hint panel has changed by the time sendEvent
    // returns; (1,1) is simply a point inside the widget.
    const auto hover = [](QWidget *widget) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(widget, &enter);
    };
    const std::vector<std::pair<const char *, QString>> images = {
        {"ImageObrir", QStringLiteral("Abrir")},         {"ImageGuardar", QStringLiteral("Guardar")},
        {"ImageEnregistrar", QStringLiteral("Registrar")}, {"ImageModificar", QStringLiteral("Modificar")},
        {"ImageVerificar", QStringLiteral("Verificar")}, {"ImageDatos", QStringLiteral("Datos")},
        {"ImageVariables", QStringLiteral("Variables")}, {"ImageOpcions", QStringLiteral("Opciones")},
        {"ImageAjuda", QStringLiteral("Ayuda")},
    };
    // Each hover overwrites the panel's text, so each check sees only the hint of the image just
    // entered.
    for (const auto &[name, hint] : images) {
        hover(Image(name));
        EXPECT_EQ(window.HintPanel()->text(), hint) << name;
    }

    hover(window.WeightingPanel());
    EXPECT_EQ(window.HintPanel()->text(), QStringLiteral("Estudio no ponderado"));
    hover(window.CalculationGroupPanel());
    EXPECT_EQ(window.HintPanel()->text(), QStringLiteral("No hay grupos de cálculo"));
    hover(window.SelectionPanel());
    EXPECT_EQ(window.HintPanel()->text(), QStringLiteral("Estado selección"));

    // A name from the study shows as written.
    StudyAddVariable(QStringLiteral("PESO"), 1);
    // Index 0 is PESO, the only variable, so the hint names it.
    CurrentStudy()->Properties().WeightVariable = 0;
    hover(window.WeightingPanel());
    EXPECT_EQ(window.HintPanel()->text(), QStringLiteral("Estudio ponderado por la variable PESO"));
    // Plain text, so a variable name that contains markup is shown literally and not rendered.
    EXPECT_EQ(window.HintPanel()->textFormat(), Qt::PlainText);

    // The colour changes only on this explicit call; setting WeightVariable alone left the panel
    // grey.
    window.UpdateWeightingColour();
    EXPECT_EQ(window.WeightingPanel()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(MainWindowTest, CommandLineOpensAnExistingFileAndTakesTheColumnCodeSwitch)
{
    QTemporaryDir files;
    const QString kvt = files.filePath(QStringLiteral("encuesta.kvt"));
    const QString other = files.filePath(QStringLiteral("datos.txt"));
    // The files are only created empty, because the handler intercepts every open and only their
    // existence matters.
    for (const QString &name : {kvt, other}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        const char *name;
        QStringList arguments;
        bool columnCodes;
        QString opened; // "" when nothing opens
        // The filter is expected to be 1 only when a .kvt file was opened; the other extension
        // opens with filter 0.
        int filter;
    };
    const std::vector<Case> cases = {
        {"no argument", {}, false, QString(), 0},
        {"switch alone", {QStringLiteral("-CC-")}, true, QString(), 0},
        {"switch in lower case", {QStringLiteral("-cc-"), kvt}, false, QString(), 0},
        {"switch and file", {QStringLiteral("-CC-"), kvt}, true, kvt, 1},
        {"study file", {kvt}, false, kvt, 1},
        {"other extension", {other}, false, other, 0},
        {"missing file", {files.filePath(QStringLiteral("no.kvt"))}, false, QString(), 0},
    };
    for (const Case &c : cases) {
        m_opened.clear();
        // A previous case with -CC- left the global set, so it is cleared before each start.
        CalcCentreMode = false;
        TFormPrinc &window = Start(c.arguments);
        // Whatever the arguments, the start timer is expected to be inactive once Start returns.
        EXPECT_FALSE(window.StartTimer().isActive()) << c.name;
        EXPECT_EQ(window.ColumnCodeSwitch(), c.columnCodes) << c.name;
        EXPECT_EQ(CalcCentreMode, c.columnCodes) << c.name;
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(m_opened.empty()) << c.name;
        } else {
            ASSERT_EQ(m_opened.size(), 1u) << c.name;
            // Every open from the command line passes kind 0 to the handler.
            EXPECT_EQ(m_opened[0], std::make_pair(c.opened, 0)) << c.name;
        }
        EXPECT_EQ(window.OpenFilterIndex(), c.filter) << c.name;
    }
}

TEST_F(MainWindowTest, ARelativeFileNameIsTakenFromTheFolderTheProgramStartedIn)
{
    const TStartCommand command =
        ParseStartCommand({QStringLiteral("-CC-"), QStringLiteral("sub/a.KVT")}, QStringLiteral("/datos"));
    EXPECT_TRUE(command.columnCodeSwitch);
    EXPECT_EQ(command.file, QStringLiteral("/datos/sub/a.KVT"));
}

TEST_F(MainWindowTest, CurrentFolderIsTheLastOneUsedElseDatosInTheProgramFolder)
{
    // The Datos fallback needs the folder to exist, so it is made before the first start.
    ASSERT_TRUE(QDir(m_installDir.path()).mkdir(QStringLiteral("Datos")));
    Start();
    EXPECT_EQ(QDir::currentPath(), QDir(m_installDir.filePath(QStringLiteral("Datos"))).canonicalPath());
    // Destroying the window before the next Start makes each start read the registry afresh.
    m_window.reset();

    QTemporaryDir last;
    // UltimDir under Internes holds the last folder used; the second start is expected to take it
    // over Datos.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir"), last.path());
    Start();
    EXPECT_EQ(QDir::currentPath(), QDir(last.path()).canonicalPath());
    m_window.reset();

    // A folder that no longer exists leaves the program's folder.
    WriteRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir"),
                        last.filePath(QStringLiteral("gone")));
    // Datos, made at the top, still exists, yet a stored folder that is gone is expected to lead
    // to the install folder itself rather than Datos.
    Start();
    EXPECT_EQ(QDir::currentPath(), QDir(m_installDir.path()).canonicalPath());
}

TEST_F(MainWindowTest, ClosingAModifiedStudyAsksAndCancelKeepsEverything)
{
    QTemporaryDir files;
    const QString study = files.filePath(QStringLiteral("e.kvt"));
    // The backup copy has the study's base name with the .cps extension, in the same folder.
    const QString backup = files.filePath(QStringLiteral("e.cps"));
    vexaldrin::test::WriteStudyFile(study, {QStringLiteral("EDAD")}, 1);
    TFormPrinc &window = Start();
    // Opened for real: the window's own backup copy is the one its close deletes.
    window.SetOpenStudyHandler({});
    ASSERT_TRUE(window.OpenStudyFile(study, 0));
    // The backup copy is finished explicitly before its file is checked.
    window.FinishBackupCopy();
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_EQ(window.Caption(), QStringLiteral("Zelvan Vexaldrin - e.kvt"));
    EXPECT_TRUE(window.windowTitle().startsWith(window.Caption()));
    // Only a modified study makes close ask whether to save.
    SetStudyModified(true);

    MessageBoxRecorder boxes;
    // With Cancel, close returns false, and the window, the backup copy and the registry all stay
    // as they were.
    boxes.Answer(vexaldrin::IdCancel);
    EXPECT_FALSE(window.close());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Cerrar estudio"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("El estudio ha sido modificado\n¿ Desea guardarlo ?"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFile::exists(backup));
    // UltimDir is still empty, because only a close that goes through stores the current folder.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir")), QString());

    // With No, the changes are dropped: the close goes through, the backup copy is deleted and the
    // current folder is written to UltimDir.
    boxes.Answer(vexaldrin::IdNo);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Internes"), QStringLiteral("UltimDir")),
              QDir::currentPath());
}

TEST_F(MainWindowTest, ViewMenuTogglesTheToolAndStatusBars)
{
    TFormPrinc &window = Start();
    QAction *tools = Item(QStringLiteral("&Ver"), QStringLiteral("&Barra herramientas"));
    QAction *status = Item(QStringLiteral("&Ver"), QStringLiteral("Barra estado"));
    EXPECT_TRUE(tools->isChecked());
    EXPECT_TRUE(status->isChecked());
    // Both actions are checkable, and each trigger flips the check and the bar it controls.
    tools->trigger();
    status->trigger();
    EXPECT_FALSE(window.ToolPanel()->isVisible());
    EXPECT_FALSE(window.StatusPanel()->isVisible());
    // Only the tool bar is triggered again, so the status bar stays hidden.
    tools->trigger();
    EXPECT_TRUE(window.ToolPanel()->isVisible());
}

TEST_F(MainWindowTest, OptionsShowsTheRecordingTypeAndStoresItOnlyAfterAccept)
{
    Start();
    // Recording type 3 is expected to show as the Rejilla radio button checked.
    CurrentStudy()->Properties().TipusGrav = 3;
    bool rejillaChecked = false;
    {
        ModalDialogAnswerer answerer;
        // The callback reads the dialog and picks Simple before Cancel is pressed, so the Cancel
        // path is checked against a real change in the dialog.
        answerer.Expect(QStringLiteral("Opciones"), QStringLiteral("&Cancelar"), QString(),
                        [&](QWidget *dialog) {
                            const auto items = dialog->findChildren<QRadioButton *>();
                            for (QRadioButton *item : items) {
                                if (item->text() == QStringLiteral("Rejilla"))
                                    rejillaChecked = item->isChecked();
                            }
                            for (QRadioButton *item : items) {
                                if (item->text() == QStringLiteral("Simple"))
                                    item->setChecked(true);
                            }
                        });
        // The trigger happens inside the answerer's scope, which is what handles the modal dialog
        // it opens.
        Item(QStringLiteral("Herramientas"), QStringLiteral("Opciones"))->trigger();
    }
    EXPECT_TRUE(rejillaChecked);
    // Cancel kept TipusGrav at 3 even though Simple had been picked.
    EXPECT_EQ(CurrentStudy()->Properties().TipusGrav, 3);

    {
        ModalDialogAnswerer answerer;
        answerer.Expect(QStringLiteral("Opciones"), QStringLiteral("&Aceptar"), QString(),
                        [&](QWidget *dialog) {
                            for (QRadioButton *item : dialog->findChildren<QRadioButton *>()) {
                                if (item->text() == QStringLiteral("Simple"))
                                    item->setChecked(true);
                            }
                        });
        // The tool image opens the same dialog as the menu item.
        Image("ImageOpcions")->click();
    }
    // After Accept, Simple is stored as 1 in the study, while the window's cached recording type
    // reads 0.
    EXPECT_EQ(CurrentStudy()->Properties().TipusGrav, 1);
    EXPECT_EQ(m_window->CachedRecordingType(), 0);
}

TEST_F(MainWindowTest, VariableTableShowsOneRowPerVariableOrOneEmptyRow)
{
    TFormPrinc &window = Start();
    TformInfEst *table = window.VariableTable();
    QAbstractItemModel *model = table->VariableGrid()->model();
    // An empty study still shows one blank row, numbered 1 in the vertical header, under the three
    // fixed headers.
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), QString());
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Texto Extra"));

    StudyAddVariable(QStringLiteral("EDAD"), 1);
    StudyAddVariable(QStringLiteral("NOMBRE"), 1);
    StudyVariable(1)->Variable()->SetLabel(QStringLiteral("<img src=x>"));
    // The description uses CRLF and markup; the memo is expected to show it with LF and with the
    // markup as literal text.
    CurrentStudy()->SetDescription(QStringLiteral("Encuesta\r\n<b>2026</b>"));
    // These additions come through the study functions, and the refresh is called before the model
    // is read.
    table->RefreshTable();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("EDAD"));
    EXPECT_EQ(model->index(1, 1).data().toString(), StudyVariableKindName(1));
    // The label is shown as literal text, not rendered as an image.
    EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("<img src=x>"));
    EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(table->DescriptionMemo()->toPlainText(), QStringLiteral("Encuesta\n<b>2026</b>"));
}

TEST_F(MainWindowTest, VariableTableColumnsOnlyGrow)
{
    TFormPrinc &window = Start();
    TformInfEst *table = window.VariableTable();
    QTableView *grid = table->VariableGrid();
    const int designWidth = grid->columnWidth(2);
    // 545 is the third column's width before any variable exists.
    EXPECT_EQ(designWidth, 545);
    StudyAddVariable(QStringLiteral("LARGA"), 1);
    StudyVariable(0)->Variable()->SetLabel(QString(200, QLatin1Char('W')));
    table->RefreshTable();
    const int grown = grid->columnWidth(2);
    EXPECT_GT(grown, designWidth);
    // The text and the cell's margins: the grid line and the style's margin either side.
    const int margins =
        2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
    // The grown width is the text's width rounded up, plus one grid line and the style margin plus
    // one on each side; with a focus-frame margin of 2, that is ceil(advance) + 2*(2+1) + 1 =
    // ceil(advance) + 7.
    EXPECT_EQ(grown,
              int(std::ceil(
                  QFontMetricsF(grid->font()).horizontalAdvance(QString(200, QLatin1Char('W'))))) +
                  margins);
    // Deleting the long label does not shrink the column again, and the table falls back to its
    // single blank row.
    StudyDeleteVariable(0);
    table->RefreshTable();
    EXPECT_EQ(grid->columnWidth(2), grown);
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

TEST_F(MainWindowTest, FocusOnTheDescriptionGoesToTheVariableList)
{
    TFormPrinc &window = Start();
    TformInfEst *table = window.VariableTable();
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(table->DescriptionMemo(), &focusIn);
    // A focus-in on the description memo hands focus to the variable grid.
    EXPECT_EQ(window.focusWidget(), table->VariableGrid());
}

TEST_F(MainWindowTest, VariableTableFollowsTheStudysChangesWithoutARefresh)
{
    TFormPrinc &window = Start();
    QAbstractItemModel *model = window.VariableTable()->VariableGrid()->model();
    StudyAddVariable(QStringLiteral("A"), 1);
    StudyAddVariable(QStringLiteral("B"), 1);
    StudyAddVariable(QStringLiteral("C"), 1);
    ASSERT_EQ(model->rowCount(), 3);
    // Moving index 0 to index 2 turns A, B, C into B, C, A, and the model shows this without
    // RefreshTable.
    StudyMoveVariable(0, 2, true);
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    StudyRenameVariable(0, QStringLiteral("BB"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("BB"));
    // Once the last variable is deleted, the model shows one blank row again, as at the start.
    while (StudyVariableCount() > 0)
        StudyDeleteVariable(0);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QString());
}
