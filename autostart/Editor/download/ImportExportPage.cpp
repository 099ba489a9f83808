/*
 * Runs the import and export page: the operator picks a disk, marks an entry in its tree and
 * presses a button. slot_actionBtnClicked() turns the button into a code and the entry into a
 * source file or a folder, and runAction() passes these to the action methods. Disk jobs go
 * through runOnWorker(), which locks the controls and waits in a nested event loop, so the page
 * still paints. The action has to unlock them with setControlsEnabled(true). Whether controls are
 * on is worked out in applyControls() from the running action and the disk list.
 */
#include "ImportExportPage.h"

#include "ComboxMessage.h"
#include "DiskActionWorker.h"
#include "DiskComboBox.h"
#include "FileSystemModel.h"
#include "FileTreeView.h"
#include "FirmwareUpdate.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "MainPanel.h"
#include "MessageDlg.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "PendingProjects.h"
#include "ProjectUpdate.h"
#include "RuntimeSettings.h"
#include "UpdateServerState.h"
#include "UploadArchive.h"

#include <QtCore/QItemSelectionModel>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

ImportExportPage::ImportExportPage(QWidget *panel)
    : QWidget(panel),
      m_diskSelector(new DiskComboBox(this)),
      m_codecSelector(new QComboBox(this)),
      m_fileTree(new FileTreeView(this)),
      m_progressBar(new QProgressBar(this)),
      m_messageBox(new MessageDlg),
      m_choiceDialog(new ComboxMessage),
      m_worker(new DiskActionWorker(this)),
      m_runtimeExportWait(new QTimer(this)),
      m_update(serverUpdateSteps())
{
    m_runtimeExportWait->setSingleShot(true);
    m_runtimeExportWait->setInterval(kRuntimeExportWaitMs);
    connect(m_runtimeExportWait, &QTimer::timeout, this, &ImportExportPage::runtimeExportUnanswered);
    // These names stand only until the first refreshDisks(), which clears the list and fills in
    // the disks it finds.
    m_diskSelector->addItems({ QStringLiteral("USB"), QStringLiteral("SD Card") });
    m_diskSelector->setMinimumWidth(86);
    m_codecSelector->addItems({ QStringLiteral("GBK"), QStringLiteral("UTF-8") });
    m_codecSelector->setMinimumWidth(86);
    m_fileTree->setMinimumHeight(50);
    m_progressBar->setRange(0, 100);
    m_progressBar->hide();
    m_messageBox->hide();
    m_choiceDialog->hide();
    placeOnPanel(m_messageBox);
    placeOnPanel(m_choiceDialog);
    addControl(m_fileTree);
    addControl(m_codecSelector);

    // Connected after the first names are in, so that filling the list does not already run
    // slot_deviceChanged().
    connect(m_diskSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ImportExportPage::slot_deviceChanged);
    connect(m_worker, &DiskActionWorker::progress, this, &ImportExportPage::setProgress);
    // reject() rather than hide(), so that a box waiting in exec() returns as not accepted and the
    // action behind it stops as if the operator had cancelled.
    connect(this, &ImportExportPage::closeMessageBox1, this, [this] {
        for (MessageDlg *box : { static_cast<MessageDlg *>(m_messageBox), static_cast<MessageDlg *>(m_choiceDialog) }) {
            if (box->isVisible())
                box->reject();
        }
    });
    // The panel closes the page's boxes when it logs off.
    if (panel && panel->metaObject()->indexOfSignal("closeMessageBox()") >= 0)
        connect(panel, SIGNAL(closeMessageBox()), this, SLOT(slot_closeMessageBox()));
    // An empty path leaves the tree without a model, the state diskChosen() reads as no disk.
    setTreeRoot(QString());
}

ImportExportPage::~ImportExportPage()
{
    // Made without a parent, the two boxes are outside Qt's clean-up of child objects and have to
    // be deleted here.
    delete m_choiceDialog;
    delete m_messageBox;
}

