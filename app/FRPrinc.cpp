#include "app/FRPrinc.h"

#include "app/CellText.h"
#include "app/EntryLauncher.h"
#include "app/FRInfEst.h"
#include "app/FRRejilla.h"
#include "app/FRTipusGrav.h"
#include "model/CurrentStudy.h"
#include "model/Estudi.h"
#include "model/Globals.h"
#include "model/Messages.h"
#include "model/Propietats.h"
#include "model/Registry.h"
#include "platform/MessageBoxes.h"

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
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

TFormPrinc *g_formPrinc = nullptr;

constexpr int kGreyBgr = 0x808080;
constexpr int kBlackBgr = 0x000000;
constexpr int kStartDelayMs = 10;
constexpr int kMinuteMs = 60000;
constexpr int kStatusPanelHeight = 25;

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
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

// The file name with its last extension replaced, as the backup copy is named.
QString WithExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString folder = fileName.left(fileName.size() - info.fileName().size());
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return folder + (dot < 0 ? name : name.left(dot)) + extension;
}

// A tool tip that shows a study's text as it is, markup included.
QString PlainToolTip(const QString &text)
{
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("VEXALDRIN_INSTALL_DIR");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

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
    return !locked && variableCount > 0;
}

TFormPrinc *FormPrinc()
{
    return g_formPrinc;
}

TFormPrinc::TFormPrinc(const QStringList &arguments, const QString &startFolder, QWidget *parent)
    : QMainWindow(parent), m_arguments(arguments), m_startFolder(startFolder)
{
    g_formPrinc = this;
    setObjectName(QStringLiteral("FormPrinc"));

    CreateMenus();
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    auto *workLayout = new QHBoxLayout;
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    m_toolPanel = new QWidget(central);
    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    workLayout->addWidget(m_toolPanel);
    workLayout->addWidget(m_mdiArea, 1);
    centralLayout->addLayout(workLayout, 1);
    m_statusPanel = new QWidget(central);
    centralLayout->addWidget(m_statusPanel);
    setCentralWidget(central);
    CreateToolPanel();
    CreateStatusPanel();

    // F1 anywhere in the program asks for help; the key still reaches its widget.
    qApp->installEventFilter(this);
    InstallDir = ProgramFolder();
    try {
        if (!ReadRegistryBool(kInternes, QStringLiteral("reg")))
            WriteFirstRunSettings();
    } catch (const std::exception &) {
        // Settings that cannot be written leave the defaults: the program starts all the same.
    }
    LoadLanguageDictionary();
    BuildLanguageMenu();
    SetWindowFile(kUntitled);
    CreateCurrentStudy();
    RebuildRecentMenu();
    UpdateSelectionStatus();
    SetCurrentFolder();
    m_minuteCount = 0;
    SetTextColour(m_weightingPanel, kGreyBgr);
    SetTextColour(m_calculationGroupPanel, kGreyBgr);
    BuildStudyTree(true);
    m_cachedRecordingType = CurrentStudy()->Properties().TipusGrav;

    m_minuteTimer.setInterval(kMinuteMs);
    connect(&m_minuteTimer, &QTimer::timeout, this, &TFormPrinc::AutosaveMinuteTick);
    m_minuteTimer.start();

    CreatePermanentWindows();

    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(kStartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &TFormPrinc::StartTimerTick);
    m_startTimer.start();
}

TFormPrinc::~TFormPrinc()
{
    qApp->removeEventFilter(this);
    if (g_formPrinc == this)
        g_formPrinc = nullptr;
}

