#ifndef IMPORTEXPORTPAGE_H
#define IMPORTEXPORTPAGE_H

#include "ProgressStepper.h"
#include "UtilsHelper.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>

class ComboxMessage;
class QDialog;
class DiskActionWorker;
class DiskComboBox;
class FileTreeView;
class MessageDlg;
class QComboBox;
class QProgressBar;
class QPushButton;
class QTimer;

// The core of the settings panel's import and export pages: the mounted
// disks in a selector, the chosen disk's tree, the action dispatcher with its
// path rules, the progress bar and the page's messages. A page built on it
// (the import and export page, the built-in-PLC panels' page) creates and
// lays out the buttons and registers each with its action code.
//
// Disk work runs on the page's DiskActionWorker while the page waits in an
// event loop with its controls disabled: the GUI thread, which also draws
// the runtime's screens, never waits on a disk. The actions themselves are
// in ImportExportActions.cpp.
class ImportExportPage : public QWidget
{
    Q_OBJECT

public:
    // The action codes (what a button stands for).
    enum Action {
        PlcProgram = 0,
        HmiProject = 1,
        AlarmLogs = 3,
        SystemLogs = 4,
        DataLogs = 5,
        RecipeExport = 6,
        RecipeImport = 7,
        Logo = 8,
        OperationRecords = 9,
        Screenshots = 10,
        Bx300Download = 11,
        Bx300Upload = 12,
        G5mDownload = 13,
        G5mUpload = 14,
        BriskDownload = 15,
        BriskUpload = 16,
        // "Record": the code follows the operator's choice of the record kind.
        RecordChoice = -2,
        // "Upload": the code follows the page's controller selectors.
        UploadChoice = -3
    };
    using DiskSource = std::function<QList<UtilsHelper::RemovableDev>()>;

    // The update steps of the panel (the update server's unless replaced).
    struct UpdateSteps
    {
        std::function<int(const QString &archive)> updateProject;
        std::function<int(const QString &archive)> updateFirmware;
        std::function<bool(const QString &archive)> handOverProjectArchive;
        std::function<void()> prepareUploadArchive;
        std::function<void()> stopRuntime;
        std::function<bool()> runtimeRunning;
    };

    explicit ImportExportPage(QWidget *panel);
    ~ImportExportPage() override;

    // Where the page takes its disks from (the panel's last scan).
    void setDiskSource(DiskSource source) { m_diskSource = std::move(source); }
    void refreshDisks();
    // Whether a rescan roots the tree at the first disk at once (no prompt
    // to choose from first).
    void setPicksFirstDisk(bool picks) { m_picksFirstDisk = picks; }
    // The built-in-controller panels' forms of the actions: a project
    // archive installed without the firmware question, every log written by
    // the supervisor itself with plain result texts, system logs straight
    // into the chosen folder, recipes by the store's own export, a recipe
    // import that names no reason.
    void setBuiltInControllerForms(bool on) { m_builtInForms = on; }
    bool builtInControllerForms() const { return m_builtInForms; }
    void setTreeRoot(const QString &path);
    // Enabled only while a disk is listed; a running action keeps them off.
    void setControlsEnabled(bool enable);
    void setProgress(int value);
    // The runtime's alarm export: its progress while the page waits for it
    // (each word restarts the wait; later words are left alone), and how
    // long the page waits for the next word before it gives the controls
    // back with a message (tests shorten it).
    static constexpr int kRuntimeExportWaitMs = 20000;
    void runtimeExportProgress(int value);
    void setRuntimeExportWait(int ms);
    bool awaitsRuntimeExport() const;
    void stepProgress();
    // Only while the page is shown: the box run modally, its result; 0
    // while hidden. With `keepAlignment` false the text is left-aligned (and
    // stays so).
    int showMessage(const QString &text, int mode, bool keepAlignment = true);
    // "ERROR:" and the text of an update result, "[code]" (in the
    // built-in-controller panels' form when asked).
    static QString updateResultText(int code, bool builtInForm = false);

    // The file or folder chosen in the tree (the disk's root without a choice).
    QString selectedEntry() const;
    // Path rules: codes that take a chosen file as their source, and codes
    // that take a chosen folder.
    static bool takesSourceFile(int code);
    static bool takesFolder(int code);