// The steps are functions that look up the server or the loader when they are called, not when the
// page is made, so each call works with what exists at that moment.
ImportExportPage::UpdateSteps ImportExportPage::serverUpdateSteps()
{
    UpdateSteps steps;
    steps.updateProject = [](const QString &archive) {
        ProjectUpdate update;
        update.setHooks(PRO_HMIServer::updateHooks());
        return update.updateProject(archive);
    };
    steps.updateFirmware = [](const QString &archive) {
        // An existing server does the firmware update itself. Without one a local FirmwareUpdate
        // does it, given the same project hooks.
        if (PRO_HMIServer *server = PanelAutostartMetaDate::proHmiServer())
            return server->updateFirmware(archive);
        FirmwareUpdate update;
        FirmwareUpdate::Hooks hooks;
        hooks.project = PRO_HMIServer::updateHooks();
        update.setHooks(hooks);
        return update.updateFirmware(archive);
    };
    steps.handOverProjectArchive = [](const QString &archive) { return PendingProjects::handOverProjectArchive(archive); };
    steps.prepareUploadArchive = [] {
        UploadArchive(RuntimeSettings::getValue("/path/tmp").toString(), RuntimeSettings::getValue("/path/project").toString())
            .prepare(UpdateServerState::uploadSubstitution());
    };
    steps.stopRuntime = [] {
        if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
            loader->stop();
    };
    // Without a loader this says false, which sends an alarm export to the worker instead of the
    // runtime; stopRuntime then does nothing.
    steps.runtimeRunning = [] {
        HMILoader *loader = PanelAutostartMetaDate::hmiLoader();
        return loader && loader->isRunning();
    };
    return steps;
}

void ImportExportPage::placeOnPanel(QDialog *box)
{
    // A window of its own above the panel, without a parent (the page owns
    // it): inside the page's proxy a modal box takes no taps.
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        if (QGraphicsProxyWidget *proxy = screen->embed(box))
            proxy->setZValue(PanelScreen::kSupervisorLayer + 1);
    }
}

void ImportExportPage::centreBox(QDialog *box) const
{
    // The size has to follow the text just set before the position is worked out from it.
    box->adjustSize();
    QSize room = window()->size();
    QPoint origin = window()->pos();
    if (PanelScreen *screen = PanelAutostartMetaDate::panelScreen()) {
        // On the panel screen positions count from its own corner, so the window's position is
        // dropped. A 300 x 200 box on an 800 x 480 screen goes to 250, 140.
        room = screen->logicalSize();
        origin = QPoint();
    }
    box->move(origin + QPoint((room.width() - box->width()) / 2, (room.height() - box->height()) / 2));
}

// Returns at once, for wait texts that stand while the caller works on; the caller hides the box.
// runBox() is the one that waits for an answer.
void ImportExportPage::showBox(QDialog *box)
{
    centreBox(box);
    box->show();
    box->raise();
}

// exec() runs an event loop of its own, so timers and signals are still handled while the box is
// open, and the page's state may have changed when it returns.
int ImportExportPage::runBox(QDialog *box)
{
    // Not shown beforehand: exec() makes a box modal only as it shows it.
    centreBox(box);
    box->raise();
    return box->exec();
}

// The code is stored under the button object because that is what sender() gives the shared slot.
// Being a control as well, the button goes on and off with the page's state.
void ImportExportPage::addActionButton(QPushButton *button, int code)
{
    m_codes.insert(button, code);
    addControl(button);
    connect(button, &QPushButton::clicked, this, &ImportExportPage::slot_actionBtnClicked);
}

void ImportExportPage::addUnavailableButton(QPushButton *button)
{
    // Not a control: it stays disabled whatever the page's state.
    m_unavailable.append(button);
    button->setEnabled(false);
    button->setToolTip(MainPanel::unavailableText());
}

