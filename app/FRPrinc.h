#pragma once

// TFormPrinc ("formulario principal"), the main window: menus, the study tree, the data grid and
// variable table as child windows; also the start command line and the program's folder.

#include "model/support/Globals.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TformInfEst;
class TformRejilla;
class TRecentFiles;
class TStudyFileOwner;
struct TStudyFileClaim;
struct TStudyFileNotice;

// What the main window's caption says while no study file is open.
inline const QString kUntitled = QStringLiteral("(Sin título)");

// The program's folder with a trailing "/": $VEXALDRIN_INSTALL_DIR when set (tests, running from
// the build tree), else the folder of the program file.
QString ProgramFolder();

// What the command line asks for at start: "-CC-" (exactly so) as the first argument turns the
// column-code mode on and the file is then the second argument.
struct TStartCommand
{
    bool columnCodeSwitch = false;
    QString file; // "" when none was given
};
// `arguments` without the program's own name. A relative file name is taken from `startFolder`,
// the folder the program was started in (the program changes its current folder at start).
TStartCommand ParseStartCommand(const QStringList &arguments, const QString &startFolder);

// What each node of the study tree carries: its kind (0 "Estructura" .. 10 a group), its image
// and, for a variable or a group, its index.
constexpr int kTreeNodeKindRole = Qt::UserRole;
constexpr int kTreeNodeImageRole = Qt::UserRole + 1;
constexpr int kTreeNodeIndexRole = Qt::UserRole + 2;

// Whether "&Registrar", "&Modificar", "Verificar" and their images are enabled for a study with
// that many variables, locked or not.
bool RecordCommandsEnabled(bool locked, int variableCount);

// The main window: the MDI frame with the menus, the tool images on the left, the status bar at
// the bottom and the two permanent children, the data grid and the variable table.
//
// What the other windows may use of it (through FormPrinc()):
//   - UpdateSelectionStatus(): after the record selection or the record count changed;
//   - BuildStudyTree(true): after the study's structure changed (variables moved, added...);
//   - UpdateMenus(): after the study was refreshed;
//   - VariableTable(): the variable table, to refresh it.
class TFormPrinc final : public QMainWindow
{
    Q_OBJECT

public:
    // `arguments`: the command line without the program's own name, read by the start timer;
    // `startFolder`: the current folder when the program started.
    TFormPrinc(const QStringList &arguments, const QString &startFolder,
               QWidget *parent = nullptr);
    ~TFormPrinc() override;

    // ---- the window's state ----------------------------------------------------------------
    const QString &WindowFileName() const { return m_windowFileName; }
    void SetWindowFile(const QString &fileName);
    // "Zelvan Vexaldrin - " and the file's name. The frame's title adds the maximised child's
    // title to it, as MDI frames do.
    const QString &Caption() const { return m_caption; }
    // What the frame's title is to be: the caption, and " - [" + the active child's title + "]"
    // while that child is maximised.
    QString FrameTitle() const;
    std::uint8_t CachedRecordingType() const { return m_cachedRecordingType; }
    bool ColumnCodeSwitch() const { return m_columnCodeSwitch; }
    // The filter chosen in the open dialog by the last command-line open (0 when none).
    int OpenFilterIndex() const { return m_openFilterIndex; }

    // ---- called by the other windows ----------------------------------------------------------
    void UpdateMenus();
    void UpdateSelectionStatus();
    void BuildStudyTree(bool rebuild);
    // The weighting panel's colour after an open: grey when the study is not weighted.
    void UpdateWeightingColour();

    TformInfEst *VariableTable() const { return m_variableTable; }
    TformRejilla *DataGrid() const { return m_dataGrid; }

    // ---- study files -------------------------------------------------------------------------
    // Opens a study file; `kind` 0 takes it from the extension (FileKind). The file is read into
    // a study of its own that replaces the open one only when it was read whole: a failure
    // leaves the open study as it was. True also when the user cancelled at the backup-copy
    // question.
    bool OpenStudyFile(const QString &fileName, int kind);
    // Tests that only look at what the start asks to open set a handler that takes the open
    // instead of the routine.
    void SetOpenStudyHandler(std::function<void(const QString &, int)> handler)
    {
        m_openStudyHandler = std::move(handler);
    }
    // "&Guardar" (askFormat true). False when nothing was written: a save cancelled, declined
    // or failed.
    bool SaveStudy(bool askFormat);
    // "Guardar &como...": true when a file was written.
    bool SaveStudyAs();
    // Puts the file at the top of the recent files and makes it the window's file.
    void AddRecentFile(const QString &fileName);
    // Recent file 1..9; false when that entry is empty or a question was cancelled.
    bool OpenRecentFile(int position);
    // Brings every view up to date with the study after an open or a structure change.
    bool RefreshAll();
    // One minute of the autosave timer.
    void AutosaveMinuteTick();
    int MinuteCount() const { return m_minuteCount; }
    // An open or a save is running: the autosave waits.
    bool Busy() const;
    // The backup copy made after an open or a "Guardar como..." is written on a worker thread.
    // Waits until it is written, showing its failure; every save waits so first.
    void FinishBackupCopy();
    bool BackupCopyRunning() const;
    // The file whose lock the window holds while its study is open, so that no other program
    // opens or replaces it meanwhile ("" when it holds none).
    QString LockedStudyFile() const;

