// TFormPrinc, the main window: its menus and commands (open, save, entry, verification, tools),
// the study tree, the status bar and the recent files.

#include "app/FRPrinc.h"

#include "app/ChildWindowArea.h"
#include "app/CellText.h"
#include "app/EntryLauncher.h"
#include "app/FRAcercaDe.h"
#include "app/FRDlgCopiaSeg.h"
#include "app/FRInfEst.h"
#include "app/FRRejilla.h"
#include "app/FRTipusGrav.h"
#include "app/FloppyBackup.h"
#include "app/Help.h"
#include "app/Languages.h"
#include "app/RecentFiles.h"
#include "app/StudyFileNames.h"
#include "app/StudyFileOwner.h"
#include "app/UpdateVariablesCommand.h"
#include "app/VerificationForms.h"
#include "app/WindowActivation.h"
#include "expr/Keywords.h"
#include "model/support/BarPro.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/support/Messages.h"
#include "model/study/Propietats.h"
#include "model/support/Registry.h"
#include "model/format/StudyFileError.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "platform/CommandLine.h"
#include "platform/Conversions.h"
#include "platform/Cp1252.h"
#include "platform/FileDialogs.h"
#include "platform/FileIdentity.h"
#include "platform/LanguageDictionary.h"
#include "platform/MessageBoxes.h"
#include "platform/SavingFile.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

using vexaldrin::Translate;

namespace {

// The one main window: the constructor sets it and FormPrinc() reads it; the destructor clears it
// only while it still points at that window.
TFormPrinc *g_formPrinc = nullptr;

// Panel text colours as BGR numbers for ColorFromBgr: grey while the study has no weighting or no
// calculation groups, black when it has them.
constexpr int kGreyBgr = 0x808080;
constexpr int kBlackBgr = 0x000000;
// The start command is handled from the event loop this long after construction, once the
// constructor has returned.
constexpr int kStartDelayMs = 10;
constexpr int kMinuteMs = 60000;
constexpr int kStatusPanelHeight = 25;
// How long the failure of a backup copy waits for an open, a save or a long operation to end.
constexpr int kBackupReportRetryMs = 200;

// The settings section that holds the first-run flag "reg" and the last folder "UltimDir".
const QString kInternes = QStringLiteral("Internes");

void SetTextColour(QLabel *label, int bgr)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorFromBgr(bgr));
    label->setPalette(palette);
}

QLabel *NewStatusPanel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    // Plain text, so a name or a hint that holds markup is shown as written.
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

QString OpenFilter()
{
    return Translate(QStringLiteral("Estudios Zelvan Sivtrel (*.kvt)"));
}

// The formats of "Guardar como...", in the order of their filter indexes 1, 2, 3.
QStringList SaveFilters()
{
    // Index 1 saves in the stream format through SaveInStreamFormat. Indexes 2 and 3 go through
    // SaveToOldFile, with 2 passing true. SaveStudyAs relies on this order.
    return {Translate(QStringLiteral("Estudio Zelvan Sivtrel 4.0 (*.kvt)")),
            Translate(QStringLiteral("Estudio Zelvan Sivtrel 3.0, 2.0 (*.kvt)")),
            Translate(QStringLiteral("Estudio Zelvan Sivtrel 1.0 (*.kvt)"))};
}

// The texts of the boxes, translated each time they are shown.
QString CloseStudyCaption()
{
    return Translate(QStringLiteral("Cerrar estudio"));
}

QString ModifiedQuestion()
{
    return Translate(QStringLiteral("El estudio ha sido modificado")) + QLatin1Char('\n') +
           Translate(QStringLiteral("¿ Desea guardarlo ?"));
}

QString SaveAsCaption()
{
    return Translate(QStringLiteral("Guardar Como"));
}

QString SaveFileCaption()
{
    return Translate(QStringLiteral("Guardar archivo"));
}

QString FormatQuestion()
{
    return Translate(QStringLiteral("El archivo va a ser guardado en formato versión 4.0,\n"
                                    "si desea mantener el formato actual hágalo desde la opción\n"
                                    "\"Guardar Como\" del menú de Archivo seleccionando el tipo\n"
                                    "de archivo correspondiente.")) +
           QLatin1Char('\n') + Translate(QStringLiteral("¿ Desea continuar ?"));
}

QString OpenStudyCaption()
{
    return Translate(QStringLiteral("Abrir estudio"));
}

QString OpenFileCaption()
{
    return Translate(QStringLiteral("Abrir archivo"));
}

QString SaveStudyCaption()
{
    return Translate(QStringLiteral("Guardar estudio"));
}

QString LanguageChangeCaption()
{
    return Translate(QStringLiteral("Cambio de idioma"));
}

QString OverwriteQuestion(const QString &fileName)
{
    return Translate(QStringLiteral("El fichero")) + QLatin1Char(' ') + fileName +
           QLatin1Char(' ') + Translate(QStringLiteral("ya existe")) + QLatin1Char('\n') +
           Translate(QStringLiteral("¿ Desea sobreescribirlo ?"));
}

// The study file's name as a message shows it.
QString ShownFile(const QString &file)
{
    return QDir::toNativeSeparators(file);
}

// Who has a file open elsewhere, on a line of its own; nothing when the file does not say.
QString HolderLine(const vexaldrin::FileMaker &holder)
{
    // A newline, then a sentence with the holder's user, host and process number and the moment it
    // took the file, that moment given in local time.
    if (!holder.Known())
        return QString();
    return QLatin1Char('\n') +
           Translate(
               QStringLiteral("Lo tiene abierto %1 en el equipo %2 (proceso %3) desde el %4."))
               .arg(holder.user, holder.host, QString::number(holder.pid),
                    vexaldrin::MomentText(holder.since.toLocalTime()));
}

// What happened to the study file, in the user's words: the message, then on a line of its own
// the file or folder it is about.
void ShowStudyFileNotice(const TStudyFileNotice &notice)
{
    using Kind = TStudyFileNotice::Kind;
    // The caption depends on whether an open or a save met the notice. HeldElsewhere and
    // BackupCopyNameTaken show an error box and the other kinds an information box;
    // BackupCopyFailed builds its own text and returns early.
    const bool opening = notice.by == TStudyFileTakenBy::Opening;
    QString caption = opening ? OpenStudyCaption() : SaveStudyCaption();
    QString text;
    QString about = notice.file;
    QString after;
    bool error = false;
    switch (notice.kind) {
    case Kind::HeldElsewhere:
        error = true;
        text = opening ? Translate(QStringLiteral("El estudio está abierto en otro programa y no "
                                                  "se puede abrir:"))
                       : Translate(QStringLiteral("El archivo está abierto en otro programa y no "
                                                  "se puede sustituir:"));
        after = HolderLine(notice.maker);
        break;
    case Kind::BackupCopyNameTaken:
        error = true;
        caption = SaveAsCaption();
        text = Translate(QStringLiteral("No se puede guardar el estudio con el nombre de su copia "
                                        "de seguridad:"));
        break;
    case Kind::NoLock:
        text = Translate(QStringLiteral("No se ha podido reservar el estudio para este programa: "
                                        "otro programa podría abrirlo a la vez:"));
        break;
    case Kind::FolderNotWritable:
        text = Translate(QStringLiteral("No se puede escribir en la carpeta del estudio: el "
                                        "estudio se abre como de sólo lectura, y lo que se cambie "
                                        "se guarda con \"Guardar como...\" en otra carpeta:"));
        about = notice.folder;
        break;
    case Kind::SeveralNames:
        text = Translate(QStringLiteral("El archivo del estudio tiene %1 nombres en el disco "
                                        "(enlaces físicos): otro programa que lo abra por otro de "
                                        "ellos no verá que este lo tiene abierto, y lo que se "
                                        "guarde aquí solo llegará a este nombre:"))
                   .arg(notice.names);
        break;
    case Kind::NoBackupCopy:
        caption = Translate(QStringLiteral("Copia de seguridad"));
        text = Translate(QStringLiteral("El estudio no tendrá copia de seguridad: su nombre lo "
                                        "ocupa otro archivo:"));
        about = notice.copy;
        break;
    case Kind::BackupCopyFailed:
        // One sentence: a blank where each piece meets the next.
        ShowErrorBox(Translate(QStringLiteral("No se puede realizar una copia de seguridad del")) +
                         QLatin1Char(' ') + Translate(QStringLiteral("archivo")) +
                         QLatin1Char(' ') + ShownFile(notice.file),
                     OpenFileCaption());
        return;
    }
    // Every kind but BackupCopyFailed ends as the message, a newline, the native path of the file,
    // folder or copy it concerns, and then any holder line.
    text += QLatin1Char('\n') + ShownFile(about) + after;
    if (error)
        ShowErrorBox(text, caption);
    else
        ShowInfoBox(text, caption);
}