void ImportExportPage::refreshDisks()
{
    QList<UtilsHelper::RemovableDev> disks;
    // A disk source that has been set replaces the system's own list of removable devices.
    if (m_diskSource)
        disks = m_diskSource();
    else
        UtilsHelper::getRemovableDevPath(disks, true);
    m_disks = disks;
    {
        // The tree keeps its root until another disk is chosen.
        const QSignalBlocker quiet(m_diskSelector);
        m_diskSelector->clear();
        // Without a disk the list stays empty, and its empty text is what makes applyControls()
        // keep the controls off.
        if (!m_disks.isEmpty()) {
            m_diskSelector->addItem(tr("please select device"));
            for (const auto &disk : qAsConst(m_disks))
                m_diskSelector->addItem(disk.name);
        }
    }
    // Entry 0 is the prompt, so 1 is the first disk. The signal blocker's scope has ended, so this
    // change does reach slot_deviceChanged() and fills the tree.
    if (m_picksFirstDisk && m_diskSelector->count() > 1)
        m_diskSelector->setCurrentIndex(1);
    applyControls();
}

// Puts a new model on the tree for each disk, or none for an empty path. A view does not own its
// model, so the old one is taken off the view first and then deleted here.
void ImportExportPage::setTreeRoot(const QString &path)
{
    QAbstractItemModel *old = m_fileTree->model();
    m_fileTree->setModel(nullptr);
    delete old;
    if (path.isEmpty())
        return;
    auto *model = new FileSystemModel(this);
    // Exports are stamped with the panel's wall clock: listed as written.
    model->setWallClockTimes(true);
    model->setRootPath(path);
    m_fileTree->setModel(model);
    // Shares of the tree's present width: 800 gives 320, 120 and 120, leaving 200 for what
    // follows. Multiplying before dividing keeps the integer shares from becoming zero.
    const int width = m_fileTree->width();
    m_fileTree->setColumnWidth(0, width * 40 / 100);
    m_fileTree->setColumnWidth(1, width * 15 / 100);
    m_fileTree->setColumnWidth(2, width * 15 / 100);
    // setRootPath() only makes the model read and watch the folder; without the root index the
    // tree would show the file system from its top.
    m_fileTree->setRootIndex(model->index(path));
}

// Looks the disk up by name rather than by index, as the prompt shifts the entries by one. The
// prompt itself is no disk's entry, so choosing it leaves the path empty and clears the tree.
void ImportExportPage::slot_deviceChanged(int index)
{
    Q_UNUSED(index)
    QString path;
    for (const auto &disk : qAsConst(m_disks)) {
        if (disk.name == m_diskSelector->currentText())
            path = disk.mountPath;
    }
    setTreeRoot(path);
}

void ImportExportPage::setControlsEnabled(bool enable)
{
    // Unlocking ends an alarm export too: with the wait stopped, a late progress report is ignored
    // and no timeout message follows.
    if (enable)
        m_runtimeExportWait->stop();
    m_actionRunning = !enable;
    applyControls();
}

// The prompt counts as text, so the controls are on before a disk is picked and diskChosen() has
// to catch that case. The unavailable buttons are handled after the controls, so a button in both
// lists ends up off.
void ImportExportPage::applyControls()
{
    const bool enabled = !m_actionRunning && !m_diskSelector->currentText().isEmpty();
    for (QWidget *control : qAsConst(m_controls))
        control->setEnabled(enabled);
    for (QPushButton *button : qAsConst(m_unavailable))
        button->setEnabled(false);
    if (enabled)
        m_progressBar->hide();
}

void ImportExportPage::setProgress(int value)
{
    m_progressBar->show();
    m_progressBar->setValue(value);
}

// Restarting the wait makes it a limit on silence, not on the whole export: with 10 s, reports at
// 8 s and 16 s keep it alive until 26 s. Reports outside a wait are dropped, so they cannot bring
// the bar back.
void ImportExportPage::runtimeExportProgress(int value)
{
    if (!m_runtimeExportWait->isActive())
        return;
    m_runtimeExportWait->start();
    setProgress(value);
}

// On a running timer setInterval() begins the new interval at once, so calling this during an
// export restarts the wait.
void ImportExportPage::setRuntimeExportWait(int ms)
{
    m_runtimeExportWait->setInterval(ms);
}

bool ImportExportPage::awaitsRuntimeExport() const
{
    return m_runtimeExportWait->isActive();
}

