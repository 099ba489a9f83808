// The import and export page's actions: what each action code does on the
// GUI side (questions, messages, progress); the disk work itself runs on the
// page's worker.
#include "ImportExportPage.h"

#include "ComboxMessage.h"
#include "DiskActionWorker.h"
#include "DiskFileActions.h"
#include "FileSync.h"
#include "FileTreeView.h"
#include "HMIMetaInfo.h"
#include "LogRecordExport.h"
#include "MainWidget.h"
#include "MessageDlg.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtSql/QSqlDatabase>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>


// Returns only when the box is closed, because runBox() ends in exec(); what a caller writes after
// a notice runs once the operator has dismissed it.
void ImportExportPage::notice(const QString &text)
{
    m_messageBox->setMessage(text, MessageDlg::Notice);
    runBox(m_messageBox);
}

// setTreeRoot() gives the tree a model only for a non-empty path, so a missing model means that no
// disk has been picked. The prompt entry of the disk list counts as no disk too.
bool ImportExportPage::diskChosen()
{
    if (m_fileTree->model())
        return true;
    notice(tr("No disk is chosen.\nChoose the disk in the list of devices first."));
    return false;
}

// Only accepting the box is a yes. A box rejected by closeMessageBox1 or hidden with the page
// comes back as a no, so the action asking does not go ahead.
bool ImportExportPage::ask(const QString &text)
{
    m_messageBox->setMessage(text, MessageDlg::Question);
    return runBox(m_messageBox) == QDialog::Accepted;
}

// The order matters: setProgress() shows the bar, and enabling the controls hides it again through
// applyControls(). The other way round the bar would stay on the page at 100.
void ImportExportPage::endProgress()
{
    setProgress(100);
    setControlsEnabled(true);
}

void ImportExportPage::syncAll()
{
    // The whole disk's flush beside the GUI thread.
    FileSync::syncAllInBackground();
}

// The file name decides the route: exactly firmware.zip is a firmware update, a name without the
// .zip ending is refused, and any other archive is a project, installed alone or along with the
// firmware.zip beside it. The comparisons are case-sensitive, so PROJECT.ZIP gets the file name
// message. Zero is success throughout.
void ImportExportPage::updateFromDisk(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    setControlsEnabled(false);
    // The update steps are called directly on this thread; handling pending events first lets the
    // disabled controls be painted before the thread is busy.
    QCoreApplication::processEvents();
    int result = 0;
    if (name == QLatin1String("firmware.zip")) {
        result = m_update.updateFirmware(file);
    } else if (!name.endsWith(QLatin1String(".zip"))) {
        notice(tr("File name error ! File name must be zip compress file!"));
        setControlsEnabled(true);
        return;
    } else if (m_builtInForms) {
        // installProjectArchive() calls finishUpdate() itself, so the return keeps the result from
        // being handled a second time.
        installProjectArchive(file);
        return;
    } else if (ask(tr("Do you update firmware at the same time ? "))) {
        // The runtime is stopped and the project archive handed over before the firmware update
        // starts. The firmware archive is looked for in the project's own folder: /mnt/a/demo.zip
        // leads to /mnt/a/firmware.zip.
        m_update.stopRuntime();
        m_update.handOverProjectArchive(file);
        result = m_update.updateFirmware(QFileInfo(file).absolutePath() + QStringLiteral("/firmware.zip"));
        if (result != 0) {
            // After a failed firmware update project.zip is deleted from the logs path, so that it
            // does not stay there without the firmware it was meant to go with. The branch reports
            // the failure and returns, which leaves the main widget showing.
            const QString parked = UtilsHelper::boardPath(RuntimeSettings::getValue("/path/logs").toString())
                + QStringLiteral("/project.zip");
            QFile::remove(QDir::cleanPath(parked));
            showMessage(updateResultText(result, m_builtInForms), MessageDlg::Notice, false);
            setControlsEnabled(true);
            return;
        }
    } else {
        m_update.stopRuntime();
        // showBox() does not wait for the operator, so this buttonless text stays up while
        // updateProject() works; processEvents() below gets it drawn before the thread is busy.
        m_messageBox->setMessage(tr("Updating project..."), MessageDlg::NoButtons);
        showBox(m_messageBox);
        setControlsEnabled(true);
        QCoreApplication::processEvents();
        // The clock is left as the update left it: setting it back would
        // undo a time set meanwhile.
        result = m_update.updateProject(file);
        if (result != 0) {
            m_messageBox->setMessage(tr("Project update fails,is reduction before the project..."), MessageDlg::NoButtons);
            QCoreApplication::processEvents();
        }
        m_messageBox->hide();
    }
    finishUpdate(result);
}

