// The data-record system and script functions: each decodes its argument
// text and runs one operation of the recipe manager on the GUI thread.

#include "MainWindow.h"

#include "ArgumentText.h"
#include "ExportTarget.h"
#include "HMIFunctionType.h"
#include "HMIService.h"
#include "PanelDebug.h"
#include "RecipeManager.h"
#include "RecipeView.h"
#include "UtilsHelper.h"
#include "WriteInfo.h"

#include <QDir>
#include <QMutex>
#include <QScriptValue>
#include <QThread>

#include <memory>

namespace {

constexpr int kFailed = RecipeManager::Failed;

// The result of a call the GUI thread runs for a script thread. It outlives
// a wait that timed out; its lock orders the hand-over both ways.
template <typename T>
class GuiResult
{
public:
    // The initial value is what the caller gets when the GUI thread has not delivered by the time
    // it reads, so it must be the function's failure answer.
    explicit GuiResult(const T &initial)
    {
        QMutexLocker guard(&m_lock);
        m_value = initial;
    }
    void set(const T &value)
    {
        QMutexLocker guard(&m_lock);
        m_value = value;
    }
    // Returns a copy made under the lock, so a late set() cannot change what the caller already
    // holds.
    T get() const
    {
        QMutexLocker guard(&m_lock);
        return m_value;
    }

private:
    // Mutable, because the const get() has to lock it too.
    mutable QMutex m_lock;
    T m_value {};
};

// The decoded arguments of one call: numbers, tag references and the
// optional status tag.
class RecipeArguments
{
public:
    // The status tag is the last field, and counts only when the text has exactly fullCount
    // fields: with fullCount 4, "3,7,1,40" gives status 40, while "3,7,1" gives -1. A fullCount of
    // -1 matches no text, for functions that read their status field themselves. m_args must stay
    // declared before m_status, whose initialiser reads it.
    RecipeArguments(const QString &text, int fullCount)
        : m_args(text)
        , m_status(m_args.count() == fullCount ? m_args.integer(fullCount - 1) : -1)
    {
    }

    // A number, or the value of a referenced tag ("12%1"); sets the parse flag.
    int number(int index)
    {
        // A reference loses its last two characters, so "12%1" reads tag 12, while a plain "12" is
        // the number itself. The flag takes the outcome of this field; text() by contrast can only
        // clear it. With no service, or a tag value that does not convert, the result is 0 and the
        // field still counts as parsed.
        const QString field = m_args.field(index);
        bool ok = false;
        if (ArgumentText::isTagReference(field)) {
            const int tagId = field.left(field.size() - 2).toInt(&ok, 10);
            m_ok = ok;
            return ok && HMIService::getHMIService() ? HMIService::getHMIService()->tagValue(tagId).toInt() : 0;
        }
        const int value = field.toInt(&ok, 10);
        m_ok = ok;
        return value;
    }

    // A record by number, or by name through a tag reference (the tag's text).
    void record(int index, int *number, QString *name, bool *byName)
    {
        // By number, *name is left untouched; by name, *number becomes -1. Callers therefore
        // initialise both before the call.
        const QString field = m_args.field(index);
        *byName = ArgumentText::isTagReference(field);
        if (!*byName) {
            *number = this->number(index);
            return;
        }
        *number = -1;
        *name = text(index);
    }

    // A text, or the text value of a referenced tag.
    QString text(int index)
    {
        // A plain field is returned as it stands and cannot fail. For a reference, only an
        // unreadable tag id clears the flag; a missing service gives an empty text.
        const QString field = m_args.field(index);
        if (!ArgumentText::isTagReference(field))
            return field;
        bool ok = false;
        const int tagId = field.left(field.size() - 2).toInt(&ok, 10);
        m_ok = m_ok && ok;
        return ok && HMIService::getHMIService() ? HMIService::getHMIService()->tagValue(tagId).toString() : QString();
    }

    // Reads through ArgumentText alone and leaves the parse flag as it is, so a field read this
    // way cannot make accepted() refuse the call.
    int plain(int index) const { return m_args.integer(index); }
    QString field(int index) const { return m_args.field(index); }
    int count() const { return m_args.count(); }
    int status() const { return m_status; }
    bool ok() const { return m_ok; }
    void refuse() { m_ok = false; }