void TFormPrinc::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuPrinc"));

    m_fileMenu = bar->addMenu(QStringLiteral("&Archivo"));
    connect(m_fileMenu, &QMenu::aboutToShow, this, &TFormPrinc::OpenFileMenu);
    m_openAction = m_fileMenu->addAction(QStringLiteral("&Abrir"), this,
                                         &TFormPrinc::OpenStudyDialog);
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // Enabled when the menu is first opened, so its short-cut does nothing before that.
    m_openAction->setEnabled(false);
    m_saveAction = m_fileMenu->addAction(QStringLiteral("&Guardar"), this,
                                         &TFormPrinc::SaveStudyAsked);
    m_saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_saveAsAction =
        m_fileMenu->addAction(QStringLiteral("Guardar &como..."), this, &TFormPrinc::SaveStudyAs);
    m_fileMenu->addAction(QStringLiteral("Actualizar variables"), this,
                          &TFormPrinc::UpdateVariableStructure);
    m_fileMenu->addSeparator();
    // The recent files "&1 ".."&9" come here.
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

    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    help->addAction(QStringLiteral("&Contenidos"), this, &TFormPrinc::ShowHelp);
    help->addAction(QStringLiteral("&Acerca de..."), this, &TFormPrinc::ShowAboutBox);
}