    // ---- parts of the window that tests look at -------------------------------------------------
    QMdiArea *MdiArea() const { return m_mdiArea; }
    QWidget *ToolPanel() const { return m_toolPanel; }
    QWidget *StatusPanel() const { return m_statusPanel; }
    QLabel *HintPanel() const { return m_hintPanel; }
    QLabel *WeightingPanel() const { return m_weightingPanel; }
    QLabel *CalculationGroupPanel() const { return m_calculationGroupPanel; }
    QLabel *SelectionPanel() const { return m_selectionPanel; }
    QTimer &StartTimer() { return m_startTimer; }
    QTimer &MinuteTimer() { return m_minuteTimer; }
    QTreeWidget *StudyTree() const { return m_studyTree; }
    QTreeWidgetItem *VariablesNode() const { return m_variablesNode; }
    QMenu *FileMenu() const { return m_fileMenu; }
    QMenu *LanguageMenu() const { return m_languageMenu; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateMenus();
    void CreateToolPanel();
    void CreateStatusPanel();
    void CreatePermanentWindows();
    QToolButton *AddToolImage(const QString &name, const QString &hint, int standardPixmap,
                              void (TFormPrinc::*command)());
    void SetCurrentFolder();
    void UpdateWindowTitle();
    void QueueTitleCheck();
    void StartTimerTick();
    void UpdatePanelHints();

    // Menu commands.
    void OpenStudyDialog();
    void ShowVariableTable();
    void ShowDataGrid();
    void ChooseRecordingTypeCommand();

    void SaveStudyAsked();
    void SaveStudyAsCommand();
    void UpdateVariableStructure();
    void RebuildRecentMenu();
    void LoadLanguageDictionary();
    void BuildLanguageMenu();
    void LanguageMenuShown();
    void LanguageItemClicked(const QString &code);
    // Exactly the chosen language is checked.
    void UpdateLanguageMarks();
    void NewRecords();
    void ModifyRecords();
    void VerifyRecords();
    void ShowHelp();
    void ShowAboutBox();

    // The questions before another study replaces a modified one or one from another format;
    // false when the user cancelled or the save failed. `recentFileText` takes the text of the
    // recent-file command.
    bool MayCloseStudy(bool recentFileText);
    // Saves in the stream format with the recording type the study was opened with.
    bool SaveInStreamFormat(const QString &fileName);
    // Saves in the stream format under `fileName` through the study file's owner (its checks,
    // and for a new name its lock and backup copy); a new name goes to the recent files.
    bool WriteStudyFile(const QString &fileName);
    // Writes the claimed file with `write` through the study file's owner, asking first when the
    // owned file changed on disk; false when nothing was written.
    bool SaveClaimed(TStudyFileClaim claim, const std::function<bool()> &write);
    // The open study's file lies in a folder that cannot be written: it is kept under another
    // name ("Guardar como...").
    bool StudyFolderReadOnly() const;
    // The failure of a backup copy that ended on its own; put off while an open, a save or a
    // long operation runs.
    void ReportBackupCopyFailure(const TStudyFileNotice &notice);
    // A setting that could not be written (the recent files, the last folder): the user is told,
    // once a run.
    void ReportSettingsNotKept();
    void SetStudyFonts();
    QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *parent, const QString &text, int kind,
                                 int image, int index = -1);
    void RebuildWindowsNode();

    int m_busy = 0;
    bool m_titleCheckQueued = false;
    // The F1 press whose help was shown, until its key is released.
    const QEvent *m_helpKeyPress = nullptr;
    // The window's study file as this program's own: its lock, its stamp and its backup copy.
    std::unique_ptr<TStudyFileOwner> m_studyFile;
    std::unique_ptr<TRecentFiles> m_recentFiles;
    bool m_toldSettingsNotKept = false;
    QString m_windowFileName;
    QString m_caption;
    std::uint8_t m_cachedRecordingType = 0;
    int m_minuteCount = 0;
    bool m_columnCodeSwitch = false;
    int m_openFilterIndex = 0;
    QStringList m_arguments;
    QString m_startFolder;
    std::function<void(const QString &, int)> m_openStudyHandler;

    QMdiArea *m_mdiArea = nullptr;
    QMdiSubWindow *m_variableTableWindow = nullptr;
    QMdiSubWindow *m_dataGridWindow = nullptr;
    TformInfEst *m_variableTable = nullptr;
    TformRejilla *m_dataGrid = nullptr;

    QWidget *m_toolPanel = nullptr;
    QWidget *m_statusPanel = nullptr;
    QLabel *m_hintPanel = nullptr;
    QLabel *m_weightingPanel = nullptr;
    QLabel *m_calculationGroupPanel = nullptr;
    QLabel *m_selectionPanel = nullptr;
    QTreeWidget *m_studyTree = nullptr;
    QTreeWidgetItem *m_variablesNode = nullptr;
    QTreeWidgetItem *m_reportNode = nullptr;
    QTreeWidgetItem *m_windowsNode = nullptr;

    QMenu *m_fileMenu = nullptr;
    QMenu *m_languageMenu = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_exitSeparator = nullptr;
    std::vector<QAction *> m_recentActions;
    QAction *m_recordAction = nullptr;
    QAction *m_modifyAction = nullptr;
    QAction *m_verifyAction = nullptr;
    QToolButton *m_saveImage = nullptr;
    QToolButton *m_recordImage = nullptr;
    QToolButton *m_modifyImage = nullptr;
    QToolButton *m_verifyImage = nullptr;

    QTimer m_startTimer;
    QTimer m_minuteTimer;
};

// The main window while it exists, else nullptr.
TFormPrinc *FormPrinc();
