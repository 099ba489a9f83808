// The commands of the recipe view: its buttons and the system functions
// that reach them, the prompts that guard unsaved changes, the transfers to
// and from the controller, the printout and the operation records.

#include "RecipeView.h"

#include "ConfirmDialog.h"
#include "CustomComboBox.h"
#include "DataRecordNameComboBoxModel.h"
#include "EntryTableModel.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "InputDialog.h"
#include "OperationRecordThread.h"
#include "RecipePrintRecord.h"
#include "PrinterServer.h"
#include "QSSComboBox.h"
#include "QSSLineEdit.h"
#include "RecipeManager.h"
#include "RecipeTable.h"
#include "RenameDialog.h"
#include "TagNode.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>

namespace {

// The New command refuses once the record list holds this many entries: with 9999 listed one more
// is accepted, with 10000 it is not.
constexpr int kMaxDataRecords = 10000;
// Shared by every recipe view in the process and read again at each poll, so a change also applies
// to a transfer that is already running.
int g_transferLimitMs = 30000;

HMIService *commandService()
{
    return HMIService::getHMIService();
}

// Looks the text up in the "QObject" translation context, not the view's own. The operation
// records take their wording from here, the status line takes its wording from tr().
QString generalText(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

void RecipeView::setTransferLimitMs(int ms)
{
    g_transferLimitMs = ms;
}

int RecipeView::transferLimitMs()
{
    return g_transferLimitMs;
}

// ---- shared steps --------------------------------------------------------------------------

bool RecipeView::checkRights()
{
    // Without m_operatorAction, or with authorization id -1, nothing is checked. Otherwise the
    // user model decides, and a missing model counts as a refusal.
    if (!m_operatorAction || m_authorizationId == -1)
        return true;
    UserModel *users = userModel();
    return users && users->checkAuthority(m_authorizationId, true);
}

bool RecipeView::recipeSelected()
{
    if (!m_recipeNumber->text().isEmpty())
        return true;
    setStatus(tr("Command now not possible!"));
    return false;
}

// toInt() gives 0 for text that is no number, so "0", "abc" and an empty field are all refused
// here with the same message.
bool RecipeView::recipeNumberValid()
{
    if (m_recipeNumber->text().toInt() != 0)
        return true;
    setStatus(tr("Command now not possible!"));
    return false;
}

void RecipeView::setStatus(const QString &text, bool paintNow)
{
    m_status->setText(text);
    // Saving and deleting run on this thread right after their message is set. Without the
    // immediate repaint the text would wait for the event loop and first show when the work is
    // over.
    if (paintNow)
        m_status->repaint();
}

void RecipeView::writeTag(int tagId, const QVariant &value)
{
    // Tag id -1 stands for "no tag configured". In that case, or without a service, the value is
    // dropped without a message.
    if (tagId != -1 && commandService())
        commandService()->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

void RecipeView::writeRecordTags(int id, const QString &name)
{
    if (m_dataRecordTagId != -1)
        writeTag(m_dataRecordTagId, id);
    if (m_nameTagId != -1)
        writeTag(m_nameTagId, name);
}

void RecipeView::record(const QString &component, const QString &action)
{
    if (!HMIMetaInfo::operationRecordEnabled())
        return;
    UserModel *users = userModel();
    // The time is read once, so date and time in the entry belong to the same instant even at
    // midnight.
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    addOperationRecord(OperationRecordItem{ users ? users->currentUserName() : QString(), component,
                                            now.date().toString(QStringLiteral("yyyy-MM-dd")),
                                            now.time().toString(QStringLiteral("hh:mm:ss")), action });
}

QString RecipeView::currentRecipeText() const
{
    return m_recipeBox->currentText();
}

QString RecipeView::currentRecordText() const
{
    return m_recordBox->currentText();
}

int RecipeView::dataRecordNumber() const
{
    // An empty field gives -1 and text that is no number gives 0, so callers test for values below
    // 1 to catch both.
    return m_recordNumber->text().isEmpty() ? -1 : m_recordNumber->text().toInt();
}

// Finds the name by the id in the number field, not by the selection of the record box. It
// therefore still names the loaded record when the box has already moved to another one.
QString RecipeView::recordTextOfNumberField() const
{
    return m_names->displayName(m_names->rowOfId(dataRecordNumber()));
}

bool RecipeView::confirm(const QString &question)
{
    // With m_forcedSave set, each question asked through here is answered yes and no dialog opens.
    if (m_forcedSave)
        return true;
    ConfirmDialog dialog(question, HMIMetaInfo::mainWidget());
    return dialog.exec() == QDialog::Accepted;
}

void RecipeView::askSaveModified()
{
    // Changes without a record number have no record to go to, so they are not asked about.
    if (m_entries->isModified() && !m_recordNumber->text().isEmpty()) {
        // The recipe is looked up by its number field, so the question names the recipe the
        // entries belong to even if the recipe box has changed.
        const QString recipeText = m_recipeBox->itemText(recipeIndexOf(m_recipeNumber->text().toInt()));
        const QString recordText = recordTextOfNumberField();
        if (confirm(tr("Save %1's data record %2?").arg(recipeText, recordText))) {
            // Must be set before the save, because slot_save() writes nothing while this flag is
            // false.
            m_saveAllowed = true;
            slot_saveRecordAndOperationRecord();
        } else {
            // A record made by New is stored already: it stays, and the
            // selection moves on as for any other record.
            m_saveAllowed = false;
        }
    }
    // Cleared after either answer, so that the same changes do not bring up the question a second
    // time.
    m_entries->setModified(false);
}

// Asks before an existing record is replaced and leaves the answer in m_saveAllowed. The caller
// still has to run the save itself. A refusal blocks slot_save() until some command sets the flag
// again.
bool RecipeView::confirmOverwrite(const QString &name)
{
    if (!confirm(tr("%1 exists, overwrite it?").arg(name))) {
        m_saveAllowed = false;
        setStatus(tr("Error, action aborted!"));
        return false;
    }
    m_saveAllowed = true;
    // Holds for the next save only: slot_save() passes it on and then sets it back to true.
    m_withDisplayName = false;
    return true;
}

// ---- saving --------------------------------------------------------------------------------

bool RecipeView::slot_save(bool add)
{
    const QString name = recordTextOfNumberField();
    setStatus(tr("Saving the data record..."), true);
    // The flag is tested first, so a save that is not allowed never reaches the database and is
    // reported as a save error.
    const bool ok = m_saveAllowed
        && m_entries->saveDataRecord(m_recipeNumber->text(), m_recordNumber->text(), name, add, m_withDisplayName);
    setStatus(ok ? tr("The data record is saved") : tr("Save error"));
    // Reset whether or not the save succeeded, so an overwrite that fails does not influence the
    // following save.
    m_withDisplayName = true;
    return ok;
}

bool RecipeView::slot_save()
{
    return slot_save(false);
}

void RecipeView::slot_saveRecordAndOperationRecord()
{
    const QString text = recordTextOfNumberField();
    // Only a save that succeeded leaves an operation record.
    if (slot_save(false))
        record(generalText("save record :") + text);
}

void RecipeView::slot_saveButtonClicked()
{
    if (m_recordNumber->text().isEmpty()) {
        setStatus(tr("Command now not possible!"));
        return;
    }
    if (!checkRights())
        return;
    m_saveAllowed = true;
    // Unchanged entries are reported as saved without a prompt, a write or an operation record.
    if (!m_entries->isModified()) {
        setStatus(tr("Data record saved"));
        return;
    }
    if (dataRecordNumber() < 1)
        return;
    const QString text = currentRecordText();
    if (confirmOverwrite(text)) {
        // Saved at once: the prompt is answered, nothing else runs between.
        if (slot_save(false))
            record(generalText("save record :") + text);
    } else {
        QTimer::singleShot(10, this, &RecipeView::slot_saveRecordAndOperationRecord);
    }
}

// ---- new, save as, delete, rename ----------------------------------------------------------

void RecipeView::slot_newButtonClicked()
{
    m_saveAllowed = true;
    // Stays false on each early return below, which is how newDataRecord() learns that nothing was
    // created.
    m_newRecord = false;
    if (!recipeSelected() || !recipeNumberValid() || !checkRights())
        return;
    // Asked before the name dialog, while the entries and the number field still belong to the old
    // record.
    askSaveModified();
    if (m_names->count() >= kMaxDataRecords) {
        setStatus(tr("Data record number beyond the maximum limit") + QLatin1Char('(') + tr("maximum")
                  + QStringLiteral(" %1").arg(kMaxDataRecords) + QLatin1Char(')'));
        return;
    }
    setStatus(tr("Ready"));
    InputDialog dialog(tr("New data record"), HMIMetaInfo::mainWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.text();
    if (m_names->rowOfText(name) != -1) {
        setStatus(tr("Data record name already assigned"));
        return;
    }
    slot_recipeChanged(m_recipeBox->currentIndex());
    m_names->appendNewDataRecord(name, true);
    // The new record was appended, so it is the last row. With 4 records listed before, its row is
    // 4.
    const int row = m_names->count() - 1;
    const int id = m_names->dataRecordId(row);
    m_recordBox->setCurrentIndex(row);
    m_recordNumber->setText(QString::number(id));
    m_entries->setDefaultValues(false);
    // Needed a second time: declining the question in askSaveModified() has set the flag to false,
    // and the new record could not be stored.
    m_saveAllowed = true;
    if (!slot_save(true))
        return;
    if (!m_entries->loadDataRecord(m_recipeNumber->text(), QString::number(id))) {
        setStatus(tr("Load data error"));
        // The record is stored by now, so it counts as created although its values could not be
        // loaded back.
        m_newRecord = true;
        return;
    }
    record(generalText("create record :") + name);
    if (m_dataRecordTagId != -1)
        writeTag(m_dataRecordTagId, id);
    setStatus(tr("The data record is create success"));
    m_newRecord = true;
    if (m_nameTagId != -1)
        writeTag(m_nameTagId, name);
    m_currentRecordIndex = row;
    if (m_newFromPlc) {
        // Lets slot_transferDataRecord() save the controller's values once when they arrive. The
        // flag returns to true there, or when the transfer runs out of time.
        m_autoSaveSuppressed = false;
        slot_fromPlcButtonClicked();
    }
}

// The name dialog is modal, so the flag is settled on return. True means the record was stored;
// values requested from the controller may still be on their way.
bool RecipeView::newDataRecord()
{
    slot_newButtonClicked();
    return m_newRecord;
}

void RecipeView::slot_saveAsButtonClicked()
{
    if (!recipeSelected() || !checkRights())
        return;
    m_saveAllowed = true;
    askSaveModified();
    InputDialog dialog(tr("Save as"), HMIMetaInfo::mainWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.text();
    const QString before = currentRecordText();
    const int existing = m_names->rowOfText(name);
    if (existing == -1) {
        record(generalText("save as %1->%2").arg(before, name));
        m_names->appendNewDataRecord(name, true);
        const int row = m_names->count() - 1;
        m_recordBox->setCurrentIndex(row);
        // The number is taken from the highest id of the recipe: if that is 7, the copy is saved
        // as 8.
        m_recordNumber->setText(QString::number(EntryTableModel::maxDataRecordId(m_recipeNumber->text().toInt()) + 1));
        // A declined question in askSaveModified() may have left the flag false, which would stop
        // the copy from being stored.
        m_saveAllowed = true;
        const int id = m_recordNumber->text().toInt();
        if (slot_save(true)) {
            // The list takes the stored id (the database's next, not the list's).
            updateRecordComboBox(m_recipeBox->currentIndex());
            // The list has been filled again, so the row is searched by id and not carried over
            // from before.
            m_recordBox->setCurrentIndex(m_names->rowOfId(id));
            m_recordNumber->setText(QString::number(id));
        }
        m_currentRecordIndex = m_recordBox->currentIndex();
        writeRecordTags(id, name);
        return;
    }
    if (!confirmOverwrite(name))
        return;
    record(generalText("save as %1->%2").arg(before, name));
    // One save, into the chosen record, once the selection points at it.
    m_recordBox->setCurrentIndex(existing);
    m_recordNumber->setText(QString::number(m_names->dataRecordId(existing)));
    m_currentRecordIndex = existing;
    // Saves with add set to false, since the record exists. confirmOverwrite() has already allowed
    // it and switched m_withDisplayName off for this save.
    slot_save(false);
}

void RecipeView::slot_deleteButtonClicked()
{
    if (m_recordNumber->text().isEmpty()) {
        setStatus(tr("Command now not possible!"));
        return;
    }
    if (!checkRights())
        return;
    // Builds its own dialog instead of calling confirm(), so a deletion is asked about even when
    // m_forcedSave is set.
    ConfirmDialog dialog(tr("Be sure to remove %1's %2?").arg(currentRecipeText(), currentRecordText()),
                         HMIMetaInfo::mainWidget());
    if (dialog.exec() == QDialog::Accepted)
        QTimer::singleShot(10, this, &RecipeView::slot_deleteDataRecord);
}

void RecipeView::slot_deleteDataRecord()
{
    setStatus(tr("Deleting the data record..."), true);
    if (!m_entries->deleteDataRecord(m_recipeNumber->text(), m_recordNumber->text())) {
        setStatus(tr("Error"));
        return;
    }
    // Has to come before the row is removed, while the record box still shows the deleted name.
    record(generalText("delete record :") + currentRecordText());
    // Read before removeRows(), since removing the row can move the box's current index.
    const int removed = m_recordBox->currentIndex();
    m_names->removeRows(removed, 1);
    m_recordNumber->clear();
    refreshRecipeInViews(m_recipeNumber->text().toInt());
    // The selection goes to the row above: after removing row 3 it is row 2, after removing row 0
    // it stays at 0, and an empty list gives -1.
    m_recordBox->setCurrentIndex(m_names->count() > 0 ? qMax(0, removed - 1) : -1);
    if (m_names->count() > 0)
        slot_dataRecordChanged(m_recordBox->currentIndex());
    const int id = m_names->dataRecordId(m_recordBox->currentIndex());
    m_recordNumber->setText(id == -1 ? QString() : QString::number(id));
    // With no record left the tag receives 0 in place of the internal -1.
    writeRecordTags(id == -1 ? 0 : id, m_recordBox->currentText());
    setStatus(tr("The data record is deleted"));
}

void RecipeView::slot_renameButtonClicked()
{
    if (!recipeSelected() || !checkRights())
        return;
    m_saveAllowed = true;
    askSaveModified();
    setStatus(tr("Ready"));
    // An empty field converts to 0, so the test below also catches the case that no record is
    // selected.
    const int id = m_recordNumber->text().toInt();
    if (id < 1) {
        setStatus(tr("There is no data record selected."));
        return;
    }
    RenameDialog dialog(tr("Rename"), id, HMIMetaInfo::mainWidget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.text();
    // The record's own name is in the list too, so confirming it unchanged is refused as already
    // assigned.
    if (m_names->rowOfText(name) != -1) {
        setStatus(tr("Data record name already assigned"));
        return;
    }
    const QString before = currentRecordText();
    // The name goes in bound: whatever was typed is stored as it stands.
    QSqlQuery q;
    // The values are bound in the order of the question marks: name, recipe, record. The comma
    // expression yields the result of exec(), and a failed prepare() skips all of it.
    const bool ok = q.prepare(QStringLiteral("update datarecords set DisplayName = ? where recipeId=? and Id=?"))
        && (q.addBindValue(name), q.addBindValue(m_recipeId), q.addBindValue(id), q.exec());
    if (!ok) {
        setStatus(tr("Rename failed!"));
        return;
    }
    setStatus(tr("Rename success!"));
    record(generalText("rename :") + before + QStringLiteral("->") + name);
    refreshRecipeInViews(m_recipeNumber->text().toInt());
    // The row is looked up by id after the refresh, since the position of the renamed record in
    // the list may have changed.
    const int row = m_names->rowOfId(id);
    m_recordBox->setCurrentIndex(row);
    slot_dataRecordChanged(row);
}

// ---- synchronise, notes -------------------------------------------------------------------

void RecipeView::slot_synthronizeButtonClicked()
{
    if (!recipeSelected() || !checkRights())
        return;
    if (!m_entries->synchronizeWithTags(m_recipeNumber->text().toInt())) {
        setStatus(tr("Error, action aborted!"));
        return;
    }
    setStatus(tr("Comparison completed"));
    record(generalText("synchronization variable ") + currentRecordText());
}

void RecipeView::slot_helpButtonClicked()
{
    if (!recipeSelected() || !checkRights())
        return;
    // The note of the table's current row is shown only with m_tableLostFocus set; otherwise the
    // status line is emptied.
    m_notes = m_tableLostFocus
        ? m_entries->index(m_table->currentIndex().row(), EntryTableModel::NotesColumn).data().toString()
        : QString();
    setStatus(m_notes);
}

void RecipeView::slot_elementValueChanged(const QString &name, const QString &oldValue, const QString &newValue)
{
    // Builds a path for the log, for example "Recipe/Record/Element", or "Recipe/Element" while no
    // record number is set.
    QString component = currentRecipeText();
    if (!m_recordNumber->text().isEmpty())
        component += QLatin1Char('/') + currentRecordText();
    component += QLatin1Char('/') + name;
    record(component, generalText("value changed ") + oldValue + QStringLiteral("->") + newValue);
}

// ---- transfers -----------------------------------------------------------------------------

void RecipeView::slot_toPlcButtonClicked()
{
    startTransfer(true);
}

void RecipeView::slot_fromPlcButtonClicked()
{
    startTransfer(false);
}

void RecipeView::setDataRecordToPlc(int statusTagId)
{
    // Kept until the transfer ends, when finishTransfer() writes the result code to this tag and
    // forgets it.
    m_transferStatusTag = statusTagId;
    slot_toPlcButtonClicked();
}

void RecipeView::startTransfer(bool toDevice)
{
    if (!recipeSelected() || !checkRights())
        return;
    // A transfer is running while its message shows.
    if (m_status->text().endsWith(QLatin1String("...")))
        return;
    // The three dots at the end are what marks a transfer as running for the check above. A
    // changed text or a translation has to keep them, or a second transfer could start meanwhile.
    setStatus(toDevice ? tr("Writing the data record to device,please wait a monment...")
                       : tr("Getting the data record from device,please wait a monment..."));
    // Paints the message, but also handles waiting clicks. A second transfer request arriving here
    // is stopped by the dots in the status text.
    QCoreApplication::processEvents();
    if (!m_entries->recipeTagsReady(m_recipeNumber->text().toInt())) {
        setStatus(tr("Error, action aborted!"));
        if (toDevice)
            finishTransfer(RecipeManager::Failed);
        return;
    }
    QCoreApplication::processEvents();
    m_toDevice = toDevice;
    if (toDevice) {
        m_entries->writeToDevice(true);
        record(currentRecordText() + generalText(" update to device"));
    } else {
        m_entries->requestReadFromDevice();
        QString action = generalText("From device update");
        if (!m_recordNumber->text().isEmpty())
            action += generalText(" to ") + currentRecordText();
        record(action);
    }
    // Started before the first poll, so the time limit counts from this request and not from an
    // earlier transfer.
    m_transferClock.start();
    slot_transferDataRecord();
}

void RecipeView::finishTransfer(int code)
{
    // Failures are reported for both directions, success only for a write to the controller.
    if (m_toDevice || code == RecipeManager::Failed) {
        if (m_transferStatusTag > 0)
            writeTag(m_transferStatusTag, code);
    }
    // The tag serves one transfer; a later one started by button must not write its result there.
    m_transferStatusTag = -1;
}

// Checks the write result of each tag of the recipe. Tags without a node, with a negative id or
// internal to the runtime are passed over. One remaining error is enough for false, and an empty
// list counts as taken.
bool RecipeView::writesTaken() const
{
    HMIService *s = commandService();
    QList<int> ids;
    m_entries->tagIds(ids);
    for (int id : qAsConst(ids)) {
        const UDRuntime::TagNode *node = s ? s->tagNode(id) : nullptr;
        if (node && node->id >= 0 && !node->internal && !node->writeError.load().isOk())
            return false;
    }
    return true;
}

// Polls until the service reports the end or the time limit is reached, calling itself again
// through a timer so that the interface stays responsive.
void RecipeView::slot_transferDataRecord()
{
    HMIService *s = commandService();
    bool finished = false;
    if (s && !m_toDevice && s->isRecipeReadFinished(m_recipeId)) {
        m_entries->takeDeviceValues(true, m_recipeNumber->text().toInt());
        if (!m_autoSaveSuppressed) {
            // Set back at once, so the automatic save happens for one read only.
            m_autoSaveSuppressed = true;
            m_saveAllowed = true;
            slot_save(false);
            // The values have just gone through the save, so they should not bring up the question
            // about unsaved changes.
            m_entries->setModified(false);
        }
        finished = true;
    } else if (s && m_toDevice && s->isRecipeWriteFinished(m_recipeId)) {
        finished = true;
    }
    if (finished) {
        // A write the controller answered with a refusal is finished too,
        // but nothing of it arrived: it ends as a failure, never as done.
        const bool taken = !m_toDevice || (s->isRecipeConnected(m_recipeId) && writesTaken());
        setStatus(taken ? tr("Comparison completed") : tr("Error, action aborted!"));
        if (m_toDevice)
            finishTransfer(taken ? RecipeManager::Done : RecipeManager::Failed);
        m_transferStatusTag = -1;
        return;
    }
    // A controller that never answers must not block the next transfer.
    if (m_transferClock.isValid() && m_transferClock.elapsed() >= g_transferLimitMs) {
        // Withdraws the automatic save a new record was waiting for; otherwise the next read would
        // save itself without being asked to.
        m_autoSaveSuppressed = true;
        setStatus(tr("Error, action aborted!"));
        finishTransfer(RecipeManager::Failed);
        return;
    }
    // Half a second between polls makes about sixty of them within the default limit of 30000 ms.
    // The timer is tied to this view, so destroying the view ends the polling.
    QTimer::singleShot(500, this, &RecipeView::slot_transferDataRecord);
}

// ---- print ---------------------------------------------------------------------------------

void RecipeView::slot_print()
{
    PrinterServer *printer = PrinterServer::instance();
    // The print server is shared, and a request made while it is still printing is dropped without
    // a message.
    if (printer->isRunning())
        return;
    QDir().mkpath(UtilsHelper::boardPath(QStringLiteral("/home/temp")));
    RecipePrintRecord source;
    source.recipeId = m_recipeBox->currentData(Qt::UserRole).toInt();
    source.dpi = logicalDpiY();
    source.recipeName = m_recipeBox->currentText();
    source.dataRecordName = m_recordBox->currentText();
    source.model = m_entries;
    // The server copies the rows now: the view may change them while it prints.
    printer->setPrintSource(&source, PrinterServer::Recipe);
    printer->start(QThread::InheritPriority);
}