// A negative result from step() means that there is nothing new to show, and the bar keeps its
// value.
void ImportExportPage::stepProgress()
{
    const int percent = m_progress.step();
    if (percent >= 0)
        setProgress(percent);
}

// On a hidden page no box is opened and the 0 returned equals QDialog::Rejected, so a caller
// cannot tell it from a refusal.
int ImportExportPage::showMessage(const QString &text, int mode, bool keepAlignment)
{
    if (!isVisible())
        return 0;
    m_messageBox->setMessage(text, mode);
    if (!keepAlignment)
        m_messageBox->setTextCentered(false);
    return runBox(m_messageBox);
}

QString ImportExportPage::updateResultText(int code, bool builtInForm)
{
    // The built-in-controller panels name neither the versions nor the flash.
    if (builtInForm && (code == 205 || code == 401)) {
        const QString plain = code == 205 ? tr("version error") : tr("error code");
        return QStringLiteral("ERROR:") + plain + QStringLiteral("[%1]").arg(quint16(code));
    }
    QString text;
    switch (code) {
    case 203:
        text = tr("can not open file");
        break;
    case 204:
        text = tr("file broken");
        break;
    case 205: {
        // The text is filled only when exactly two versions come back; otherwise it stays empty
        // and the message is just "ERROR:[205]".
        const QStringList versions = HMIMetaInfo::getProjectAndFrimwareVersion();
        if (versions.size() == 2) {
            text = QStringLiteral("\r\n") + tr("project version: %1").arg(versions.at(0)) + QStringLiteral("\r\n")
                + tr("frimware version: %1").arg(versions.at(1)) + QStringLiteral("\r\n")
                + tr("project version and frimware version not same!");
        }
        break;
    }
    case 206:
        text = tr("HMI type error");
        break;
    case 207:
        text = tr("start PanelRuntime error");
        break;
    case 400:
        text = tr("Decompression failed!");
        break;
    case 401:
        text = tr("no more flash space in HMI.");
        break;
    default:
        text = tr("error code");
        break;
    }
    // Before translation, 203 reads "ERROR:can not open file[203]". The cast to 16 bits prints a
    // negative code as a positive number: -1 takes the default text and ends in [65535].
    return QStringLiteral("ERROR:") + text + QStringLiteral("[%1]").arg(quint16(code));
}

// With no entry marked, the disk's root path is the answer, so an export then goes to its top
// folder. Without a model the result is empty.
QString ImportExportPage::selectedEntry() const
{
    auto *model = qobject_cast<QFileSystemModel *>(m_fileTree->model());
    if (!model)
        return QString();
    // Only an entry the operator sees chosen: a tree reached by the keyboard's
    // focus (a control disabled under it) makes its first row current without
    // marking it, and an action would go into that folder unseen.
    const QModelIndex current = m_fileTree->currentIndex();
    const QItemSelectionModel *selection = m_fileTree->selectionModel();
    const bool chosen = current.isValid() && selection && selection->isSelected(current);
    return chosen ? model->filePath(current) : model->rootPath();
}

// Tells slot_actionBtnClicked() how to read a marked file: for these codes it is the source, for
// the others only its folder counts, as the destination.
bool ImportExportPage::takesSourceFile(int code)
{
    switch (code) {
    case PlcProgram:
    case HmiProject:
    case 2:
    case RecipeImport:
    case Logo:
    case Bx300Download:
    case G5mDownload:
    case BriskDownload:
        return true;
    default:
        return false;
    }
}

bool ImportExportPage::takesFolder(int code)
{
    // The range test depends on the numeric order of the action codes: one placed between
    // AlarmLogs and RecipeImport accepts folders without being named here. RecipeImport takes a
    // file as well as a folder.
    return (code >= AlarmLogs && code <= RecipeImport) || code == OperationRecords || code == Screenshots
        || code == Bx300Upload || code == G5mUpload || code == BriskUpload;
}