// Common end of the update routes. A failure is put in words first, and as that message blocks,
// the controls come back after it is closed. Success shows no message but hides the main widget.
void ImportExportPage::finishUpdate(int result)
{
    if (result != 0)
        showMessage(updateResultText(result, m_builtInForms), MessageDlg::Notice, false);
    setControlsEnabled(true);
    if (result == 0) {
        if (QWidget *widget = PanelAutostartMetaDate::mainWidget())
            widget->hide();
    }
}

// Called by updateFromDisk() with the controls already off; finishUpdate() turns them on again.
// After a failed update prepareUploadArchive() runs while the wait box is still up, as it does in
// slot_quickUpdated().
void ImportExportPage::installProjectArchive(const QString &file)
{
    // The controls stay off while the runtime is away.
    m_update.stopRuntime();
    m_messageBox->setMessage(tr("Updating project..."), MessageDlg::NoButtons);
    showBox(m_messageBox);
    QCoreApplication::processEvents();
    const int result = m_update.updateProject(file);
    if (result != 0) {
        m_messageBox->setMessage(tr("Project update fails,is reduction before the project..."), MessageDlg::NoButtons);
        QCoreApplication::processEvents();
        m_update.prepareUploadArchive();
    }
    m_messageBox->hide();
    finishUpdate(result);
}

// Updates from a given path, without the tree, a question or locking the controls. Any name
// containing firmware.zip, such as new_firmware.zip, is taken as firmware, whereas
// updateFromDisk() wants the exact name. Only a firmware failure is passed to updateResultText().
void ImportExportPage::slot_quickUpdated(const QString &path)
{
    if (path.isEmpty())
        return;
    // For a path without a slash lastIndexOf() gives -1, and mid(0) then keeps the whole string as
    // the name.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int result = 0;
    if (name.contains(QLatin1String("firmware.zip"))) {
        result = m_update.updateFirmware(path);
    } else {
        m_messageBox->setMessage(tr("Updating project..."), MessageDlg::NoButtons);
        showBox(m_messageBox);
        QCoreApplication::processEvents();
        result = m_update.updateProject(path);
        if (result != 0) {
            m_messageBox->setMessage(tr("Project update fails,is reduction before the project..."), MessageDlg::NoButtons);
            QCoreApplication::processEvents();
            m_update.prepareUploadArchive();
        }
        m_messageBox->hide();
        return;
    }
    if (result != 0)
        showMessage(updateResultText(result), MessageDlg::Notice, false);
}

// Alarm logs have two routes: a running runtime is asked to write them, and if the request cannot
// be sent they are written on the worker here, like the other kinds. Built-in-controller panels
// use the worker for all kinds.
void ImportExportPage::exportLogs(int code, const QString &folder)
{
    if (!ask(tr("Do you want to export file ? ")))
        return;
    const QString codec = m_codecSelector->currentText();
    // sendAlarmExport() stands last because it already starts the export; the tests before it must
    // hold first. When it returns true the controls are still off, and the runtime's messages or
    // the wait timer end the action.
    if (code == AlarmLogs && !m_builtInForms && m_update.runtimeRunning() && sendAlarmExport(folder))
        return;
    setProgress(0);
    bool succeeded = false;
    // The job can capture the locals by reference because runOnWorker() returns only after the
    // worker has reported the end.
    runOnWorker([&](DiskActionWorker &worker) {
        LogRecordExport logs(worker, codec);
        logs.setShortClassNote(m_builtInForms);
        if (code == DataLogs)
            logs.exportDataLogs(folder);
        else if (code == AlarmLogs)
            logs.exportAlarmLogs(folder);
        else
            logs.exportOperationRecords(folder);
        succeeded = logs.exportSucceeded();
    });
    // The controls are freed and the flush is started before the notice, which would otherwise
    // hold both back until the operator closes it.
    endProgress();
    syncAll();
    QString text;
    if (m_builtInForms) {
        text = succeeded ? tr("Export successful!") : tr("Export failed!");
    } else if (code == DataLogs) {
        text = succeeded ? tr("DataLog Export successful!")
                         : tr("Export failed:DataLog cannot write to the underlying device, Please check if the USB "
                              "device is normal!");
    } else if (code == AlarmLogs) {
        text = succeeded ? tr("AlarmLog Export successful!")
                         : tr("Export failed:AlarmLog cannot write to the underlying device, Please check if the USB "
                              "device is normal!");
    } else {
        text = succeeded ? tr("Export successful!") : tr("Export failed!");
    }
    notice(text);
}