void ShowStudyFileNotices(const TStudyFileNotices &notices)
{
    // One box per notice, in the order given.
    for (const TStudyFileNotice &notice : notices)
        ShowStudyFileNotice(notice);
}

// Writes a backup copy's study, as it was read, in the study file's place, in the copy's own
// format.
bool WriteCopyInPlace(TEstudi &copy, const QString &study)
{
    // The copy's origin picks the writer: SaveToOldFile for OriginKvt15 or OriginKvt10 (with true
    // for OriginKvt15), SaveToFile for any other origin. An exception counts as a failed write.
    const std::uint8_t origin = copy.Properties().FileOrigin;
    bool saved = false;
    try {
        saved = origin == TPropietats::OriginKvt15 || origin == TPropietats::OriginKvt10
                    ? copy.SaveToOldFile(study, origin == TPropietats::OriginKvt15)
                    : copy.SaveToFile(study, true);
    } catch (const std::exception &) {
        saved = false;
    }
    // Only a copy that was written takes the study's path. Its origin is set again after the path,
    // so later saves still see the format the copy was written in.
    if (saved) {
        copy.SetFilePath(study);
        copy.Properties().FileOrigin = origin;
    }
    return saved;
}

// Counts an open or a save as running for as long as it lives.
class TBusyScope
{
public:
    // Counts nest: an open inside a save or a close keeps Busy() true until the outermost scope
    // ends.
    explicit TBusyScope(int &busy) : m_busy(busy) { ++m_busy; }
    ~TBusyScope() { --m_busy; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    int &m_busy;
};

// Collapses a node and every node below it.
void CollapseWithChildren(QTreeWidgetItem *node)
{
    // Collapses the children first, then the node; a null node does nothing.
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        CollapseWithChildren(node->child(i));
    node->setExpanded(false);
}

// A tool tip that shows a study's text as it is, markup included.
QString PlainToolTip(const QString &text)
{
    // The paragraph makes Qt take the tool tip as rich text. Escaping keeps the study's own "<"
    // and "&" literal, and the pre white-space style keeps its spaces and line breaks without
    // wrapping.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

QString ProgramFolder()
{
    // A folder named in VEXALDRIN_INSTALL_DIR wins over the executable's folder.
    QString folder = qEnvironmentVariable("VEXALDRIN_INSTALL_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    // The folder always ends with "/", so callers append names directly, as LanguageMenuShown does
    // with "lang".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A first argument "-CC-" sets the switch, and the file then comes from the second argument;
// otherwise the first argument is the file. Later arguments are ignored. A relative name is
// resolved against startFolder and an absolute one is kept. Example: {"-CC-", "a.kvt"} with
// "/data" gives the switch and "/data/a.kvt"; {"-CC-"} alone gives the switch and no file.
TStartCommand ParseStartCommand(const QStringList &arguments, const QString &startFolder)
{
    TStartCommand command;
    if (arguments.isEmpty())
        return command;
    QString taken = arguments.at(0);
    if (taken == QStringLiteral("-CC-")) {
        command.columnCodeSwitch = true;
        taken = arguments.value(1);
    }
    if (!taken.isEmpty())
        command.file = QDir(startFolder).absoluteFilePath(taken);
    return command;
}

bool RecordCommandsEnabled(bool locked, int variableCount)
{
    // Entry and verification need an unlocked study with at least one variable.
    return !locked && variableCount > 0;
}

TFormPrinc *FormPrinc()
{
    return g_formPrinc;
}

TFormPrinc::TFormPrinc(const QStringList &arguments, const QString &startFolder, QWidget *parent)
    : QMainWindow(parent), m_arguments(arguments), m_startFolder(startFolder)
{
    // Set first, so that code run from the rest of the constructor already finds the window
    // through FormPrinc().
    g_formPrinc = this;
    setObjectName(QStringLiteral("FormPrinc"));
    m_recentFiles = std::make_unique<TRecentFiles>();
    // The owner's callback reports backup-copy failures that arrive later; ReportBackupCopyFailure
    // holds them back while the window is busy.
    m_studyFile = std::make_unique<TStudyFileOwner>(
        [this](const TStudyFileNotice &notice) { ReportBackupCopyFailure(notice); });

    // The menus come first, because TranslateWidgetTree, further on, translates their captions
    // along with the rest of the window.
    CreateMenus();
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    auto *workLayout = new QHBoxLayout;
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_toolPanel = new QWidget(central);
    m_mdiArea = new TChildWindowArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    workLayout->addWidget(m_toolPanel);
    workLayout->addWidget(m_mdiArea, 1);
    centralLayout->addLayout(workLayout, 1);
    m_statusPanel = new QWidget(central);
    centralLayout->addWidget(m_statusPanel);
    setCentralWidget(central);
    // The tool and status panels fill the widgets made just above; AddToolImage needs m_toolPanel
    // to exist.
    CreateToolPanel();
    CreateStatusPanel();
    // The study tree is kept in step with the study but never shown.
    m_studyTree = new QTreeWidget(this);
    m_studyTree->setObjectName(QStringLiteral("TreeInfo"));
    m_studyTree->setHeaderHidden(true);
    m_studyTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_studyTree->hide();

    // F1 anywhere in the program asks for help; the key still reaches its widget.
    qApp->installEventFilter(this);
    // The keys typed after a form or a box closes reach the window under it.
    KeepActivationAfterModalWindows();
    // Set before the dictionary and the language menu load, since they look for their files under
    // the program folder.
    InstallDir = ProgramFolder();
    try {
        // A "reg" flag that is not yet true marks a first run, and its settings are written now.
        if (!ReadRegistryBool(kInternes, QStringLiteral("reg")))
            WriteFirstRunSettings();
    } catch (const std::exception &) {
        // Settings that cannot be written leave the defaults: the program starts all the same.
    }
    LoadLanguageDictionary();
    // The window's own texts, before the language menu, the recent files and the study fill it.
    TranslateWidgetTree(this);
    BuildLanguageMenu();
    SetWindowFile(kUntitled);
    // The current study exists from here on; the permanent windows and the study tree further down
    // depend on it.
    CreateCurrentStudy();
    RebuildRecentMenu();
    UpdateSelectionStatus();
    // Leaves the current folder at the last one used, where the open dialog starts.
    SetCurrentFolder();
    m_minuteCount = 0;
    SetTextColour(m_weightingPanel, kGreyBgr);
    SetTextColour(m_calculationGroupPanel, kGreyBgr);
    SetStudyFonts();
    BuildStudyTree(true);
    // The recording type the study was read with. SaveInStreamFormat writes this one, whatever
    // Opciones has changed since.
    m_cachedRecordingType = CurrentStudy()->Properties().TipusGrav;

    // Counts minutes for the autosave; AutosaveMinuteTick compares the count with the study's
    // GuardarMin.
    m_minuteTimer.setInterval(kMinuteMs);
    connect(&m_minuteTimer, &QTimer::timeout, this, &TFormPrinc::AutosaveMinuteTick);
    m_minuteTimer.start();

    // The variable table is built over the current study, so this call must come after
    // CreateCurrentStudy.
    CreatePermanentWindows();

    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(kStartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &TFormPrinc::StartTimerTick);
    // Single shot, so the command line is read once.
    m_startTimer.start();
}

TFormPrinc::~TFormPrinc()
{
    // A backup copy still being made is stopped before the window goes, and the study's file is
    // free for other programs once the window has let go of it.
    m_studyFile.reset();
    // The application-wide F1 filter goes with the window, so no filtered event reaches a window
    // that is being destroyed.
    qApp->removeEventFilter(this);
    // The children go after this part of the window: what they say then is not for it.
    for (QObject *child : {static_cast<QObject *>(m_mdiArea),
                           static_cast<QObject *>(m_dataGridWindow),
                           static_cast<QObject *>(m_variableTableWindow)}) {
        // Cuts only the connections to this window; the children keep their other connections
        // until they are deleted.
        if (child)
            child->disconnect(this);
    }
    if (g_formPrinc == this)
        g_formPrinc = nullptr;
}

void TFormPrinc::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuPrinc"));

    // Captions are written in Spanish and translated with the rest of the window. The File menu
    // refreshes the enabled states each time it opens.
    m_fileMenu = bar->addMenu(QStringLiteral("&Archivo"));
    connect(m_fileMenu, &QMenu::aboutToShow, this, &TFormPrinc::UpdateMenus);
    m_openAction = m_fileMenu->addAction(QStringLiteral("&Abrir"), this,
                                         &TFormPrinc::OpenStudyDialog);
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    m_saveAction = m_fileMenu->addAction(QStringLiteral("&Guardar"), this,
                                         &TFormPrinc::SaveStudyAsked);
    m_saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_saveAsAction = m_fileMenu->addAction(QStringLiteral("Guardar &como..."), this,
                                           &TFormPrinc::SaveStudyAsCommand);
    m_fileMenu->addAction(QStringLiteral("Actualizar variables"), this,
                          &TFormPrinc::UpdateVariableStructure);
    m_fileMenu->addSeparator();
    // TRecentFiles::kCount hidden placeholders, numbered from 1; RebuildRecentMenu shows and names
    // those that have an entry.
    for (int position = 1; position <= TRecentFiles::kCount; ++position) {
        QAction *recent = m_fileMenu->addAction(QStringLiteral("&%1 ").arg(position));
        // A file's name is never translated.
        KeepUntranslated(recent);
        recent->setVisible(false);
        // The lambda binds the position, not the name: OpenRecentFile reads the entry at click
        // time, so an item always opens what the list holds now.
        connect(recent, &QAction::triggered, this, [this, position] { OpenRecentFile(position); });
        m_recentActions.push_back(recent);
    }
    m_exitSeparator = m_fileMenu->addSeparator();
    // close() goes through closeEvent, which may still ask to save or keep the window open.
    QAction *exit = m_fileMenu->addAction(QStringLiteral("&Salir"), this, &QWidget::close);
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *data = bar->addMenu(QStringLiteral("&Datos"));
    m_recordAction = data->addAction(QStringLiteral("&Registrar"), this, &TFormPrinc::NewRecords);
    m_recordAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_modifyAction =
        data->addAction(QStringLiteral("&Modificar"), this, &TFormPrinc::ModifyRecords);
    m_modifyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_verifyAction = data->addAction(QStringLiteral("Verificar"), this, &TFormPrinc::VerifyRecords);
    m_verifyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

    QMenu *tools = bar->addMenu(QStringLiteral("Herramientas"));
    QAction *options = tools->addAction(QStringLiteral("Opciones"), this,
                                        &TFormPrinc::ChooseRecordingTypeCommand);
    options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu *view = bar->addMenu(QStringLiteral("&Ver"));
    view->addAction(QStringLiteral("&Variables"), this, &TFormPrinc::ShowVariableTable);
    view->addAction(QStringLiteral("&Datos"), this, &TFormPrinc::ShowDataGrid);
    QAction *toolBar = view->addAction(QStringLiteral("&Barra herramientas"));
    toolBar->setCheckable(true);
    toolBar->setChecked(true);
    connect(toolBar, &QAction::toggled, this, [this](bool on) { m_toolPanel->setVisible(on); });
    QAction *statusBar = view->addAction(QStringLiteral("Barra estado"));
    statusBar->setCheckable(true);
    statusBar->setChecked(true);
    connect(statusBar, &QAction::toggled, this,
            [this](bool on) { m_statusPanel->setVisible(on); });

    m_languageMenu = bar->addMenu(QStringLiteral("&Idioma"));
    // When the language menu is empty, opening it shows where the dictionary should be instead of
    // items.
    connect(m_languageMenu, &QMenu::aboutToShow, this, &TFormPrinc::LanguageMenuShown);

    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    help->addAction(QStringLiteral("&Contenidos"), this, &TFormPrinc::ShowHelp);
    help->addAction(QStringLiteral("&Acerca de..."), this, &TFormPrinc::ShowAboutBox);
}

QToolButton *TFormPrinc::AddToolImage(const QString &name, const QString &hint,
                                      int standardPixmap, void (TFormPrinc::*command)())
{
    auto *image = new QToolButton(m_toolPanel);
    image->setObjectName(name);
    // The int is taken as a QStyle::StandardPixmap, so the tool images follow the current style's
    // icons.
    image->setIcon(style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
    image->setIconSize(QSize(24, 24));
    image->setAutoRaise(true);
    image->setToolTip(hint);
    // The status tip reaches event() as a StatusTip event, which puts it in the hint panel.
    image->setStatusTip(hint);
    // Each image runs the same member as its menu command.
    connect(image, &QToolButton::clicked, this, command);
    m_toolPanel->layout()->addWidget(image);
    return image;
}

void TFormPrinc::CreateToolPanel()
{
    m_toolPanel->setObjectName(QStringLiteral("PanelBarra"));
    auto *layout = new QVBoxLayout(m_toolPanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    AddToolImage(QStringLiteral("ImageObrir"), QStringLiteral("Abrir"),
                 QStyle::SP_DialogOpenButton, &TFormPrinc::OpenStudyDialog);
    m_saveImage = AddToolImage(QStringLiteral("ImageGuardar"), QStringLiteral("Guardar"),
                               QStyle::SP_DialogSaveButton, &TFormPrinc::SaveStudyAsked);
    m_recordImage = AddToolImage(QStringLiteral("ImageEnregistrar"), QStringLiteral("Registrar"),
                                 QStyle::SP_FileDialogNewFolder, &TFormPrinc::NewRecords);
    m_modifyImage = AddToolImage(QStringLiteral("ImageModificar"), QStringLiteral("Modificar"),
                                 QStyle::SP_FileDialogDetailedView, &TFormPrinc::ModifyRecords);
    m_verifyImage = AddToolImage(QStringLiteral("ImageVerificar"), QStringLiteral("Verificar"),
                                 QStyle::SP_DialogApplyButton, &TFormPrinc::VerifyRecords);
    AddToolImage(QStringLiteral("ImageDatos"), QStringLiteral("Datos"),
                 QStyle::SP_FileDialogListView, &TFormPrinc::ShowDataGrid);
    AddToolImage(QStringLiteral("ImageVariables"), QStringLiteral("Variables"),
                 QStyle::SP_FileDialogInfoView, &TFormPrinc::ShowVariableTable);
    AddToolImage(QStringLiteral("ImageOpcions"), QStringLiteral("Opciones"),
                 QStyle::SP_FileDialogContentsView, &TFormPrinc::ChooseRecordingTypeCommand);
    AddToolImage(QStringLiteral("ImageAjuda"), QStringLiteral("Ayuda"),
                 QStyle::SP_DialogHelpButton, &TFormPrinc::ShowHelp);
    layout->addStretch();
}

void TFormPrinc::CreateStatusPanel()
{
    m_statusPanel->setObjectName(QStringLiteral("panelBarEst"));
    m_statusPanel->setFixedHeight(kStatusPanelHeight);
    auto *layout = new QHBoxLayout(m_statusPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_hintPanel = NewStatusPanel(QStringLiteral("panelMenEst"), QString(), m_statusPanel);
    m_hintPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_weightingPanel =
        NewStatusPanel(QStringLiteral("panelPonAct"), QStringLiteral("Ponderación"), m_statusPanel);
    m_weightingPanel->setFixedWidth(104);
    m_calculationGroupPanel = NewStatusPanel(QStringLiteral("panelGrpCal"),
                                             QStringLiteral("Grupos de cálculo"), m_statusPanel);
    m_selectionPanel = NewStatusPanel(QStringLiteral("panelSel"), QString(), m_statusPanel);
    m_selectionPanel->setFixedWidth(124);
    m_selectionPanel->setToolTip(QStringLiteral("Estado selección"));
    m_selectionPanel->setStatusTip(QStringLiteral("Estado selección"));
    layout->addWidget(m_hintPanel);
    layout->addWidget(m_weightingPanel);
    // The calculation-group panel takes the room that is left; the hint panel gets half the status
    // bar's width in eventFilter on every resize.
    layout->addWidget(m_calculationGroupPanel, 1);
    layout->addWidget(m_selectionPanel);
    // The filters catch the status bar's resizes and the mouse entering the weighting or group
    // panel, which refreshes those panels' hints.
    m_statusPanel->installEventFilter(this);
    m_weightingPanel->installEventFilter(this);
    m_calculationGroupPanel->installEventFilter(this);
}

void TFormPrinc::CreatePermanentWindows()
{
    m_dataGrid = new TformRejilla;
    // No close button: the flags keep only the title, so the data grid window stays for the whole
    // run.
    m_dataGridWindow = m_mdiArea->addSubWindow(
        m_dataGrid, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_dataGridWindow->setObjectName(QStringLiteral("formRejilla"));
    // The grid opens records through the entry form in the style that its recording type gives.
    m_dataGrid->SetEntryFormOpener([](QWidget *owner, int recordingType, int record) {
        RunEntryForm(owner, DataGridEntryFormStyle(recordingType), record, true);
    });
    // The grid's selection and structure changes keep the status bar and the study tree in step.
    connect(m_dataGrid, &TformRejilla::SelectionStatusChanged, this,
            &TFormPrinc::UpdateSelectionStatus);
    connect(m_dataGrid, &TformRejilla::StudyStructureChanged, this,
            [this] { BuildStudyTree(true); });
    m_dataGridWindow->showMaximized();
    // Maximising, restoring or activating a child changes the frame's title, which QueueTitleCheck
    // puts right.
    connect(m_dataGridWindow, &QMdiSubWindow::windowStateChanged, this,
            &TFormPrinc::QueueTitleCheck);

    m_variableTable = new TformInfEst(*CurrentStudy());
    m_variableTableWindow = m_mdiArea->addSubWindow(
        m_variableTable, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_variableTableWindow->setObjectName(QStringLiteral("formInfEst"));
    // Filled before it is shown, so the table starts out with the study's variables.
    m_variableTable->RefreshTable();
    m_variableTableWindow->showMaximized();
    connect(m_variableTableWindow, &QMdiSubWindow::windowStateChanged, this,
            &TFormPrinc::QueueTitleCheck);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TFormPrinc::QueueTitleCheck);
}

void TFormPrinc::SetWindowFile(const QString &fileName)
{
    // m_windowFileName stays kUntitled for an unnamed study. The caption shows only the file's
    // name after the program's prefix, or the translated kUntitled; "/data/a.kvt" shows as
    // "a.kvt".
    m_windowFileName = fileName;
    m_caption = QStringLiteral("Zelvan Vexaldrin - ") +
                (fileName == kUntitled ? Translate(kUntitled) : QFileInfo(fileName).fileName());
    UpdateWindowTitle();
    if (fileName == kUntitled)
        return;
    // The open dialog starts where the study is, and so does the next start (UltimDir).
    const QString folder = QFileInfo(fileName).absolutePath();
    // The current folder is what closeEvent stores as UltimDir.
    if (QFileInfo(folder).isDir())
        QDir::setCurrent(folder);
}

QString TFormPrinc::FrameTitle() const
{
    // A maximised child adds its own title, as MDI frames show it.
    const QMdiSubWindow *child = m_mdiArea ? m_mdiArea->activeSubWindow() : nullptr;
    // With a maximised child titled T, the frame reads the caption, " - [", T and "]". A restored
    // or untitled child leaves the caption alone.
    if (!child || !child->isMaximized() || child->windowTitle().isEmpty())
        return m_caption;
    return m_caption + QStringLiteral(" - [") + child->windowTitle() + QLatin1Char(']');
}

void TFormPrinc::UpdateWindowTitle()
{
    // Cleared first, so any title change made from here on queues a new check.
    m_titleCheckQueued = false;
    const QString title = FrameTitle();
    // The title is set only when it differs. setWindowTitle raises WindowTitleChange, which
    // event() turns into another check, and an equal title ends that round.
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TFormPrinc::QueueTitleCheck()
{
    // The MDI area writes the frame's title itself, from what the title was when a child was
    // first maximised; the title is put right once the area is done.
    if (m_titleCheckQueued)
        return;
    // At most one check waits in the queue, however many changes come in.
    m_titleCheckQueued = true;
    QMetaObject::invokeMethod(this, &TFormPrinc::UpdateWindowTitle, Qt::QueuedConnection);
}

void TFormPrinc::SetCurrentFolder()
{
    // The program folder comes first, so a relative "Datos" or a relative stored folder is
    // resolved against it.
    QDir::setCurrent(ProgramFolder());
    const QString lastFolder = ReadRegistryString(kInternes, QStringLiteral("UltimDir"));
    // A folder that does not exist leaves the current folder where it is.
    QDir::setCurrent(lastFolder.isEmpty() ? QStringLiteral("Datos") : lastFolder);
}

void TFormPrinc::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    UpdateMenus();
}

void TFormPrinc::StartTimerTick()
{
    m_startTimer.stop();
    const TStartCommand command = ParseStartCommand(m_arguments, m_startFolder);
    if (command.columnCodeSwitch) {
        m_columnCodeSwitch = true;
        // The switch also sets CalcCentreMode and tells the data grid, and m_columnCodeSwitch
        // keeps it for the forms.
        CalcCentreMode = true;
        m_dataGrid->SetColumnCodeSwitch(true);
    }
    // A file that does not exist is ignored without a word.
    if (command.file.isEmpty() || !QFileInfo(command.file).isFile())
        return;
    // A file whose name no text spells is read through its descriptor: its kind comes from
    // the name it was given.
    const QString unspelt = vexaldrin::UnspellableArgumentName(command.file);
    const QString name = unspelt.isEmpty() ? command.file : unspelt;
    // The name's own suffix, in any case, sets the open filter to the study filter.
    if (QFileInfo(name).suffix().toUpper() == QStringLiteral("KVT"))
        m_openFilterIndex = 1;
    // Kind 0 lets OpenStudyFile work out the kind from the file itself; an unspellable name gives
    // the kind from the name it was given.
    OpenStudyFile(command.file, unspelt.isEmpty() ? 0 : FileKind(unspelt));
}

void TFormPrinc::UpdateMenus()
{
    // Kept up to date with the rest, so its short-cut works before the menu was ever opened.
    m_openAction->setEnabled(!StudyLocked());
    // Saving is always available; SaveStudy turns to "Guardar como" when the study has no file it
    // can write.
    m_saveAction->setEnabled(true);
    m_saveAsAction->setEnabled(true);
    m_saveImage->setEnabled(true);
    // Example: an unlocked study with no variables disables Registrar, Modificar and Verificar
    // both in the menu and on the tool panel.
    const bool enabled = RecordCommandsEnabled(StudyLocked(), StudyVariableCount());
    for (QAction *action : {m_recordAction, m_modifyAction, m_verifyAction})
        action->setEnabled(enabled);
    for (QToolButton *image : {m_recordImage, m_modifyImage, m_verifyImage})
        image->setEnabled(enabled);
}

void TFormPrinc::UpdateSelectionStatus()
{
    // Example: 3 of 10 records selected reads "Sel 3/10".
    m_selectionPanel->setText(Translate(QStringLiteral("Sel %1/%2"))
                                  .arg(StudySelectedRecordCount())
                                  .arg(StudyRecordCount()));
}

void TFormPrinc::UpdateWeightingColour()
{
    // A weight variable of -1 means the study has no weighting.
    SetTextColour(m_weightingPanel, StudyWeightVariable() == -1 ? kGreyBgr : kBlackBgr);
}

void TFormPrinc::UpdatePanelHints()
{
    // Runs when the mouse enters either panel, so the hints name the weighting variable as it is
    // at that moment. The group panel's hints are set only when neither group flag is on, and are
    // otherwise left as they were.
    const int weight = StudyWeightVariable();
    const QString weighting = weight == -1
                                  ? Translate(QStringLiteral("Estudio no ponderado"))
                                  : Translate(QStringLiteral("Estudio ponderado por la variable")) +
                                        QLatin1Char(' ') + CurrentStudy()->GetVariableName(weight);
    m_weightingPanel->setStatusTip(weighting);
    m_weightingPanel->setToolTip(PlainToolTip(weighting));
    if (!StudyCalculationGroupFlag1() && !StudyCalculationGroupFlag2()) {
        const QString none = Translate(QStringLiteral("No hay grupos de cálculo"));
        m_calculationGroupPanel->setStatusTip(none);
        m_calculationGroupPanel->setToolTip(none);
    }
}


bool TFormPrinc::event(QEvent *event)
{
    // The hint of whatever is under the mouse, menu items included, goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        // Eaten here, so the default status bar never shows the tip; an empty tip, sent when the
        // mouse leaves an item, clears the panel.
        m_hintPanel->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowTitleChange)
        QueueTitleCheck();
    return QMainWindow::event(event);
}

bool TFormPrinc::eventFilter(QObject *watched, QEvent *event)
{
    // A release ends the press, so the next press shows help again.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1)
        m_helpKeyPress = nullptr;
    // Installed on the application, this filter sees every object's events. Help comes for a press
    // aimed at the focus widget, or at a window when nothing has focus.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1 && watched->isWidgetType() &&
        (watched == QApplication::focusWidget() ||
         (!QApplication::focusWidget() && static_cast<QWidget *>(watched)->isWindow()))) {
        // Once per press: the key goes on to the widget's parents, and when the window has no
        // focus yet after the help's box closed, the window would take it for a new press.
        if (event != m_helpKeyPress) {
            m_helpKeyPress = event;
            ShowHelp();
        }
        // Not eaten: the key still reaches its widget.
        return false;
    }
    if (watched == m_statusPanel && event->type() == QEvent::Resize)
        m_hintPanel->setFixedWidth(m_statusPanel->width() / 2);
    if ((watched == m_weightingPanel || watched == m_calculationGroupPanel) &&
        event->type() == QEvent::Enter)
        UpdatePanelHints();
    return QMainWindow::eventFilter(watched, event);
}

void TFormPrinc::closeEvent(QCloseEvent *event)
{
    // The counter holds the autosave off while the questions run the event loop.
    const TBusyScope busy(m_busy);
    try {
        if (StudyModified()) {
            const int answer = AskYesNoCancel(ModifiedQuestion(), CloseStudyCaption());
            if (answer == vexaldrin::IdCancel) {
                event->ignore();
                return;
            }
            // A save that did not happen keeps the study and the window.
            if (answer == vexaldrin::IdYes && !SaveStudy(true)) {
                event->ignore();
                return;
            }
        }
        // The current folder, set by the last open or save, is where the next start begins; a
        // failed write is reported once per run.
        if (!WriteRegistryString(kInternes, QStringLiteral("UltimDir"), QDir::currentPath()))
            ReportSettingsNotKept();
        // Lets go of the study file, so other programs may open it once this window has closed.
        m_studyFile->Close();
    } catch (const std::exception &error) {
        // An exception is shown but does not stop the close: the event is accepted anyway.
        ShowErrorBox(QString::fromLocal8Bit(error.what()), QString());
    }
    event->accept();
}

void TFormPrinc::ShowVariableTable()
{
    // Activates and maximises the table, also when it was restored, and expands the hidden tree's
    // Variables node.
    m_mdiArea->setActiveSubWindow(m_variableTableWindow);
    m_variableTableWindow->showMaximized();
    if (m_variablesNode)
        m_studyTree->expandRecursively(m_studyTree->indexFromItem(m_variablesNode));
}

void TFormPrinc::ShowDataGrid()
{
    if (!m_dataGridWindow)
        return;
    m_mdiArea->setActiveSubWindow(m_dataGridWindow);
    m_dataGridWindow->showMaximized();
    // Collapses the Variables node, the reverse of what ShowVariableTable does.
    CollapseWithChildren(m_variablesNode);
}

void TFormPrinc::ChooseRecordingTypeCommand()
{
    ChooseRecordingType(this);
}

// ---- Opening a study ----------------------------------------------------------------------------

bool TFormPrinc::Busy() const
{
    // Also busy while the progress form is open.
    return m_busy > 0 || TformBarPro::IsOpen();
}

// Returns false when the open is refused or fails. Returns true when the study is opened, or when
// the user ends the open at the backup-copy question.
bool TFormPrinc::OpenStudyFile(const QString &fileName, int kind)
{
    // An installed handler takes over every open, and the open then counts as done.
    if (m_openStudyHandler) {
        m_openStudyHandler(fileName, kind);
        return true;
    }
    // A locked study refuses the open without a word.
    if (StudyLocked())
        return false;
    const TBusyScope busy(m_busy);
    // The autosave count starts again with each open.
    m_minuteCount = 0;
    if (!QFileInfo(fileName).isFile()) {
        ShowErrorBox(Translate(QStringLiteral("No existe el archivo")) + QLatin1Char(' ') +
                         fileName,
                     OpenFileCaption());
        return false;
    }
    // Kind 0 asks FileKind. Only kinds 1 and 2 are study files; any other kind is refused further
    // on as UnknownFormat, and the open study stays as it is.
    if (kind == 0)
        kind = FileKind(fileName);
    const bool studyFile = kind == 1 || kind == 2;
    // A file read through its descriptor because no text spells its name opens without a
    // name, so that a save asks for one: nothing of this program lies beside it, it gets no
    // backup copy and no place in the recent list.
    const bool unnamed = !vexaldrin::UnspellableArgumentName(fileName).isEmpty();
    // Another program that has the study open keeps it: this one neither opens it nor takes
    // that program's backup copy for a copy left by a run that ended badly.
    std::optional<TStudyFileClaim> claim;
    if (studyFile && !unnamed) {
        TStudyFileNotices told;
        // The claim is made before reading. A study held elsewhere shows its notices and is not
        // opened.
        claim = m_studyFile->ClaimForOpening(fileName, kind, told);
        ShowStudyFileNotices(told);
        if (!claim)
            return false;
    }
    // The study to open: the backup copy's, when the user takes it.
    std::unique_ptr<TEstudi> read;
    // When a backup copy is offered, the user picks. LoadCopy writes the copy in the study's place
    // and opens the copy's study. CancelOpen and KeepCopy end here and return true without opening
    // anything. Any other answer goes on to read the file itself.
    if (claim && m_studyFile->BackupCopyOffered(*claim)) {
        TFormDlgCopiaSeg dialog(this);
        switch (dialog.Execute(fileName, claim->backupCopy.maker)) {
        case TFormDlgCopiaSeg::LoadCopy:
            if (!m_studyFile->PutBackupCopyInPlace(*claim, [&fileName](TEstudi &copy) {
                    return WriteCopyInPlace(copy, fileName);
                }))
                return false;
            read = std::move(claim->copyStudy);
            break;
        case TFormDlgCopiaSeg::CancelOpen:
        case TFormDlgCopiaSeg::KeepCopy: return true;
        default: break;
        }
    }
    // The copy's study is dropped here when it was not taken.
    if (claim)
        claim->copyStudy.reset();
    // The file, and on a line of its own why the reader could not take it.
    const auto openFailed = [&fileName](const EStudyFileError &reason) {
        ShowErrorBox(Translate(QStringLiteral("No se puede abrir el estudio")) + QLatin1Char('\n') +
                         fileName + QLatin1Char('\n') + StudyFileErrorReason(reason),
                     OpenStudyCaption());
    };
    if (!studyFile) {
        // Only study files are opened here; the open study stays as it is.
        openFailed(EStudyFileError(QString(), 0, EStudyFileError::Kind::UnknownFormat));
        return false;
    }
    // The file as it is read (or as the copy was written in its place): a save that finds it
    // otherwise later asks before replacing it.
    const vexaldrin::FileStamp stamp = vexaldrin::FileStamp::Of(fileName);
    // Read into a study of its own: the open study is replaced only by a whole one.
    if (!read) {
        // A failed read shows the reader's reason, or an empty one, and leaves the open study as
        // it was.
        TStudyRead whole = ReadWholeStudy(fileName, kind);
        if (!whole.study) {
            openFailed(whole.error ? *whole.error : EStudyFileError(QString()));
            return false;
        }
        read = std::move(whole.study);
    }
    // The study file before is free for other programs.
    if (unnamed)
        m_studyFile->Close();
    CurrentStudy()->ReplaceWith(*read);
    read.reset();

    if (unnamed)
        CurrentStudy()->SetFilePath(kUntitled);
    // The recording type just read is kept for later saves, before RefreshAll redraws.
    m_cachedRecordingType = CurrentStudy()->Properties().TipusGrav;
    RefreshAll();
    if (unnamed) {
        SetWindowFile(kUntitled);
        SetStudyFonts();
    } else {
        // A named file goes into the recent list, which also sets the window's title, the current
        // folder and the fonts.
        AddRecentFile(fileName);
    }
    if (m_variablesNode)
        m_variablesNode->setExpanded(false);
    if (claim) {
        TStudyFileNotices told;
        // The owner takes the claim together with the file's stamp from before the read, so a
        // later save can tell when the file changed on disk.
        m_studyFile->Adopt(std::move(*claim), stamp, TStudyFileOwner::TakenBy::Opening, told);
        ShowStudyFileNotices(told);
    }
    // Queued, so the colour is set from the event loop after this open returns.
    QMetaObject::invokeMethod(this, &TFormPrinc::UpdateWeightingColour, Qt::QueuedConnection);
    // Black when either calculation-group flag is on, grey otherwise.
    SetTextColour(m_calculationGroupPanel,
                  StudyCalculationGroupFlag1() || StudyCalculationGroupFlag2() ? kBlackBgr
                                                                               : kGreyBgr);
    UpdateSelectionStatus();
    return true;
}

void TFormPrinc::FinishBackupCopy()
{
    TStudyFileNotices told;
    m_studyFile->FinishBackupCopy(told);
    ShowStudyFileNotices(told);
}

bool TFormPrinc::BackupCopyRunning() const
{
    return m_studyFile->BackupCopyRunning();
}

void TFormPrinc::ReportSettingsNotKept()
{
    // exchange returns the old flag, so only the first failure in a run shows the box.
    if (std::exchange(m_toldSettingsNotKept, true))
        return;
    ShowErrorBox(Translate(QStringLiteral("No se ha podido guardar la configuración del programa:")) +
                     QLatin1Char('\n') +
                     QDir::toNativeSeparators(
                         vexaldrin::SettingsStore::FilePath(vexaldrin::SettingsRoot::LocalMachine)),
                 QString());
}

void TFormPrinc::ReportBackupCopyFailure(const TStudyFileNotice &notice)
{
    // While an open, a save or a long operation runs, the report waits and is retried every 200
    // ms. The timer belongs to this window, so a destroyed window cancels the retry.
    if (Busy()) {
        QTimer::singleShot(kBackupReportRetryMs, this,
                           [this, notice] { ReportBackupCopyFailure(notice); });
        return;
    }
    ShowStudyFileNotice(notice);
}

QString TFormPrinc::LockedStudyFile() const
{
    return m_studyFile->LockedFile();
}

bool TFormPrinc::WriteStudyFile(const QString &fileName)
{
    TStudyFileNotices told;
    // A name that is refused shows its notices and nothing is saved.
    std::optional<TStudyFileClaim> claim = m_studyFile->ClaimForSaving(fileName, told);
    ShowStudyFileNotices(told);
    if (!claim)
        return false;
    // owned false means a file this window did not hold; only such a name goes into the recent
    // list after the save.
    const bool newName = !claim->owned;
    if (!SaveClaimed(std::move(*claim), [this, &fileName] { return SaveInStreamFormat(fileName); }))
        return false;
    if (newName)
        AddRecentFile(fileName);
    return true;
}

// When the window's own file has changed on disk since it was opened or saved, the user must
// answer Yes (No is the default) before it is replaced; any other answer writes nothing. The owner
// then writes through write and reports its notices.
bool TFormPrinc::SaveClaimed(TStudyFileClaim claim, const std::function<bool()> &write)
{
    // Written by someone else since this program read or wrote it: replacing it would lose that.
    if (claim.owned && m_studyFile->ChangedOnDisk() &&
        AskYesNoDefaultNo(Translate(QStringLiteral("El archivo ha cambiado en el disco desde que "
                                                   "se abrió o se guardó por última vez:")) +
                              QLatin1Char('\n') + ShownFile(claim.file) + QLatin1Char('\n') +
                              Translate(QStringLiteral("¿ Desea sustituirlo por el estudio "
                                                       "abierto ?")),
                          SaveStudyCaption()) != vexaldrin::IdYes)
        return false;
    TStudyFileNotices told;
    const bool saved = m_studyFile->Save(std::move(claim), write, told);
    ShowStudyFileNotices(told);
    return saved;
}

bool TFormPrinc::StudyFolderReadOnly() const
{
    // Only a named file this window holds can count; UnwritableFolder gives a non-empty text when
    // the file's folder cannot be written.
    return m_windowFileName != kUntitled && m_studyFile->Owns(m_windowFileName) &&
           !vexaldrin::SavingFile::UnwritableFolder(m_windowFileName).isEmpty();
}

bool TFormPrinc::RefreshAll()
{
    // The variable table, the grid and the tree are rebuilt from the study, and then the menus'
    // states follow it.
    m_variableTable->RefreshTable();
    m_dataGrid->RebuildGrid(true);
    BuildStudyTree(true);
    UpdateMenus();
    return true;
}

// A modified study asks to be saved: Cancel keeps it, No closes it without saving, and Yes closes
// it only when the save worked. An unmodified study read in another format with at least one
// variable asks the same way, but saves without the format question. Returns true when the study
// may go.
bool TFormPrinc::MayCloseStudy(bool recentFileText)
{
    if (StudyModified()) {
        const int answer = AskYesNoCancel(ModifiedQuestion(), CloseStudyCaption());
        if (answer == vexaldrin::IdCancel)
            return false;
        return answer != vexaldrin::IdYes || SaveStudy(true);
    }
    if (CurrentStudy()->Properties().FileOrigin != TPropietats::OriginStream &&
        StudyVariableCount() >= 1) {
        // The two callers use different dictionary keys for the same question.
        const QString question =
            recentFileText
                ? Translate(
                      QStringLiteral("El estudio fue abierto con un formato distinto al de")) +
                      QLatin1Char(' ') + kApplicationTitle + QLatin1Char('\n') +
                      Translate(QStringLiteral("¿ Desea guardarlo ?"))
                : Translate(
                      QStringLiteral("El estudio fue abierto con un formato distinto al de ")) +
                      kApplicationTitle + QLatin1Char('\n') +
                      Translate(QStringLiteral("¿Desea guardarlo?"));
        const int answer = AskYesNoCancel(question, CloseStudyCaption());
        if (answer == vexaldrin::IdCancel)
            return false;
        return answer != vexaldrin::IdYes || SaveStudy(false);
    }
    return true;
}

bool TFormPrinc::OpenRecentFile(int position)
{
    const TBusyScope busy(m_busy);
    // Refused while the study is locked or when the user keeps it.
    if (StudyLocked() || !MayCloseStudy(true))
        return false;
    // Positions count from 1; an empty entry opens nothing.
    const QString fileName = TRecentFiles::Entry(position);
    if (fileName.isEmpty())
        return false;
    // True once the open was tried, whatever its result.
    OpenStudyFile(fileName, 0);
    return true;
}

// ---- Saving -----------------------------------------------------------------------------------

bool TFormPrinc::SaveInStreamFormat(const QString &fileName)
{
    // The file keeps the recording type the study was opened with.
    TPropietats &properties = CurrentStudy()->Properties();
    // Example: a study read with type 2 and switched to 3 in Opciones is written with 2 and keeps
    // 3 in memory. An exception is caught inside, so the chosen type is always put back.
    const std::uint8_t chosen = properties.TipusGrav;
    properties.TipusGrav = m_cachedRecordingType;
    bool saved = false;
    try {
        saved = CurrentStudy()->SaveToFile(fileName, true);
    } catch (const std::exception &) {
        saved = false;
    }
    properties.TipusGrav = chosen;
    return saved;
}

void TFormPrinc::AddRecentFile(const QString &fileName)
{
    // A list that cannot be stored is reported once. The menu, the title, the current folder and
    // the fonts follow the new file all the same.
    if (!m_recentFiles->Add(fileName))
        ReportSettingsNotKept();
    RebuildRecentMenu();
    SetWindowFile(fileName);
    SetStudyFonts();
}

void TFormPrinc::SetStudyFonts()
{
    const QString family = CurrentStudy()->Properties().FontNom;
    // A study with no font name leaves the fonts as they are.
    if (family.isEmpty())
        return;
    if (m_dataGrid)
        m_dataGrid->SetGridFontName(family);
    // The grid gets the name through its own setter. The tree and the variable grid keep their
    // size and style and change only their family.
    for (QWidget *widget : {static_cast<QWidget *>(m_studyTree),
                            m_variableTable ? static_cast<QWidget *>(m_variableTable->VariableGrid())
                                            : nullptr}) {
        if (!widget)
            continue;
        QFont font = widget->font();
        font.setFamily(family);
        widget->setFont(font);
        widget->update();
    }
}

// ---- The study tree -------------------------------------------------------------------------

QTreeWidgetItem *TFormPrinc::AddTreeNode(QTreeWidgetItem *parent, const QString &text, int kind,
                                         int image, int index)
{
    // Kind, image and index go into item roles; the index goes in only when it is given (0 or
    // more), so a node without one has no index role.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_studyTree);
    node->setText(0, text);
    node->setData(0, kTreeNodeKindRole, kind);
    node->setData(0, kTreeNodeImageRole, image);
    if (index >= 0)
        node->setData(0, kTreeNodeIndexRole, index);
    return node;
}

void TFormPrinc::RebuildWindowsNode()
{
    // Changing the current item sends no signals while this blocker lives.
    const QSignalBlocker quiet(m_studyTree);
    // Deleting an item takes it out of the tree.
    delete m_windowsNode;
    m_windowsNode = AddTreeNode(nullptr, Translate(QStringLiteral("Ventanas")), 8, 5);
    m_windowsNode->setExpanded(true);
    m_studyTree->setCurrentItem(m_windowsNode);
}

// ---- Languages ----------------------------------------------------------------------------------

void TFormPrinc::LanguageMenuShown()
{
    // A filled menu needs nothing more; an empty one means fewer than two languages were found.
    if (!m_languageMenu->actions().isEmpty())
        return;
    // Queued, so the box shows after the menu has finished showing. It says where the dictionary
    // was looked for: "lang" in the program folder.
    QMetaObject::invokeMethod(
        this,
        [] {
            const QString folder = InstallDir + QStringLiteral("lang");
            ShowInfoBox(Translate(QStringLiteral("Error en el fichero de diccionario, que debería "
                                                 "estar en la siguiente ubicación: ")) +
                            QLatin1Char('\r') + folder,
                        Translate(QStringLiteral("Diccionario")));
        },
        Qt::QueuedConnection);
}

void TFormPrinc::UpdateLanguageMarks()
{
    const QString current = ReadLanguageCode();
    // Each item carries its language code in data().
    for (QAction *item : m_languageMenu->actions())
        item->setChecked(item->data().toString() == current);
}

void TFormPrinc::LanguageItemClicked(const QString &code)
{
    // The language already in use: nothing to do.
    if (code == ReadLanguageCode())
        return;
    if (AskYesNo(Translate(QStringLiteral("Es necesario cerrar la aplicación y volverla a "
                                          "iniciar.")) +
                     QLatin1Char('\r') +
                     Translate(QStringLiteral("¿ Está seguro de que quiere cambiar el idioma de la "
                                              "aplicación ?")),
                 LanguageChangeCaption()) != vexaldrin::IdYes)
        return;
    // Nothing changes when the code cannot be written.
    if (!WriteLanguageCode(code)) {
        ShowErrorBox(Translate(QStringLiteral("No se ha podido establecer el nuevo idioma, por lo "
                                              "tanto no se producirá el cambio.")),
                     LanguageChangeCaption());
        return;
    }
    // The new language takes effect on the next start. Closing still goes through closeEvent,
    // which may ask to save or keep the window open.
    close();
}

void TFormPrinc::SaveStudyAsCommand()
{
    SaveStudyAs();
}

// ---- Commands of the open, save, tree, language and launcher routines -------------------------

void TFormPrinc::OpenStudyDialog()
{
    // Its questions and dialog run the event loop: no autosave comes in between.
    const TBusyScope busy(m_busy);
    // Refused while the study is locked or when the user keeps the open study; an empty name from
    // the dialog opens nothing.
    if (StudyLocked() || !MayCloseStudy(false))
        return;
    vexaldrin::FileDialogRequest request;
    request.title = OpenStudyCaption();
    request.filters = {OpenFilter()};
    request.folder = QDir::currentPath();
    const QString fileName = vexaldrin::CurrentFileDialogService().OpenFileName(request);
    if (!fileName.isEmpty())
        OpenStudyFile(fileName, 1);
}

// An untitled study, or one in an unwritable folder, goes to Save As. A stream study is written in
// place. A study read in an old format is written as a .kvt file, after the format question (when
// askFormat) and an overwrite question. Any other origin goes to Save As.
bool TFormPrinc::SaveStudy(bool askFormat)
{
    const TBusyScope busy(m_busy);
    // A study whose folder cannot be written is kept under another name.
    if (m_windowFileName == kUntitled || StudyFolderReadOnly())
        return SaveStudyAs();
    TEstudi *study = CurrentStudy();
    const std::uint8_t origin = study->Properties().FileOrigin;
    if (origin == TPropietats::OriginStream) {
        const bool saved = WriteStudyFile(study->FilePath());
        // The recent list, the title and the fonts follow the file whether or not the write
        // worked.
        AddRecentFile(study->FilePath());
        return saved;
    }
    if (origin != TPropietats::OriginKvt15 && origin != TPropietats::OriginKvt10)
        return SaveStudyAs();
    if (askFormat &&
        AskYesNo(FormatQuestion(), SaveFileCaption()) != vexaldrin::IdYes)
        return false;
    // The file written is the study's path with the .kvt extension; when that file exists, only
    // Yes overwrites it.
    const QString newName = WithExtension(study->FilePath(), QStringLiteral(".kvt"));
    if (QFileInfo::exists(newName) &&
        AskYesNoCancel(OverwriteQuestion(newName), SaveAsCaption()) != vexaldrin::IdYes)
        return false;
    if (!WriteStudyFile(newName))
        return false;
    // The recent entry uses the study's path as it stands after the write.
    AddRecentFile(study->FilePath());
    return true;
}

void TFormPrinc::SaveStudyAsked()
{
    SaveStudy(true);
}

bool TFormPrinc::SaveStudyAs()
{
    const TBusyScope busy(m_busy);
    TEstudi *study = CurrentStudy();
    // Loops until a save, a failure or a cancel; a name the study may not take, or a No to
    // overwriting, brings the dialog back.
    for (;;) {
        vexaldrin::FileDialogRequest request;
        request.title = Translate(QStringLiteral("Guardar como..."));
        request.filters = SaveFilters();
        const QString studyPath = study->FilePath();
        request.folder = studyPath.isEmpty() ? QString() : QFileInfo(studyPath).absolutePath();
        // The dialog starts in the study's folder with the study's base name, on the stream
        // filter.
        request.fileName = FileBaseName(studyPath);
        request.filterIndex = 1;
        // SaveFileName writes the chosen filter's index here, 1 to 3 in the order of SaveFilters.
        int filter = 1;
        QString fileName = vexaldrin::CurrentFileDialogService().SaveFileName(request, filter);
        if (fileName.isEmpty())
            return false;
        // A name without an extension gets ".kvt".
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QStringLiteral(".kvt");
        // A name the study may not take (its own backup copy, a file another program has open)
        // goes back to the dialog; the window's own file, however named, is no new name.
        TStudyFileNotices told;
        std::optional<TStudyFileClaim> claim = m_studyFile->ClaimForSaving(fileName, told);
        ShowStudyFileNotices(told);
        if (!claim)
            continue;
        const bool newName = !claim->owned;
        // Only a name this window does not own asks before overwriting: Cancel leaves, and No asks
        // for another name.
        if (newName && QFileInfo::exists(fileName)) {
            const int answer = AskYesNoCancel(OverwriteQuestion(fileName), SaveAsCaption());
            if (answer == vexaldrin::IdCancel)
                return false;
            if (answer != vexaldrin::IdYes)
                continue;
        }
        std::function<bool()> write;
        // The old formats lose information, so the user is warned and No ends the save.
        if (filter == 2 || filter == 3) {
            const QString question =
                filter == 2
                    ? Translate(QStringLiteral("Al guardar en formato Zelvan Sivtrel 3.0 perderá "
                                               "información"))
                    : Translate(QStringLiteral("Al guardar en formato Zelvan Sivtrel 1.0 perderá "
                                               "información de los saltos si, valores y tamaño de "
                                               "campo en grabación."));
            if (AskYesNo(question + QLatin1Char('\n') +
                             Translate(QStringLiteral("¿Desea continuar?")),
                         SaveAsCaption()) != vexaldrin::IdYes)
                return false;
            // The lambda captures fileName by reference; SaveClaimed calls it before this pass of
            // the loop ends.
            write = [study, &fileName, filter] {
                bool saved = false;
                try {
                    saved = study->SaveToOldFile(fileName, filter == 2);
                } catch (const std::exception &) {
                    saved = false;
                }
                // The writer has said why, in its one box.
                if (!saved)
                    return false;
                // The study now belongs to the file just written.
                study->SetFilePath(fileName);
                // The origin records which old format was written, so the next Guardar takes the
                // old-format branch of SaveStudy.
                study->Properties().FileOrigin =
                    filter == 2 ? TPropietats::OriginKvt15 : TPropietats::OriginKvt10;
                return true;
            };
        } else {
            write = [this, study, &fileName] {
                if (!SaveInStreamFormat(fileName)) {
                    // The user's own No to the table-library question is no failure.
                    if (!study->SaveDeclined())
                        ShowErrorBox(Translate(QStringLiteral("No se puede guardar el estudio")),
                                     SaveStudyCaption());
                    return false;
                }
                // A stream save marks the study as stream, so the next Guardar writes it in place.
                study->Properties().FileOrigin = TPropietats::OriginStream;
                return true;
            };
        }
        // A refusal over a change on disk, or a failure in the owner's save, ends the save here.
        if (!SaveClaimed(std::move(*claim), write))
            return false;
        if (newName)
            AddRecentFile(fileName);
        return true;
    }
}

void TFormPrinc::UpdateVariableStructure()
{
    vexaldrin::FileDialogRequest request;
    request.title = OpenStudyCaption();
    request.filters = {OpenFilter()};
    request.folder = QDir::currentPath();
    // The structure is refreshed only when the update reports success.
    if (!RunUpdateVariables(vexaldrin::CurrentFileDialogService().OpenFileName(request)))
        return;
    // Names, kinds and labels may all have changed.
    RefreshAll();
    UpdateSelectionStatus();
}

void TFormPrinc::RebuildRecentMenu()
{
    // Entries are read by position - 1, one for each placeholder action.
    const QStringList entries = TRecentFiles::Entries();
    for (int position = 1; position <= TRecentFiles::kCount; ++position) {
        QAction *item = m_recentActions.at(position - 1);
        const QString &value = entries.at(position - 1);
        item->setVisible(!value.isEmpty());
        if (value.isEmpty())
            continue;
        // A "&" of the path is shown as itself, not as a short-cut mark.
        QString shown = ShortRecentName(value);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Example: a path holding "R&D" is shown with "R&&D", after the "&2 " prefix that makes 2
        // its short-cut.
        item->setText(QStringLiteral("&%1 ").arg(position) + shown);
    }
}

// False does nothing. Otherwise the tree is rebuilt: Estructura (Descripción, Variables with its
// group nodes and then the ungrouped variables, Bases), then Datos, Propiedades, Informe and
// Ventanas at the top level. The Variables node keeps its expanded state across the rebuild.
void TFormPrinc::BuildStudyTree(bool rebuild)
{
    if (!rebuild)
        return;
    const bool variablesWereExpanded = m_variablesNode && m_variablesNode->isExpanded();
    m_studyTree->hide();
    TEstudi *study = CurrentStudy();
    const int groups = study->GroupCount();
    const int variables = StudyVariableCount();
    // A progress form runs while the tree is built; the guard ends it when the method returns.
    const TBarProGuard progress(Translate(QStringLiteral("Creando la estructura o árbol del estudio")),
                                groups + variables + 8);
    const QSignalBlocker quiet(m_studyTree);
    m_studyTree->clearSelection();
    m_studyTree->clear();
    // The node pointers are cleared along with the tree that held them.
    m_variablesNode = m_reportNode = m_windowsNode = nullptr;

    const auto variableNode = [&](QTreeWidgetItem *parent, int variable) {
        const std::shared_ptr<TVarCell> cell = StudyVariable(variable);
        // A variable without a cell or a variable counts as kind 0; the node's image follows its
        // kind.
        const int kind = cell && cell->Variable() ? cell->Variable()->GetKind() : 0;
        AddTreeNode(parent, study->GetVariableName(variable), 3, kind + 7, variable);
    };
    QTreeWidgetItem *structure = AddTreeNode(nullptr, Translate(QStringLiteral("Estructura")), 0, 0);
    TformBarPro::StepIt();
    AddTreeNode(structure, Translate(QStringLiteral("Descripción")), 1, 1);
    TformBarPro::StepIt();
    m_variablesNode = AddTreeNode(structure, Translate(QStringLiteral("Variables")), 2, 4);
    TformBarPro::StepIt();
    for (int group = 0; group < groups; ++group) {
        QTreeWidgetItem *groupNode =
            AddTreeNode(m_variablesNode, study->GetGroupName(group), 10, 24, group);
        TformBarPro::StepIt();
        // Each group node lists, in study order, the variables whose group is that group.
        // Variables with group -1 go straight under Variables, after all the groups.
        for (int variable = 0; variable < variables; ++variable) {
            if (study->GetVariableGroup(variable) == group)
                variableNode(groupNode, variable);
            TformBarPro::StepIt();
        }
    }
    for (int variable = 0; variable < variables; ++variable) {
        if (study->GetVariableGroup(variable) == -1)
            variableNode(m_variablesNode, variable);
        TformBarPro::StepIt();
    }
    AddTreeNode(structure, Translate(QStringLiteral("Bases")), 4, 2);
    TformBarPro::StepIt();
    AddTreeNode(nullptr, Translate(QStringLiteral("Datos")), 5, 3);
    TformBarPro::StepIt();
    AddTreeNode(nullptr, Translate(QStringLiteral("Propiedades")), 6, 1);
    TformBarPro::StepIt();
    m_reportNode = AddTreeNode(nullptr, Translate(QStringLiteral("Informe")), 7, 7);
    TformBarPro::StepIt();
    m_windowsNode = AddTreeNode(nullptr, Translate(QStringLiteral("Ventanas")), 8, 5);
    TformBarPro::StepIt();
    RebuildWindowsNode();

    // Everything is expanded first, then the Variables branch is closed again unless it was open
    // before the rebuild.
    m_studyTree->setCurrentItem(structure);
    m_studyTree->expandAll();
    if (!variablesWereExpanded)
        CollapseWithChildren(m_variablesNode);
}

void TFormPrinc::LoadLanguageDictionary()
{
    // Expressions are written with the keywords of the language the interface speaks.
    SetInterfaceLanguage(ReadLanguageCode());
}

void TFormPrinc::BuildLanguageMenu()
{
    // Rebuilt from the installed languages each time.
    m_languageMenu->clear();
    const QStringList codes = InstalledLanguageCodes();
    // Items are added only when there is a choice; otherwise the menu stays empty and
    // LanguageMenuShown explains why.
    if (codes.size() > 1) {
        const QString current = ReadLanguageCode();
        for (const QString &code : codes) {
            QAction *item = m_languageMenu->addAction(LanguageName(code));
            // Each language is named in its own tongue.
            KeepUntranslated(item);
            item->setStatusTip(code);
            item->setToolTip(code);
            item->setData(code);
            item->setCheckable(true);
            item->setChecked(code == current);
            connect(item, &QAction::triggered, this, [this, code] {
                LanguageItemClicked(code);
                // A click flips the item's own mark; the marks say which language is chosen.
                UpdateLanguageMarks();
            });
        }
    }
    // The menu's caption comes from the current dictionary when it has one; otherwise the menu
    // keeps its own.
    const QString caption = vexaldrin::CurrentDictionary().Find(QStringLiteral("&Idioma"));
    if (!caption.isEmpty())
        m_languageMenu->setTitle(caption);
}

void TFormPrinc::NewRecords()
{
    // New records start at StudyRecordCount(); the entry form's style comes from the recording
    // type and the variable count.
    RunEntryForm(this, ChooseEntryFormStyle(CurrentStudy()->Properties().TipusGrav, StudyVariableCount()),
                 StudyRecordCount(), true);
}

void TFormPrinc::ModifyRecords()
{
    // Modification starts at record 0.
    RunEntryForm(this, ChooseEntryFormStyle(CurrentStudy()->Properties().TipusGrav, StudyVariableCount()),
                 0, false);
}

void TFormPrinc::VerifyRecords()
{
    // After verification, the grid, the tree, the menus and the selection status follow the
    // changed data.
    RunVerification(this, VerificationFormsOnScreen(), [this] {
        if (m_dataGrid)
            m_dataGrid->RebuildGrid(false);
        BuildStudyTree(true);
        UpdateMenus();
        UpdateSelectionStatus();
    });
}

void TFormPrinc::ShowHelp()
{
    ::ShowHelp();
}

void TFormPrinc::ShowAboutBox()
{
    // Shown modeless, so the call returns at once.
    auto *box = new TformAcercaDe(this);
    box->show();
}

void TFormPrinc::AutosaveMinuteTick()
{
    // The count goes on while the window is busy, so the save comes at the first free tick.
    ++m_minuteCount;
    // Never while a study is being read or written or a long operation runs: the minutes go
    // on counting and the save comes at the first tick after.
    if (Busy())
        return;
    const TPropietats &properties = CurrentStudy()->Properties();
    // Example: with GuardarMin 5, ticks 1 to 4 do nothing and tick 5 saves; if tick 5 comes while
    // the window is busy, tick 6 saves.
    if (m_minuteCount < properties.GuardarMin)
        return;
    // The count starts again even when autosave is off or the study has no variables, so those
    // rounds pass without saving.
    m_minuteCount = 0;
    if (!properties.GuardarAuto || StudyVariableCount() == 0)
        return;
    // The timer stops while dialogs and writes run, so no tick arrives in between; it restarts
    // afterwards for a full minute.
    m_minuteTimer.stop();
    // An unnamed study, or one in an unwritable folder, opens Save As. A stream study is written
    // in place. An old-format study asks the format question at every autosave.
    if (m_windowFileName == kUntitled || StudyFolderReadOnly()) {
        SaveStudyAs();
    } else if (properties.FileOrigin == TPropietats::OriginStream) {
        const TBusyScope busy(m_busy);
        WriteStudyFile(m_windowFileName);
    } else if (AskYesNo(FormatQuestion(), SaveFileCaption()) == vexaldrin::IdYes) {
        const TBusyScope busy(m_busy);
        if (WriteStudyFile(WithExtension(CurrentStudy()->FilePath(), QStringLiteral(".kvt"))))
            AddRecentFile(CurrentStudy()->FilePath());
    }
    m_minuteTimer.start();
}