    void setUpdateSteps(const UpdateSteps &steps) { m_update = steps; }
    const UpdateSteps &updateSteps() const { return m_update; }

    const QList<UtilsHelper::RemovableDev> &disks() const { return m_disks; }
    DiskComboBox *diskSelector() const { return m_diskSelector; }
    QComboBox *codecSelector() const { return m_codecSelector; }
    FileTreeView *fileTree() const { return m_fileTree; }
    QProgressBar *progressBar() const { return m_progressBar; }
    MessageDlg *messageBox() const { return m_messageBox; }
    ComboxMessage *choiceDialog() const { return m_choiceDialog; }
    DiskActionWorker *worker() const { return m_worker; }
    const ProgressStepper &progress() const { return m_progress; }
    ProgressStepper &progress() { return m_progress; }
    bool actionRunning() const { return m_actionRunning; }

signals:
    void closeMessageBox1();
    // An action ended (tests, the PLC page).
    void actionDone(int code);

public slots:
    void slot_actionBtnClicked();
    void slot_deviceChanged(int index);
    void slot_closeMessageBox();
    void slot_quickUpdated(const QString &path);

protected:
    void addActionButton(QPushButton *button, int code);
    // A button whose action this build does not have: disabled, saying so.
    void addUnavailableButton(QPushButton *button);
    // A control that follows setControlsEnabled.
    void addControl(QWidget *control) { m_controls.append(control); }
    virtual void runAction(int code, const QString &file, const QString &folder);
    // The code of "Upload" (UploadChoice); -1 where the page has no controller part.
    virtual int uploadCode() const { return -1; }
    // Runs `job` on the worker while the page waits, controls disabled.
    void runOnWorker(const std::function<void(DiskActionWorker &)> &job);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // A box of the page on the panel's screen, centred, run modally (or
    // shown without waiting).
    int runBox(QDialog *box);
    void showBox(QDialog *box);
    void centreBox(QDialog *box) const;
    void notice(const QString &text);
    // Whether a disk's tree is shown; when none is, the operator is told to
    // choose the disk (a tap with no disk chosen never does nothing in silence).
    bool diskChosen();
    bool ask(const QString &text);

    // ImportExportActions.cpp
    void updateFromDisk(const QString &file);
    void exportLogs(int code, const QString &folder);
    void exportRecipeData(const QString &folder);
    void exportRecipesByStore(const QString &folder, int recipeId, const QString &codec);
    void importRecipeData(const QString &file, const QString &folder);
    void importLogo(const QString &file);
    void exportScreenshots(const QString &folder);
    void exportSystemLogs(const QString &folder);
    // False when no runtime took the request (the page exports itself then).
    bool sendAlarmExport(const QString &folder);
    void runtimeExportUnanswered();
    void endProgress();
    void syncAll();
    void openProjectForChoice();
    // The recipe the operator picks (0: all), -1 on Cancel.
    int chooseRecipe();
    void installProjectArchive(const QString &file);
    // The result shown, controls back, the panel's window away on success.
    void finishUpdate(int result);

    DiskComboBox *m_diskSelector;
    // The boxes are windows of their own (no parent), deleted with the page.
    QComboBox *m_codecSelector;
    FileTreeView *m_fileTree;
    QProgressBar *m_progressBar;
    MessageDlg *m_messageBox;
    ComboxMessage *m_choiceDialog;

    // Puts a box of the page on the panel's screen (where there is one).
    static void placeOnPanel(QDialog *box);

private:
    void applyControls();
    int codeOf(QObject *sender);
    static UpdateSteps serverUpdateSteps();

    DiskSource m_diskSource;
    QList<UtilsHelper::RemovableDev> m_disks;
    QHash<QObject *, int> m_codes;
    QList<QWidget *> m_controls;
    QList<QPushButton *> m_unavailable;
    DiskActionWorker *m_worker;
    QTimer *m_runtimeExportWait;
    ProgressStepper m_progress;
    UpdateSteps m_update;
    bool m_controlsEnabled = false;
    bool m_actionRunning = false;
    bool m_picksFirstDisk = false;
    bool m_builtInForms = false;
};

#endif