bool ImportExportPage::sendAlarmExport(const QString &folder)
{
    // The runtime writes its own alarm logs; its messages move the bar and
    // end the action (the main widget hands them to the panel). A runtime
    // that never answers (stalled, or a folder it refuses in silence) must
    // not keep the page locked: after a bound without a word the controls
    // come back with a message.
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The receiver has to read the folder first and the codec name second, with the same stream
    // version, as QDataStream does not mark fields by name.
    out << folder << m_codecSelector->currentText();
    // Nothing on the page has changed yet when the message cannot be sent, so exportLogs() can
    // carry on with its own export after the false.
    if (!TcpServer::instance()->sendMessage(QStringLiteral("exportAlarmRecord"), payload)) {
        PanelAutostartMetaDate::log(1, "alarm export: no runtime on the channel, the panel exports itself");
        return false;
    }
    setProgress(0);
    setControlsEnabled(false);
    // runtimeExportProgress() restarts this wait with each report, and setControlsEnabled(true)
    // stops it.
    m_runtimeExportWait->start();
    return true;
}

// Runs when the single-shot wait expires. The log entry and the freed controls do not depend on
// the page being visible; only the message does. The wait is shown in whole seconds, so 20000 ms
// reads as 20.
void ImportExportPage::runtimeExportUnanswered()
{
    PanelAutostartMetaDate::log(0, "alarm export: PanelRuntime gave no word for %d ms", m_runtimeExportWait->interval());
    setControlsEnabled(true);
    if (!isVisible())
        return;
    m_messageBox->setMessage(tr("PanelRuntime did not answer\nthe alarm export within %1 s.\nThe files on the disk may be "
                                "incomplete.\nPlease try again.")
                                 .arg(m_runtimeExportWait->interval() / 1000.0, 0, 'f', 0),
                             MessageDlg::Notice);
    showBox(m_messageBox);
}

void ImportExportPage::openProjectForChoice()
{
    // The recipe list of the choice comes from the default connection of
    // this (the GUI) thread.
    const QString file = QDir(HMIMetaInfo::projectPath()).filePath(QStringLiteral("runtime.db"));
    // The false keeps database() from opening the connection by itself, so that its file can be
    // checked and changed first.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // A new database name takes effect only when the connection is opened again, hence close, set,
    // open. A connection already open on this project's file is left alone.
    if (db.databaseName() != file || !db.isOpen()) {
        db.close();
        db.setDatabaseName(file);
        db.open();
    }
}

// Gives -1 when the dialog is not accepted, which makes exportRecipeData() stop. Zero is a valid
// id there and must not be treated as a cancelled choice.
int ImportExportPage::chooseRecipe()
{
    openProjectForChoice();
    m_choiceDialog->loadDataToCombox(ComboxMessage::Recipes);
    m_choiceDialog->setMessage(tr("select recipe: "), MessageDlg::Question);
    if (runBox(m_choiceDialog) != QDialog::Accepted)
        return -1;
    return m_choiceDialog->selectedId();
}

void ImportExportPage::exportRecipeData(const QString &folder)
{
    const int recipeId = chooseRecipe();
    if (recipeId < 0)
        return;
    const QString codec = m_codecSelector->currentText();
    if (m_builtInForms) {
        exportRecipesByStore(folder, recipeId, codec);
        return;
    }
    int result = 0;
    QStringList counts;
    runOnWorker([&](DiskActionWorker &worker) {
        // The store is opened inside the job because a Qt SQL connection may be used only in the
        // thread that created it; the default connection filled the dialog on the GUI thread. The
        // 7 only has to differ from zero here, as the message tells success from failure and no
        // more.
        if (!DiskFileActions::openRecipeStore()) {
            result = 7;
            return;
        }
        // The total has to be known before the export starts stepping, since a percentage is
        // worked out against it.
        worker.stepper().setTotal(DiskFileActions::recipeElementCount(recipeId));
        result = DiskFileActions::exportRecipes(folder, recipeId, codec, QString(), true, &worker, &counts);
    });
    setControlsEnabled(true);
    syncAll();
    QString text = tr("Export failed!");
    if (result == 0) {
        // The figures are shown only for id 0 and only when both came back: counts of 12 and 1
        // read "Export Data 12 Successful,1 Failed!". Other successes get the plain text.
        text = recipeId == 0 && counts.size() == 2
            ? tr("Export Data %1 Successful,%2 Failed!").arg(counts.at(0), counts.at(1))
            : tr("Export successful!");
    }
    notice(text);
}