    // Writes 12 to the status tag when the arguments did not parse; true when they did.
    bool accepted() const
    {
        // The test has a side effect: a refusal is reported to the status tag here, so callers
        // need no failure branch for it. Functions that pick their own status field use ok()
        // instead.
        if (!m_ok && m_status != -1)
            RecipeManager::setStatusTag(m_status, kFailed);
        return m_ok;
    }

private:
    ArgumentText m_args;
    int m_status;
    // Starts true, so a call that has read no number or reference yet counts as parsed.
    bool m_ok = true;
};

// A call with fewer arguments than the function reads is outside the format.
bool tooShort(const QString &text, int needed)
{
    // Called before the switch of threads, so a short call never reaches the GUI thread. It is
    // only logged: no status tag is written.
    if (ArgumentText(text).count() >= needed)
        return false;
    PANEL_DEBUG << "refused, too few arguments:" << text;
    return true;
}

// No folder climbs out of its medium and no file name names a folder.
bool safeRelativePath(const QString &path)
{
    // Compares whole path parts, so "/a/../b.csv" is refused while "/a..b.csv" passes.
    return !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool safeFileName(const QString &name)
{
    // An empty name passes, which the exports rely on when their optional name field is absent.
    return !name.contains(QLatin1Char('/')) && name != QLatin1String("..") && name != QLatin1String(".");
}

// The mount path of a removable medium: storage 1 SD card, 2 USB disk (the
// last device of that kind); empty when absent or for any other code.
QString mountPathOf(int storage)
{
    if (storage != ExportTarget::SdCard && storage != ExportTarget::UsbDisk)
        return QString();
    const ExportTarget target = ExportTarget::forStorage(storage, HMIFunction_DataRecordExport);
    return target.isValid() ? target.mountPath() : QString();
}

// The data-record export folder of a storage code, created and stamped; empty
// when the code or the medium gives none. Local storage is refused (its folder
// is still made, as the panel does).
QString dataRecordFolder(int storage)
{
    // prepare() comes first in the test so that the folder is made even for a storage that
    // isValid() then turns down.
    ExportTarget target = ExportTarget::forStorage(storage, HMIFunction_DataRecordExport);
    if (!target.prepare() || !target.isValid())
        return QString();
    return target.folder();
}

// An import path as the functions take it: trimmed, with a leading "/" and ".csv".
QString importPath(const QString &text)
{
    // " set1 " becomes "/set1.csv". The leading slash lets callers put a mount path directly in
    // front. The suffix test is case-sensitive, so "A.CSV" becomes "/A.CSV.csv".
    QString path = text.trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    if (!path.endsWith(QLatin1String(".csv")))
        path.append(QLatin1String(".csv"));
    return path;
}

} // namespace

void MainWindow::SetRecipeTags(const QString &argument)
{
    // On a script thread the lambda calls this same function again on the GUI thread, and this
    // call ends. In that second pass runOnGuiThread returns false and the code below runs. The
    // lambda copies the text, so it does not depend on the caller's string. The functions below
    // that use this line work the same way.
    if (tooShort(argument, 3) || runOnGuiThread([=] { SetRecipeTags(argument); }))
        return;
    // Three fields are required and the fourth is the optional status tag, hence 3 in the length
    // test and 4 here.
    RecipeArguments a(argument, 4);
    const int recipe = a.number(0);
    if (a.accepted())
        RecipeManager::setRecipeTags(recipe, a.plain(1), a.plain(2) != 0, a.status());
}

void MainWindow::SetDataRecordToPLC(const QString &argument)
{
    // The text in front of the colon names the method below that does the work, so the two must be
    // renamed together.
    CalculationSystemCall(QStringLiteral("Direct_SetDataRecordToPLC:") + argument);
}

void MainWindow::Direct_SetDataRecordToPLC(const QString &argument)
{
    if (tooShort(argument, 3))
        return;
    // Compares threads itself instead of using runOnGuiThread, which would make the caller wait.
    // The posted call enters this method again on the window's thread and passes this test.
    if (QThread::currentThread() != thread()) {
        // Posted, not waited for: the transfer may ask before it overwrites,
        // and the system-call thread must go on with the requests behind it.
        QMetaObject::invokeMethod(this, [this, argument] { Direct_SetDataRecordToPLC(argument); }, Qt::QueuedConnection);
        return;
    }
    RecipeArguments a(argument, 4);
    const int recipe = a.number(0);
    const int record = a.number(1);
    if (a.accepted())
        RecipeManager::setDataRecordToPlc(recipe, record, a.plain(2) != 0, a.status());
}

void MainWindow::SetDataRecordTagsToPLC(const QString &argument)
{
    if (tooShort(argument, 1) || runOnGuiThread([=] { SetDataRecordTagsToPLC(argument); }))
        return;
    RecipeArguments a(argument, 2);
    const int recipe = a.number(0);
    if (a.accepted())
        RecipeManager::setDataRecordTagsToPlc(recipe, a.status());
}

void MainWindow::GetDataRecordTagsFromPLC(const QString &argument)
{
    if (tooShort(argument, 1) || runOnGuiThread([=] { GetDataRecordTagsFromPLC(argument); }))
        return;
    RecipeArguments a(argument, 2);
    const int recipe = a.number(0);
    if (a.accepted())
        RecipeManager::getDataRecordTagsFromPlc(recipe, a.status());
}

void MainWindow::SaveDataRecord(const QString &argument)
{
    if (tooShort(argument, 4) || runOnGuiThread([=] { SaveDataRecord(argument); }))
        return;
    RecipeArguments a(argument, 5);
    const int recipe = a.number(0);
    const int record = a.number(1);
    if (a.accepted())
        RecipeManager::saveDataRecord(recipe, record, a.plain(2), a.status());
}

void MainWindow::SaveDataRecordAlpha(const QString &argument)
{
    if (tooShort(argument, 5) || runOnGuiThread([=] { SaveDataRecordAlpha(argument); }))
        return;
    RecipeArguments a(argument, 6);
    const int recipe = a.number(0);
    // These defaults matter: a.record() fills either the number or the name and leaves the name
    // alone for a numbered record.
    int record = -1;
    QString name;
    bool byName = false;
    a.record(1, &record, &name, &byName);
    const QString word = a.field(3);
    // Accepts the English word or the single Chinese character for yes, given by its code point so
    // that the source stays plain ASCII. The comparison is exact: "yes" or "1" counts as not
    // confirmed.
    const bool confirmed = word == QLatin1String("Yes") || word == QString(QChar(0x662F));
    if (a.accepted())
        RecipeManager::saveDataRecordAlpha(recipe, record, name, byName, a.plain(2), confirmed, a.status());
}

void MainWindow::NewDataRecord(const QString &argument)
{
    if (tooShort(argument, 1) || runOnGuiThread([=] { NewDataRecord(argument); }))
        return;
    RecipeArguments a(argument, 2);
    const int recipe = a.number(0);
    // A text that did not parse has already been reported by accepted(), and the short-circuit
    // then skips the rest. The write below thus covers just the case where the manager could not
    // create the record and a status tag was given.
    if (a.accepted() && !RecipeManager::newDataRecord(recipe, a.status()) && a.status() != -1)
        RecipeManager::setStatusTag(a.status(), kFailed);
}

void MainWindow::LoadDataRecord(const QString &argument)
{
    if (tooShort(argument, 2) || runOnGuiThread([=] { LoadDataRecord(argument); }))
        return;
    RecipeArguments a(argument, 3);
    const int recipe = a.number(0);
    const int record = a.number(1);
    if (a.accepted())
        RecipeManager::loadDataRecord(recipe, record, a.status());
}

void MainWindow::LoadDataRecordAlpha(const QString &argument)
{
    if (tooShort(argument, 2) || runOnGuiThread([=] { LoadDataRecordAlpha(argument); }))
        return;
    RecipeArguments a(argument, 3);
    const int recipe = a.number(0);
    int record = -1;
    QString name;
    bool byName = false;
    // "3,12" loads record 12 by number; "3,12%1" loads the record whose name is the text of tag
    // 12.
    a.record(1, &record, &name, &byName);
    if (a.accepted())
        RecipeManager::loadDataRecordAlpha(recipe, record, name, byName, a.status());
}

void MainWindow::GetDataRecordFromPLC(const QString &argument)
{
    if (tooShort(argument, 4) || runOnGuiThread([=] { GetDataRecordFromPLC(argument); }))
        return;
    RecipeArguments a(argument, 5);
    const int recipe = a.number(0);
    const int record = a.number(1);
    if (a.accepted())
        RecipeManager::getDataRecordFromPlc(recipe, record, a.plain(2), a.status());
}

void MainWindow::GetDataRecordName(const QString &argument)
{
    if (tooShort(argument, 4) || runOnGuiThread([=] { GetDataRecordName(argument); }))
        return;
    RecipeArguments a(argument, 5);
    const int recipe = a.number(0);
    const int record = a.number(1);
    if (a.accepted())
        RecipeManager::dataRecordName(recipe, record, a.plain(2), a.plain(3), a.status());
}

void MainWindow::DeleteDataRecord(const QString &argument)
{
    if (tooShort(argument, 4) || runOnGuiThread([=] { DeleteDataRecord(argument); }))
        return;
    RecipeArguments a(argument, 5);
    const int recipe = a.number(0);
    const int record = a.number(1);
    // The views are told only after the manager reports the deletion, so a refused or failed
    // delete leaves their record tags alone.
    if (a.accepted() && RecipeManager::deleteDataRecord(recipe, record, a.plain(2) != 0, a.plain(3) != 0, a.status()))
        RecipeView::clearDataRecordTagOfDeleted(recipe, record);
}

void MainWindow::SelectSingleDataRecords(const QString &argument)
{
    if (tooShort(argument, 2) || runOnGuiThread([=] { SelectSingleDataRecords(argument); }))
        return;
    RecipeArguments a(argument, 2);
    const int recipe = a.number(0);
    const QString name = a.text(1);
    // Uses ok() rather than accepted(): with two fields, the status slot holds whatever number the
    // name field yields, and accepted() could write a failure to that tag.
    if (a.ok())
        RecipeView::selectDataRecordInViews(recipe, name);
}

void MainWindow::SetSingleDataRecordStatus(const QString &argument)
{
    if (tooShort(argument, 3))
        return;
    const ArgumentText a(argument);
    // Only a third field of 1 switches the status on; other numbers switch it off.
    // ExportSingleDataRecords asks the service for this status and refuses while it is on. No
    // widget is touched, so the call stays on the caller's thread.
    if (HMIService *service = HMIService::getHMIService())
        service->setRecipeOpStatus(a.integer(2) == 1);
}

void MainWindow::ExportDataRecords(const QString &argument)
{
    if (tooShort(argument, 3) || runOnGuiThread([=] { ExportDataRecords(argument); }))
        return;
    // The status is not the last field here, as a file name may follow it, so -1 turns off the
    // automatic lookup and the fields are read by position: status at index 4, name at index 5.
    RecipeArguments a(argument, -1);
    const int status = a.count() >= 5 ? a.plain(4) : -1;
    const int recipe = a.number(0);
    const QString fileName = a.count() >= 6 ? a.text(5) : QString();
    const QString folder = dataRecordFolder(a.plain(1));
    // All refusals meet here, so each of them reports to the status tag. The folder has been
    // prepared by then, even when the recipe number did not parse.
    if (!a.ok() || folder.isEmpty() || !safeFileName(fileName)) {
        RecipeManager::setStatusTag(status, kFailed);
        return;
    }
    RecipeManager::exportDataRecords(recipe, folder, a.field(2), status, fileName);
}

void MainWindow::ExportSingleDataRecords(const QString &argument)
{
    if (tooShort(argument, 4) || runOnGuiThread([=] { ExportSingleDataRecords(argument); }))
        return;
    RecipeArguments a(argument, -1);
    const int status = a.count() >= 6 ? a.plain(5) : -1;
    const int recipe = a.number(0);
    const int record = a.number(1);
    const bool parsed = a.ok();
    const QString fileName = a.count() >= 7 ? a.text(6) : QString();
    const HMIService *service = HMIService::getHMIService();
    const QString folder = dataRecordFolder(a.plain(2));
    // Besides bad arguments, a missing medium or a name with a folder in it, the operation status
    // held by the service also blocks the export. Without a service that last test is skipped.
    if (!parsed || !a.ok() || folder.isEmpty() || !safeFileName(fileName)
        || (service && service->getRecipeOpStatus())) {
        RecipeManager::setStatusTag(status, kFailed);
        return;
    }
    RecipeManager::exportSingleDataRecords(recipe, record, folder, a.field(3), status, fileName);
}

void MainWindow::ImportDataRecords(const QString &argument)
{
    if (tooShort(argument, 2) || runOnGuiThread([=] { ImportDataRecords(argument); }))
        return;
    RecipeArguments a(argument, -1);
    const int status = a.count() >= 4 ? a.plain(3) : -1;
    const int storage = a.plain(0);
    const QString path = importPath(a.text(1));
    // Storage 0 is the panel's own board path; 1 and 2 are looked up as removable media. Other
    // codes give an empty mount and are refused below.
    const QString mount = storage == 0 ? UtilsHelper::boardPath(QString()) : mountPathOf(storage);
    if (!a.ok() || !safeRelativePath(path) || (storage != 0 && mount.isEmpty()) || storage < 0 || storage > 2) {
        RecipeManager::setStatusTag(status, kFailed);
        return;
    }
    // The path begins with a slash after importPath(), so the two parts join without a separator.
    RecipeManager::importDataRecords(mount + path, status);
}

void MainWindow::ImportSingleDataRecords(const QString &argument)
{
    if (tooShort(argument, 3) || runOnGuiThread([=] { ImportSingleDataRecords(argument); }))
        return;
    RecipeArguments a(argument, -1);
    const int status = a.count() >= 5 ? a.plain(4) : -1;
    const int recipe = a.number(0);
    const bool parsed = a.ok();
    const int storage = a.plain(1);
    QString path = importPath(a.text(2));
    const QString mount = storage == 0 ? UtilsHelper::boardPath(QString()) : mountPathOf(storage);
    if (!parsed || !a.ok() || !safeRelativePath(path) || (storage != 0 && mount.isEmpty()) || storage < 0
        || storage > 2) {
        RecipeManager::setStatusTag(status, kFailed);
        return;
    }
    // The path may already hold the mount, for instance when a tag supplies a full path. With a
    // mount of "/m", "/a.csv" becomes "/m/a.csv", while "/m/a.csv" is kept and not doubled.
    if (mount.isEmpty() || !path.contains(mount))
        path.prepend(mount);
    RecipeManager::importSingleDataRecords(recipe, path, status);
}

QScriptValue MainWindow::JS_SetDataRecord(int recipeId, QScriptValue recordName)
{
    // The script value is turned into a plain string here, on the calling thread, so that the GUI
    // thread never touches an object of the script engine.
    const QString prefix = recordName.toString();
    // Shared with the lambda, so a call that runs after the wait has ended still writes into live
    // memory. The script then receives "error".
    auto name = std::make_shared<GuiResult<QString>>(QStringLiteral("error"));
    const auto call = [name, recipeId, prefix] { name->set(RecipeManager::setDataRecord(recipeId, prefix)); };
    if (!runOnGuiThread(call))
        call();
    return QScriptValue(name->get());
}

bool MainWindow::JS_WriteDataRecordItem(int recipeId, QScriptValue recordName, QScriptValue itemName, int tagId)
{
    const QString record = recordName.toString();
    const QString item = itemName.toString();
    auto result = std::make_shared<GuiResult<int>>(0);
    // The closing true selects writing; JS_ReadDataRecordItem takes the same path with false. Any
    // result other than 0 counts as success.
    const auto call = [=] { result->set(RecipeManager::accessDataRecordItem(recipeId, record, item, tagId, true)); };
    if (!runOnGuiThread(call))
        call();
    return result->get() != 0;
}

bool MainWindow::JS_ReadDataRecordItem(int recipeId, QScriptValue recordName, QScriptValue itemName, int tagId)
{
    const QString record = recordName.toString();
    const QString item = itemName.toString();
    auto result = std::make_shared<GuiResult<int>>(0);
    const auto call = [=] { result->set(RecipeManager::accessDataRecordItem(recipeId, record, item, tagId, false)); };
    if (!runOnGuiThread(call))
        call();
    return result->get() != 0;
}

bool MainWindow::JS_DelDataRecord(int recipeId, QScriptValue recordName)
{
    const QString record = recordName.toString();
    auto result = std::make_shared<GuiResult<bool>>(false);
    // A false returned to the script can also mean that the wait ended first, in which case the
    // deletion may still follow.
    const auto call = [=] { result->set(RecipeManager::deleteDataRecordByName(recipeId, record)); };
    if (!runOnGuiThread(call))
        call();
    return result->get();
}

bool MainWindow::JS_SetMultiTagValue(QScriptValue tagLst, bool)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return false;
    // Ordered as the names compare as texts ("10" before "9").
    const QVariantMap entries = tagLst.toVariant().toMap();
    QList<int> tagIds;
    QList<QVariant> values;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        tagIds << it.key().toInt();
        values << it.value();
    }
    // Anything that is not an object with entries ends here. The test also guards last() below,
    // which needs a filled list.
    if (tagIds.isEmpty())
        return false;
    const WriteInfo info;   // the operator's write: waited for, limits checked, stored
    if (!service->writeTagValues(tagIds, values, info))
        return false;
    // Reads back one tag, the last in text order: for keys 9 and 10 the list is 10, 9, so tag 9 is
    // read, whatever order the script used.
    service->readTagSync(tagIds.last());
    return true;
}