QToolButton *TFormPrinc::AddToolImage(const QString &name, const QString &hint,
                                      int standardPixmap, void (TFormPrinc::*command)())
{
    auto *image = new QToolButton(m_toolPanel);
    image->setObjectName(name);
    image->setIcon(style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
    image->setIconSize(QSize(24, 24));
    image->setAutoRaise(true);
    image->setToolTip(hint);
    image->setStatusTip(hint);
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
    layout->addWidget(m_calculationGroupPanel, 1);
    layout->addWidget(m_selectionPanel);
    m_statusPanel->installEventFilter(this);
    m_weightingPanel->installEventFilter(this);
    m_calculationGroupPanel->installEventFilter(this);
}

void TFormPrinc::CreatePermanentWindows()
{
    m_dataGrid = new TformRejilla;
    m_dataGridWindow = m_mdiArea->addSubWindow(
        m_dataGrid, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_dataGridWindow->setObjectName(QStringLiteral("formRejilla"));
    m_dataGrid->SetEntryFormOpener([](QWidget *owner, int recordingType, int record) {
        RunEntryForm(owner, DataGridEntryFormStyle(recordingType), record, true);
    });
    connect(m_dataGrid, &TformRejilla::SelectionStatusChanged, this,
            &TFormPrinc::UpdateSelectionStatus);
    connect(m_dataGrid, &TformRejilla::StudyStructureChanged, this,
            [this] { BuildStudyTree(true); });
    m_dataGridWindow->showMaximized();

    m_variableTable = new TformInfEst(*CurrentStudy());
    m_variableTableWindow = m_mdiArea->addSubWindow(
        m_variableTable, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_variableTableWindow->setObjectName(QStringLiteral("formInfEst"));
    m_variableTable->RefreshTable();
    m_variableTableWindow->showMaximized();
}

void TFormPrinc::SetWindowFile(const QString &fileName)
{
    m_windowFileName = fileName;
    m_caption = QStringLiteral("Zelvan Vexaldrin - ") + QFileInfo(fileName).fileName();
    setWindowTitle(m_caption);
}

void TFormPrinc::SetCurrentFolder()
{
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
        CalcCentreMode = true;
        m_dataGrid->SetColumnCodeSwitch(true);
    }
    // A file that does not exist is ignored without a word.
    if (command.file.isEmpty() || !QFileInfo(command.file).isFile())
        return;
    if (QFileInfo(command.file).suffix().toUpper() == QStringLiteral("KVT"))
        m_openFilterIndex = 1;
    OpenStudyFile(command.file, 0);
}

void TFormPrinc::UpdateMenus()
{
    m_saveAction->setEnabled(true);
    m_saveAsAction->setEnabled(true);
    m_saveImage->setEnabled(true);
    const bool enabled = RecordCommandsEnabled(StudyLocked(), StudyVariableCount());
    for (QAction *action : {m_recordAction, m_modifyAction, m_verifyAction})
        action->setEnabled(enabled);
    for (QToolButton *image : {m_recordImage, m_modifyImage, m_verifyImage})
        image->setEnabled(enabled);
}

void TFormPrinc::UpdateSelectionStatus()
{
    m_selectionPanel->setText(QStringLiteral("Sel %1/%2")
                                  .arg(StudySelectedRecordCount())
                                  .arg(StudyRecordCount()));
}

void TFormPrinc::UpdateWeightingColour()
{
    SetTextColour(m_weightingPanel, StudyWeightVariable() == -1 ? kGreyBgr : kBlackBgr);
}

void TFormPrinc::UpdatePanelHints()
{
    const int weight = StudyWeightVariable();
    const QString weighting =
        weight == -1 ? QStringLiteral("Estudio no ponderado")
                     : QStringLiteral("Estudio ponderado por la variable") +
                           CurrentStudy()->GetVariableName(weight);
    m_weightingPanel->setStatusTip(weighting);
    m_weightingPanel->setToolTip(PlainToolTip(weighting));
    if (!StudyCalculationGroupFlag1() && !StudyCalculationGroupFlag2()) {
        m_calculationGroupPanel->setStatusTip(QStringLiteral("No hay grupos de cálculo"));
        m_calculationGroupPanel->setToolTip(QStringLiteral("No hay grupos de cálculo"));
    }
}

void TFormPrinc::OpenStudyFile(const QString &fileName, int kind)
{
    if (m_openStudyHandler)
        m_openStudyHandler(fileName, kind);
}

bool TFormPrinc::event(QEvent *event)
{
    // The hint of whatever is under the mouse, menu items included, goes to the status bar.
    if (event->type() == QEvent::StatusTip) {
        m_hintPanel->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TFormPrinc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1 && watched->isWidgetType() &&
        (watched == QApplication::focusWidget() ||
         (!QApplication::focusWidget() && static_cast<QWidget *>(watched)->isWindow()))) {
        ShowHelp();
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
    try {
        if (StudyModified()) {
            const int answer = AskYesNoCancel(
                QStringLiteral("El estudio ha sido modificado\n¿ Desea guardarlo ?"),
                QStringLiteral("Cerrar estudio"));
            if (answer == vexaldrin::IdCancel) {
                event->ignore();
                return;
            }
            if (answer == vexaldrin::IdYes)
                SaveStudy(true);
        }
        WriteRegistryString(kInternes, QStringLiteral("UltimDir"), QDir::currentPath());
        if (m_windowFileName != kUntitled)
            QFile::remove(WithExtension(m_windowFileName, QStringLiteral(".cps")));
    } catch (const std::exception &error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()), QString());
    }
    event->accept();
}

void TFormPrinc::OpenFileMenu()
{
    m_openAction->setEnabled(!StudyLocked());
    UpdateMenus();
}

void TFormPrinc::ShowVariableTable()
{
    m_mdiArea->setActiveSubWindow(m_variableTableWindow);
    m_variableTableWindow->showMaximized();
}

void TFormPrinc::ShowDataGrid()
{
    if (!m_dataGridWindow)
        return;
    m_mdiArea->setActiveSubWindow(m_dataGridWindow);
    m_dataGridWindow->showMaximized();
}

void TFormPrinc::ChooseRecordingTypeCommand()
{
    ChooseRecordingType(this);
}

// ---- Commands of the open, save, tree, language and launcher routines still to come ----------

void TFormPrinc::OpenStudyDialog() {}

bool TFormPrinc::SaveStudy(bool /*askForName*/)
{
    return false;
}

void TFormPrinc::SaveStudyAsked()
{
    SaveStudy(false);
}

void TFormPrinc::SaveStudyAs() {}

void TFormPrinc::UpdateVariableStructure() {}

void TFormPrinc::RebuildRecentMenu() {}

void TFormPrinc::BuildStudyTree(bool /*rebuild*/) {}

void TFormPrinc::LoadLanguageDictionary() {}

void TFormPrinc::BuildLanguageMenu() {}

void TFormPrinc::NewRecords()
{
    RunEntryForm(this, ChooseEntryFormStyle(CurrentStudy()->Properties().TipusGrav, StudyVariableCount()),
                 StudyRecordCount(), true);
}

void TFormPrinc::ModifyRecords()
{
    RunEntryForm(this, ChooseEntryFormStyle(CurrentStudy()->Properties().TipusGrav, StudyVariableCount()),
                 0, false);
}

void TFormPrinc::VerifyRecords() {}

void TFormPrinc::ShowHelp() {}

void TFormPrinc::ShowAboutBox() {}

void TFormPrinc::AutosaveMinuteTick() {}