void ImportExportPage::exportRecipesByStore(const QString &folder, int recipeId, const QString &codec)
{
    // One file a recipe, no counts: the wait text instead of a bar.
    setControlsEnabled(false);
    m_messageBox->setMessage(tr("Exporting now, please wait for a moment"), MessageDlg::NoButtons);
    showBox(m_messageBox);
    int result = 0;
    runOnWorker([&](DiskActionWorker &) {
        // The null arguments stand for the worker and the counts list, so this export gets neither
        // to report to. A store that does not open skips the export and gives a non-zero result.
        result = DiskFileActions::openRecipeStore()
            ? DiskFileActions::exportRecipes(folder, recipeId, codec, QString(), false, nullptr, nullptr)
            : 7;
    });
    setControlsEnabled(true);
    syncAll();
    m_messageBox->hide();
    notice(result == 0 ? tr("Export successful!") : tr("Export failed!"));
}

// A chosen file is imported alone; otherwise the .csv files lying directly in the folder are
// taken, without subfolders or symbolic links. With nothing to import the method returns before
// any box is shown or control disabled.
void ImportExportPage::importRecipeData(const QString &file, const QString &folder)
{
    QStringList files;
    if (!file.isEmpty()) {
        if (!file.endsWith(QLatin1String(".csv"))) {
            if (!m_builtInForms)
                notice(tr("Import failed!invalid file format"));
            return;
        }
        files << file;
    } else if (!folder.isEmpty()) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({ QStringLiteral("*.csv") }, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot))
            files << dir.filePath(name);
    }
    if (files.isEmpty())
        return;
    m_messageBox->setMessage(tr("Importing now, please wait for a moment"), MessageDlg::NoButtons);
    // No processEvents() is needed here: the event loop inside runOnWorker() paints the box while
    // the job runs.
    showBox(m_messageBox);
    int failure = 0;
    runOnWorker([&](DiskActionWorker &) {
        if (!DiskFileActions::openRecipeStore()) {
            failure = 1;
            return;
        }
        // The first failing file ends the import and nothing is rolled back here: if the second of
        // three files fails, the first has been through the import and the third is not tried.
        for (const QString &path : qAsConst(files)) {
            failure = DiskFileActions::importRecipeFile(path);
            if (failure != 0)
                return;
        }
    });
    setControlsEnabled(true);
    m_messageBox->hide();
    if (failure == 0)
        notice(tr("Import successful!"));
    else
        notice(m_builtInForms ? tr("Import failed!") : tr("Import failed: %1!").arg(DiskFileActions::recipeImportText(failure)));
}

// The job returns the finished message, for success and failure alike, so no result code is read
// here.
void ImportExportPage::importLogo(const QString &file)
{
    QString text;
    runOnWorker([&](DiskActionWorker &) { text = DiskFileActions::importLogo(file); });
    setControlsEnabled(true);
    notice(text);
}

void ImportExportPage::exportScreenshots(const QString &folder)
{
    if (!ask(tr("Do you want to export file ? ")))
        return;
    setProgress(0);
    // Success needs at least one copy and no failure: 4 copied with 1 failed reads as failed, and
    // so does 0 copied with 0 failed.
    DiskFileActions::CopyResult result;
    runOnWorker([&](DiskActionWorker &worker) { result = DiskFileActions::copyScreenshots(folder, worker); });
    endProgress();
    syncAll();
    // Every copy counts, not only the last.
    notice(result.copied > 0 && result.failed == 0 ? tr("Export successful!") : tr("Export failed!"));
}

void ImportExportPage::exportSystemLogs(const QString &folder)
{
    if (!ask(tr("Do you want to export file ? ")))
        return;
    setProgress(0);
    // Built-in-controller panels put the logs straight into the chosen
    // folder and replace those of the same name without asking.
    const QString destination = m_builtInForms ? folder : DiskFileActions::systemLogFolder(folder);
    // Counting and copying are separate jobs because the question between them needs the GUI
    // thread. The controls stay off from the first job until endProgress().
    int duplicates = 0;
    if (!m_builtInForms)
        runOnWorker([&](DiskActionWorker &) { duplicates = DiskFileActions::systemLogDuplicates(destination); });
    // Stays true when no name is taken already. A no does not cancel the export: copySystemLogs()
    // still runs and is told not to replace.
    bool replace = true;
    if (duplicates > 0)
        replace = ask(tr("Detected there are %1 files with the same name, whether to replace? ").arg(duplicates));
    DiskFileActions::CopyResult result;
    runOnWorker([&](DiskActionWorker &worker) {
        result = DiskFileActions::copySystemLogs(destination, replace, worker);
    });
    endProgress();
    syncAll();
    // Unlike the screenshots, this is judged on failures alone, so a run that copied nothing
    // without a failure counts as successful.
    notice(result.failed == 0 ? tr("Export successful!") : tr("Export failed!"));
}