// Two buttons stand for a choice instead of one action, and their codes are resolved here before
// anything runs. An unknown sender, a cancelled dialog or an unexpected id gives -1, at which the
// slot stops.
int ImportExportPage::codeOf(QObject *sender)
{
    const int code = m_codes.value(sender, -1);
    if (code == UploadChoice)
        return uploadCode();
    if (code != RecordChoice)
        return code;
    m_choiceDialog->loadDataToCombox(ComboxMessage::Logs);
    m_choiceDialog->setMessage(tr("select record: "), MessageDlg::Question);
    if (runBox(m_choiceDialog) != QDialog::Accepted)
        return -1;
    switch (m_choiceDialog->selectedId()) {
    case 0:
        return DataLogs;
    case 1:
        return AlarmLogs;
    case 2:
        return OperationRecords;
    default:
        return -1;
    }
}

void ImportExportPage::slot_actionBtnClicked()
{
    m_progress.reset();
    if (!diskChosen())
        return;
    // The entry is read before codeOf(), which may open a dialog, so the action uses what was
    // marked at the time of the click.
    const QString entry = selectedEntry();
    const int code = codeOf(sender());
    if (code < 0)
        return;
    QString file;
    QString folder;
    const QFileInfo info(entry);
    // Exporting with /mnt/usb/logs/a.csv marked gives the folder /mnt/usb/logs/, while a marked
    // folder is passed on without an added slash. An entry that is neither file nor folder leaves
    // both strings empty.
    if (info.isFile()) {
        if (takesSourceFile(code))
            file = entry;
        else
            folder = info.absolutePath() + QLatin1Char('/');
    } else if (info.isDir()) {
        if (!takesFolder(code)) {
            m_messageBox->setMessage(tr("Invalid path!"), MessageDlg::Notice);
            runBox(m_messageBox);
            return;
        }
        folder = entry;
    }
    runAction(code, file, folder);
    // Says that runAction() has returned, not that it succeeded: the signal also follows a
    // declined question or an alarm export the runtime is still writing.
    emit actionDone(code);
}

// The slot fills at most one of `file` and `folder`; only the recipe import is given both, as it
// accepts either.
void ImportExportPage::runAction(int code, const QString &file, const QString &folder)
{
    switch (code) {
    case HmiProject:
        updateFromDisk(file);
        break;
    case AlarmLogs:
    case DataLogs:
    case OperationRecords:
        exportLogs(code, folder);
        break;
    case SystemLogs:
        exportSystemLogs(folder);
        break;
    case RecipeExport:
        exportRecipeData(folder);
        break;
    case RecipeImport:
        importRecipeData(file, folder);
        break;
    case Logo:
        importLogo(file);
        break;
    case Screenshots:
        exportScreenshots(folder);
        break;
    default:
        // The controller transfers come with the PLC part of the page.
        break;
    }
}

// Runs the job on the worker and returns when it has finished. The controls are left off on
// purpose, so that an action can run several jobs in a row; the caller turns them on again.
void ImportExportPage::runOnWorker(const std::function<void(DiskActionWorker &)> &job)
{
    setControlsEnabled(false);
    QEventLoop loop;
    // Connected before the job is posted, so that the end of a very short job is not missed and
    // the loop does not wait for ever.
    const QMetaObject::Connection done = connect(m_worker, &DiskActionWorker::finished, &loop, &QEventLoop::quit);
    DiskActionWorker *worker = m_worker;
    // `job` is captured by reference, which holds only because the loop below keeps this call from
    // returning while the job runs.
    m_worker->post([worker, &job] { job(*worker); });
    loop.exec();
    disconnect(done);
}

void ImportExportPage::slot_closeMessageBox()
{
    emit closeMessageBox1();
}

void ImportExportPage::showEvent(QShowEvent *event)
{
    // The disks are read anew each time the page is shown, so one plugged in or removed while it
    // was hidden is taken into account.
    refreshDisks();
    QWidget::showEvent(event);
}

void ImportExportPage::hideEvent(QHideEvent *event)
{
    // The boxes are not children of the page and would stay on the screen without it. Hiding one
    // that waits in exec() also ends that wait as not accepted.
    for (QWidget *box : { static_cast<QWidget *>(m_messageBox), static_cast<QWidget *>(m_choiceDialog) }) {
        if (box->isVisible())
            box->hide();
    }
    QWidget::hideEvent(event);
}
