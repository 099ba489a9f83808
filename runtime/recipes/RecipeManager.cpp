/*
 * Moves recipe data records between the record store, the panel's tags and the controller, and
 * reports progress through status tags. A save from the controller runs in steps:
 * getDataRecordFromPlc() notes the record, transferDataRecordTags() starts the read,
 * slot_updateRecipeTags() polls for its end and finishPendingRead() stores the values. These steps
 * share one process-wide state, which allows one such read at a time. Records and tags are matched
 * by position, in the row order of the Elements table. loadRecipes() has to run first, as it
 * creates the instance and fills the maps the other methods consult.
 */
#include "RecipeManager.h"

#include "ConfirmDialog.h"
#include "ExportFileTime.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "InputDialog.h"
#include "PanelDebug.h"
#include "QSSMessageBox.h"
#include "RecipeCsvFile.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"
#include "RecipeView.h"
#include "TagNode.h"
#include "UtilsHelper.h"
#include "WriteInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

namespace {

// The process-wide recipe state; GUI thread only.
struct RecipeState
{
    // Turns null by itself when the parent deletes the manager, so instance() does not return a
    // dangling pointer.
    QPointer<RecipeManager> instance;
    // Holds an entry for every recipe read by loadRecipes(). Whether a key is there tells if the
    // recipe is known; its value tells if bit 0 of SynchronizeOffline is set. The callers test the
    // two separately.
    QMap<int, bool> tagsEnabled;
    QMap<int, bool> tagsOnline;
    // Set while a controller read is meant to end in a stored record. As long as it is set, the
    // saving methods skip the enabled test and the overwrite question.
    bool pendingSave = false;
    int pendingRecordId = 0;
    int pendingRecipeId = 0;
    // The default of -1 means no status tag, which setStatusTag() passes over.
    int pendingStatusTagId = -1;
    // Guards the single controller read: set when its polling begins, cleared when it ends or
    // gives up.
    bool readPending = false;
    int readRetries = 0;
};

RecipeState &state()
{
    static RecipeState s;
    return s;
}

HMIService *service()
{
    return HMIService::getHMIService();
}

// Binds the values by position, so their order must be that of the question marks in the
// statement. After true the query stands before its first row and the caller still has to call
// next(). A failure is logged with its statement.
bool runBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement)) {
        PANEL_DEBUG << statement << query.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (query.exec())
        return true;
    PANEL_DEBUG << statement << query.lastError().text();
    return false;
}

// Writes of status and name tags: not forced online, no device write.
void writeTag(int tagId, const QVariant &value)
{
    if (HMIService *s = service())
        s->setTagValue(tagId, value, 0, 0, true, true, 0, false);
}

// Existence and text are reported apart: a record without a stored display name falls back to the
// translated one, under a key such as "D_2_15_DisplayName" for recipe 2 and record 15. The result
// can therefore be empty although found is true.
QString recordDisplayName(int recipe, int record, bool *found)
{
    QSqlQuery q;
    *found = runBound(q, QStringLiteral("select DisplayName from DataRecords where recipeId=? and Id=?"),
                      { recipe, record })
        && q.next();
    if (!*found)
        return QString();
    const QString shown = q.value(0).toString();
    return shown.isEmpty()
        ? RecipeManager::viewText(QStringLiteral("D_%1_%2_DisplayName").arg(recipe).arg(record))
        : shown;
}

} // namespace

RecipeManager::RecipeManager(QObject *parent)
    : QObject(parent)
{
}

RecipeManager::~RecipeManager() = default;

RecipeManager *RecipeManager::instance()
{
    return state().instance;
}

// translate() gives back the key itself when there is no translation, and this is turned into an
// empty string so that callers can test for it. A translation that equals its key counts as
// missing too.
QString RecipeManager::viewText(const QString &key)
{
    const QByteArray bytes = key.toUtf8();
    const QString text = QCoreApplication::translate("RecipeView", bytes.constData());
    return text == key ? QString() : text;
}

void RecipeManager::loadRecipes(QObject *parent)
{
    RecipeState &s = state();
    // The old manager goes before the state is reset, and its outstanding single-shot timers go
    // with it. A read that was pending is thus forgotten and cannot run on into the new state.
    delete s.instance.data();
    s = RecipeState();
    s.instance = new RecipeManager(parent);
    // Exported record files carry the panel's local time, as every export does.
    RecipeCsvFile::setExportStamp([](const QString &path) { fixExportFileTime(path, true); });
    QSqlQuery q;
    if (!q.exec(QStringLiteral("select Id, SynchronizeOffline,SynchronizeConnection from RecipeList where Id > 0"))) {
        PANEL_DEBUG << q.lastError().text();
        return;
    }
    QList<int> offlineAtStart;
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int flags = q.value(1).toInt();
        s.tagsOnline[id] = true;
        // Bit 0 enables the recipe's tags, and both bits together also start it offline. Flags of
        // 1 give an enabled recipe that stays online, 3 an enabled one that goes offline, and 2
        // neither.
        s.tagsEnabled[id] = (flags & 1) != 0;
        if ((flags & 3) == 3)
            offlineAtStart << id;
    }
    // Done after the maps are filled: setRecipeTagsOnline() returns early when the state asked for
    // is already noted, so the recipe has to stand as online before it can be switched off.
    for (int id : qAsConst(offlineAtStart))
        setRecipeTagsOnline(id, false);
}

bool RecipeManager::recipeTagsEnabled(int recipe)
{
    return state().tagsEnabled.value(recipe, false);
}

bool RecipeManager::recipeTagsOnline(int recipe)
{
    return state().tagsOnline.value(recipe, false);
}

// An id of 0 or less means that no status is wanted, so callers pass theirs on untested.
void RecipeManager::setStatusTag(int tagId, int value, bool flag)
{
    if (tagId > 0 && service())
        service()->setTagValue(tagId, value, 0, 0, flag, true, 0, false);
}

// Appends to the list without clearing it, so callers hand in an empty one. The rowid order is the
// one the record columns are counted in.
bool RecipeManager::recipeTagIds(int recipe, QList<int> &tags)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!runBound(q, QStringLiteral("select TagId from Elements where RecipeId=? ORDER BY rowid"), { recipe }))
        return false;
    while (q.next())
        tags.append(q.value(0).toInt());
    return true;
}

bool RecipeManager::recipeExists(int recipe)
{
    QSqlQuery q;
    return runBound(q, QStringLiteral("select Id from RecipeList where Id = ?"), { recipe }) && q.next();
}

// ---- limit tags -------------------------------------------------------------------------------

bool RecipeManager::prepareRecipe(int recipe)
{
    RecipeManager *self = instance();
    if (recipe < 0 || !self || !service())
        return false;
    // The order is worked out once per recipe and kept. A recipe without limit tags keeps an empty
    // list, which contains() still recognises as done.
    if (self->m_limitOrders.contains(recipe))
        return true;
    QList<int> tags;
    if (!recipeTagIds(recipe, tags))
        return false;
    self->m_limitScratch.clear();
    for (int t : qAsConst(tags)) {
        for (int limit : { service()->getUpperLimitTagId(t), service()->getLowerLimitTagId(t) }) {
            // A limit matters here when it is itself a tag of the recipe, because then the record
            // brings a value for it. A limit shared by several tags is entered once.
            if (limit > 0 && tags.contains(limit) && !self->m_limitScratch.contains(limit)) {
                RecipeLimitTag item;
                item.tagId = limit;
                self->m_limitScratch.insert(limit, item);
            }
        }
    }
    const QList<int> keys = self->m_limitScratch.keys();
    // Every limit starts at level 1 and is raised for each limit it bounds in turn. If B limits A
    // and C limits B, both B and C get 1, then C gets 2, and the order becomes C, B.
    assignLevels(keys, keys, 1);
    QList<RecipeLimitTag> order = self->m_limitScratch.values();
    // Stable, so limits of the same level stay in ascending tag id order, as the map delivers
    // them.
    std::stable_sort(order.begin(), order.end(),
                     [](const RecipeLimitTag &a, const RecipeLimitTag &b) { return a.level > b.level; });
    self->m_limitOrders.insert(recipe, order);
    return true;
}

// Sets the level on all tags of the current round, then goes on with those that limit them. A tag
// met again in a deeper round takes the higher level, so the longest chain counts.
void RecipeManager::assignLevels(const QList<int> &current, const QList<int> &keys, int level)
{
    RecipeManager *self = instance();
    QMap<int, RecipeLimitTag> next;
    for (int tagId : current) {
        self->m_limitScratch[tagId].level = level;
        for (int limit : { service()->getUpperLimitTagId(tagId), service()->getLowerLimitTagId(tagId) }) {
            if (limit > 0 && keys.contains(limit) && !next.contains(limit) && self->m_limitScratch.contains(limit))
                next.insert(limit, self->m_limitScratch.value(limit));
        }
    }
    // The level test ends the recursion when limits bound each other in a circle. With two such
    // tags the rounds run at levels 1, 2 and 3 and then stop.
    if (!next.isEmpty() && level <= self->m_limitScratch.size())
        assignLevels(next.keys(), keys, level + 1);
}

// An empty list can mean that the recipe has no limit tags or that it could not be prepared.
QList<RecipeLimitTag> RecipeManager::limitTagOrder(int recipe)
{
    if (!prepareRecipe(recipe))
        return {};
    return instance()->m_limitOrders.value(recipe);
}

// ---- records and tags -------------------------------------------------------------------------

bool RecipeManager::writeDataRecordToTags(int recipe, int record, bool deviceWrite)
{
    HMIService *s = service();
    QSqlQuery rows;
    rows.setForwardOnly(true);
    if (!s || !runBound(rows, QStringLiteral("select TagId,ArrayCount,Id from Elements where RecipeId=? ORDER BY rowid"),
                        { recipe }))
        return false;
    RecipeDataRecord data;
    if (!RecipeRecordStore::initDataRecord(data, recipe) || !RecipeRecordStore::loadDataRecord(data, recipe, record, false))
        return false;
    // The values begin at column 3, and each row takes as many columns as its ArrayCount. Counts
    // of 1, 4 and 1 lead to column 3, columns 4 to 7 and column 8. storeTagValues() and
    // accessDataRecordItem() count the same way, so the three must change together.
    int column = 3;
    QList<int> tags;
    QList<QVariant> values;
    while (rows.next()) {
        const int tagId = rows.value(0).toInt();
        const int count = rows.value(1).toInt();
        // Such a row takes no column, so the column stays where it is.
        if (count <= 0)
            continue;
        if (count != 1) {
            QList<QVariant> members;
            for (int i = 0; i < count; ++i)
                members << data.value(column + i);
            s->setArrayTagValue(tagId, members, count, false, deviceWrite);
            column += count;
        } else if (s->tagDataType(tagId) == 9) {
            // Tags of data type 9 are written at once, outside the batch and the limit order
            // below.
            s->setTagValue(tagId, data.value(column++), 0, deviceWrite ? 1 : 0, true, true, 0, false);
        } else {
            // The other single tags are collected first, because a limit may stand in a later row
            // than the tag it bounds.
            tags << tagId;
            values << data.value(column++);
        }
    }
    if (tags.isEmpty())
        return true;
    // Limits first, highest level first, so that no value is refused by the
    // bound it brings along.
    QList<RecipeLimitTag> order = limitTagOrder(recipe);
    for (RecipeLimitTag &item : order) {
        // Limits are looked up among the collected tags; one that was written above as an array or
        // as type 9 is not found and keeps hasValue false.
        const int at = tags.indexOf(item.tagId);
        if (at >= 0) {
            item.value = values.at(at);
            item.hasValue = true;
        }
    }
    for (const RecipeLimitTag &item : qAsConst(order)) {
        // A limit tag that is an array or bit tag has no value of its own here.
        if (!item.hasValue)
            continue;
        // A limit that was accepted is read back before the next one goes out, since the next may
        // be bounded by it.
        if (s->setTagValue(item.tagId, item.value, 1, 0, true, true, 0, false)) {
            s->readTagSync(item.tagId);
            s->isWriteCompleted(item.tagId);
        }
    }
    // The batch still contains the limit tags, which are written here a second time along with the
    // rest.
    WriteInfo info;
    info.op = 101;
    info.priority = 0;
    info.wait = true;
    info.checkLimit = true;
    info.forceOnline = false;
    info.deviceOnly = deviceWrite;
    s->writeTagValues(tags, values, info);
    return true;
}

bool RecipeManager::storeTagValues(int recipe, int record)
{
    // A record that does not exist is created with the default values, and the tags are not read
    // for it.
    if (!RecipeRecordStore::dataRecordExists(recipe, record))
        return createDefaultDataRecord(QString::number(recipe), QString::number(record));
    HMIService *s = service();
    QSqlQuery rows;
    rows.setForwardOnly(true);
    if (!s || !runBound(rows, QStringLiteral("select TagId, ArrayCount,Id from Elements where RecipeId=? ORDER BY rowid"),
                        { recipe }))
        return false;
    // The stored record is loaded before the tags are put over it, so a column that gets no new
    // value below keeps its old one.
    RecipeDataRecord data;
    if (!RecipeRecordStore::initDataRecord(data, recipe) || !RecipeRecordStore::loadDataRecord(data, recipe, record, false))
        return false;
    // For an online recipe the controller is asked first, and one unread tag ends the save with
    // the stored record untouched. An offline recipe stores what the panel's tags hold.
    if (recipeTagsOnline(recipe) && !readRecipeTagsNow(recipe))
        return false;
    int column = 3;
    while (rows.next()) {
        const int tagId = rows.value(0).toInt();
        const int count = rows.value(1).toInt();
        if (count <= 0)
            continue;
        if (count != 1) {
            QList<QVariant> members;
            s->arrayTagValue(tagId, members);
            for (int i = 0; i < count; ++i) {
                // An array that returns fewer members than ArrayCount leaves the remaining columns
                // as loaded: with a count of 4 and 3 members, the fourth column keeps its stored
                // value.
                if (i < members.size())
                    data.setValue(column + i, members.at(i));
            }
            column += count;
        } else {
            data.setValue(column++, s->tagValue(tagId));
        }
    }
    return RecipeRecordStore::saveDataRecord(data, recipe, false, true);
}

bool RecipeManager::readRecipeTagsNow(int recipe)
{
    // What the controller holds at this moment, not what the last poll
    // left: a recipe's tags need not stand on the screen shown (an array
    // beside its single members is polled by no screen at all), and a value
    // the controller did not answer is no value to store.
    QList<int> tags;
    if (!recipeTagIds(recipe, tags))
        return false;
    for (int t : qAsConst(tags)) {
        if (!service()->readTagSync(t)) {
            PANEL_DEBUG << "recipe" << recipe << "not saved: tag" << t << "was not read from the controller";
            return false;
        }
        // The answer's bytes become the tag's value now, not when the
        // polling thread's notice comes round through the event loop.
        service()->reapplyTagValue(t);
    }
    return true;
}

// 50 ms for every full ten tags, but at least 100 ms. The integer division drops the remainder: 9
// tags give 100, 25 give 100 and 47 give 200.
int RecipeManager::readWaitLimitMs(int tagCount)
{
    return qMax(50 * (tagCount / 10), 100);
}

// Blocks the caller, looking every 10 ms. The state is tested before the first sleep, so a read
// that is already finished costs no time.
bool RecipeManager::waitRecipeTagsRead(int recipe, const QList<int> &tags)
{
    const int limit = readWaitLimitMs(tags.size());
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (service()->recipeReadState(recipe) == 0)
            return true;
        UtilsHelper::sleep(10);
        if (elapsed.elapsed() > limit)
            return false;
    }
}

// Towards the controller the transfer is finished on return and the status tag has its final
// value. In the other direction true just means that the read is under way: the status stays at
// Busy until finishPendingRead() or the retry limit settles it.
bool RecipeManager::transferDataRecordTags(int recipe, int status, bool towardsController)
{
    RecipeState &st = state();
    setStatusTag(status, Busy);
    // An unknown recipe is refused in any case. A known one with its tags disabled is let through
    // while a save is pending, which is how getDataRecordFromPlc() works for it.
    if (!st.tagsEnabled.contains(recipe) || (!st.pendingSave && !st.tagsEnabled.value(recipe))) {
        setStatusTag(status, Failed);
        return false;
    }
    // One controller read at a time: a second one would take the first one's
    // status tag and leave it at busy.
    if (!towardsController && st.readPending) {
        setStatusTag(status, Failed);
        return false;
    }
    QList<int> tags;
    if (!recipeTagIds(recipe, tags) || !service()) {
        setStatusTag(status, Failed);
        return false;
    }
    // Both directions begin with this read and give up when it does not end within the limit from
    // readWaitLimitMs().
    service()->readRecipeTags(tags, true, false);
    if (!waitRecipeTagsRead(recipe, tags)) {
        setStatusTag(status, Failed);
        return false;
    }
    if (!towardsController) {
        // All of this must be set before the slot is called, as it takes the recipe and the status
        // tag from here and returns at once while readPending is false.
        st.pendingRecipeId = recipe;
        st.pendingStatusTagId = status;
        st.readPending = true;
        st.readRetries = 0;
        if (RecipeManager *self = instance())
            self->slot_updateRecipeTags();
        return true;
    }
    for (int t : qAsConst(tags)) {
        UDRuntime::TagNode *node = service()->tagNode(t);
        if (!node || node->id < 0)
            continue;
        // The tag is put online for this one write and then gets its own setting back, so that
        // sending an offline recipe does not switch it online.
        const bool online = node->online.setting();
        node->online = true;
        service()->setTagValue(t, node->value(), 0, 0, true, true, 0, false);
        node->online = online;
    }
    st.pendingRecordId = 0;
    setStatusTag(status, Done);
    return true;
}

bool RecipeManager::setDataRecordTagsToPlc(int recipe, int status)
{
    return transferDataRecordTags(recipe, status, true);
}

bool RecipeManager::getDataRecordTagsFromPlc(int recipe, int status)
{
    return transferDataRecordTags(recipe, status, false);
}

// Calls itself through a timer until the read is finished. The guard lets a call that comes
// without a pending read pass without effect.
void RecipeManager::slot_updateRecipeTags()
{
    RecipeState &st = state();
    if (!st.readPending)
        return;
    if (!service()->isRecipeReadFinished(st.pendingRecipeId)) {
        // Counted before the comparison. If the limit were 4, the fifth unfinished look would give
        // up, after four waits of 500 ms or about 2 seconds.
        if (++st.readRetries <= kReadRetryLimit) {
            QTimer::singleShot(500, this, &RecipeManager::slot_updateRecipeTags);
            return;
        }
        // A controller that never answers ends the operation instead of
        // keeping it (and every later read) pending.
        st.readPending = false;
        st.pendingSave = false;
        st.pendingRecordId = 0;
        setStatusTag(st.pendingStatusTagId, Failed);
        return;
    }
    QList<int> tags;
    if (recipeTagIds(st.pendingRecipeId, tags)) {
        for (int t : qAsConst(tags))
            service()->readTagNow(t);
    }
    // The answers reach the tags through this thread's event loop: the save
    // takes them once the queued updates are applied.
    QTimer::singleShot(kApplyReadsMs, this, &RecipeManager::finishPendingRead);
}

void RecipeManager::finishPendingRead()
{
    RecipeState &st = state();
    // Cleared before the save, while pendingSave stays set until after it: saveDataRecord() relies
    // on that flag to accept a recipe whose tags are disabled. Clearing it earlier would make such
    // a save fail.
    st.readPending = false;
    if (!st.pendingSave) {
        setStatusTag(st.pendingStatusTagId, Done);
        return;
    }
    // No question comes up here, because getDataRecordFromPlc() has already asked where its mode
    // wanted it.
    saveDataRecord(st.pendingRecipeId, st.pendingRecordId, 1, st.pendingStatusTagId);
    st.pendingRecordId = 0;
    st.pendingSave = false;
}

void RecipeManager::slot_tagValueChanged(int tagId, int value)
{
    RecipeView::recipeTagChanged(tagId, value);
}

// ---- loading, saving, transfers ---------------------------------------------------------------

bool RecipeManager::loadDataRecord(int recipe, int record, int status)
{
    setStatusTag(status, Busy);
    // The tests run from left to right, so no tag is written unless the record exists and the
    // recipe's tags are enabled.
    const bool ok = RecipeRecordStore::dataRecordExists(recipe, record) && recipeTagsEnabled(recipe)
        && writeDataRecordToTags(recipe, record, false);
    setStatusTag(status, ok ? Done : Failed);
    return ok;
}

// With byName set, the record number passed in is ignored and replaced by the one found under the
// name. loadDataRecord() then does the work and sets the final status.
bool RecipeManager::loadDataRecordAlpha(int recipe, int record, const QString &name, bool byName, int status)
{
    setStatusTag(status, Busy);
    if (byName) {
        if (name.isEmpty() || !RecipeRecordStore::dataRecordNameExists(recipe, name)) {
            setStatusTag(status, Failed);
            return false;
        }
        record = RecipeRecordStore::dataRecordIdByName(recipe, name);
    } else if (!RecipeRecordStore::dataRecordExists(recipe, record)) {
        setStatusTag(status, Failed);
        return false;
    }
    return loadDataRecord(recipe, record, status);
}

// Unlike loadDataRecord() this does not look at the enabled flag; it asks the service whether the
// recipe's tags are ready and writes with the device flag set.
void RecipeManager::setDataRecordToPlc(int recipe, int record, int, int status)
{
    setStatusTag(status, Busy);
    QList<int> tags;
    const bool ok = RecipeRecordStore::dataRecordExists(recipe, record) && recipeTagIds(recipe, tags) && service()
        && service()->recipeTagsReady(recipe, 0) && writeDataRecordToTags(recipe, record, true);
    setStatusTag(status, ok ? Done : Failed);
}

// Mode 0 refuses to overwrite, 2 asks first and other values overwrite without a question. The
// record must exist already; saveDataRecordAlpha() is the way that can create one.
bool RecipeManager::saveDataRecord(int recipe, int record, int mode, int status)
{
    RecipeState &st = state();
    setStatusTag(status, Busy);
    if (!RecipeRecordStore::dataRecordExists(recipe, record) || !st.tagsEnabled.contains(recipe)) {
        setStatusTag(status, Failed);
        return false;
    }
    if (!st.pendingSave) {
        if (!st.tagsEnabled.value(recipe) || mode == 0) {
            setStatusTag(status, Failed);
            return false;
        }
        if (mode == 2) {
            QString recipeName, recordName;
            RecipeRecordStore::recipeName(recipe, recipeName);
            RecipeRecordStore::findDataRecordName(recipe, record, recordName);
            // Declining is the user's choice and no failure: the status ends at Done and the
            // result is true, although nothing was stored.
            if (!confirm(recipe, record, { recipeName, recordName }, true)) {
                setStatusTag(status, Done);
                return true;
            }
        }
    }
    if (record < 1 || record > 65535 || !storeTagValues(recipe, record)) {
        setStatusTag(status, Failed);
        return false;
    }
    setStatusTag(status, Done);
    RecipeView::updateDataRecordInViews(recipe, record, true);
    return true;
}

void RecipeManager::getDataRecordFromPlc(int recipe, int record, int mode, int status)
{
    RecipeState &st = state();
    setStatusTag(status, Busy);
    // A read still under way keeps its own record: this one is refused.
    if (st.readPending || record < 1 || record > 65535 || !RecipeRecordStore::dataRecordExists(recipe, record)
        || mode == 0) {
        setStatusTag(status, Failed);
        return;
    }
    if (mode == 2) {
        QString recipeName, recordName;
        RecipeRecordStore::recipeName(recipe, recipeName);
        RecipeRecordStore::findDataRecordName(recipe, record, recordName);
        if (!confirm(recipe, record, { recipeName, recordName }, true)) {
            setStatusTag(status, Done);
            return;
        }
    }
    // Set before the transfer, which tests the flag to let a disabled recipe through. If the
    // transfer does not start, both are taken back, or a later plain save would pass for a pending
    // one and skip its tests. Otherwise they stay until the read has ended.
    st.pendingSave = true;
    st.pendingRecordId = record;
    if (!getDataRecordTagsFromPlc(recipe, status)) {
        st.pendingSave = false;
        st.pendingRecordId = 0;
    }
}

void RecipeManager::setRecipeTags(int recipe, int mode, int, int status)
{
    // A recipe counts as present when it has a translated display name or a row in RecipeList.
    if (viewText(QStringLiteral("%1_DisplayName").arg(recipe)).isEmpty() && !recipeExists(recipe)) {
        setStatusTag(status, Failed);
        return;
    }
    // Mode 0 switches online, 1 offline, and other values turn the present state round, which
    // therefore has to be known.
    bool online = mode == 0;
    if (mode != 0 && mode != 1) {
        if (!state().tagsOnline.contains(recipe)) {
            setStatusTag(status, Failed);
            return;
        }
        online = !state().tagsOnline.value(recipe);
    }
    setStatusTag(status, setRecipeTagsOnline(recipe, online) ? Done : Failed);
}

bool RecipeManager::setRecipeTagsOnline(int recipe, bool online)
{
    RecipeState &st = state();
    if (st.tagsOnline[recipe] == online)
        return true;
    QSqlQuery q;
    // Bit 0 of the flags allows switching at all. With it clear, the change is refused in both
    // directions.
    if (runBound(q, QStringLiteral("select SynchronizeOffline from RecipeList where Id=?"), { recipe })) {
        while (q.next()) {
            if ((q.value(0).toInt() & 1) == 0)
                return false;
        }
    }
    QList<int> tags;
    if (!recipeTagIds(recipe, tags) || !service())
        return false;
    for (int t : qAsConst(tags))
        service()->setTagOnline(t, online);
    // Noted before the read below starts. Coming back online fetches the controller's values
    // without a status tag, and a read that is refused does not undo the switch.
    st.tagsOnline[recipe] = online;
    if (online)
        getDataRecordTagsFromPlc(recipe, -1);
    return true;
}

// Asks one of two questions. For overwriting it uses the two names, or the bare numbers when no
// names are given. For removal, 0 stands for all recipes or all records, and an unknown recipe or
// record returns false without a dialog, just as if the user had declined.
bool RecipeManager::confirm(int recipe, int record, const QStringList &names, bool overwrite)
{
    QString question;
    if (overwrite) {
        // Both names go in with one arg() call, so a name that itself contains "%2" is not filled
        // in again.
        question = names.size() == 2
            ? QCoreApplication::translate("RecipeView", "Overwrite %1 %2 ?").arg(names.at(0), names.at(1))
            : QCoreApplication::translate("RecipeView", "Overwrite Recipe%1 DataRecord%2 ?").arg(recipe).arg(record);
    } else {
        QString recipeText = QCoreApplication::translate("RecipeView", "All Recipes");
        if (recipe != 0) {
            recipeText = viewText(QStringLiteral("%1_DisplayName").arg(recipe));
            if (recipeText.isEmpty())
                return false;
        }
        QString recordText = QCoreApplication::translate("RecipeView", "All DataRecords");
        if (record != 0) {
            bool found = false;
            recordText = recordDisplayName(recipe, record, &found);
            if (!found)
                return false;
        }
        question = QCoreApplication::translate("RecipeView", "Be sure to remove %1's %2?").arg(recipeText, recordText);
    }
    ConfirmDialog dialog(question, HMIMetaInfo::mainWidget());
    return dialog.exec() == 1;
}

// ---- creating, naming, deleting -----------------------------------------------------------------

bool RecipeManager::createRecord(int recipe, int record, const QString &name)
{
    // createDefaultDataRecord(), createNamedDataRecord() and setDataRecord() all end here. The
    // name serves as display name too, and the tags' present values play no part.
    RecipeDataRecord data;
    if (!RecipeRecordStore::initDataRecord(data, recipe))
        return false;
    data.name = name;
    data.displayName = name;
    data.id = record;
    RecipeRecordStore::applyDefaultValues(data, recipe);
    return RecipeRecordStore::insertDataRecord(data, recipe);
}

// Record "7" is named "DATA_7". Text that is no number becomes 0 through toInt().
bool RecipeManager::createDefaultDataRecord(const QString &recipe, const QString &record)
{
    return createRecord(recipe.toInt(), record.toInt(), QStringLiteral("DATA_") + record);
}

bool RecipeManager::createNamedDataRecord(int recipe, int record, const QString &name)
{
    return createRecord(recipe, record, name);
}

// Keeps asking until a record is created, the user cancels or the numbers run out. A name that is
// taken brings a message and then the input dialog again.
bool RecipeManager::newDataRecord(int recipe, int status)
{
    setStatusTag(status, Busy);
    if (recipe >= 1 && !recipeExists(recipe))
        return false;
    const QString title = QCoreApplication::translate("RecipeView", "New data record");
    for (;;) {
        InputDialog dialog(title, HMIMetaInfo::mainWidget());
        if (dialog.exec() != 1)
            return false;
        const QString name = dialog.text();
        if (RecipeRecordStore::dataRecordNameExists(recipe, name)) {
            QSSMessageBox box(2, title, QCoreApplication::translate("RecipeView", "Data record name already assigned"),
                              HMIMetaInfo::mainWidget());
            box.exec();
            continue;
        }
        // One above the highest number in use, so gaps are not filled: with 1, 2 and 9 taken, the
        // next is 10.
        const int id = RecipeRecordStore::maxDataRecordId(recipe) + 1;
        if (id > kMaxNewRecordId) {
            const QString text = QCoreApplication::translate("RecipeView", "Data record number beyond the maximum limit")
                + QLatin1Char('(') + QCoreApplication::translate("RecipeView", "maximum")
                + QStringLiteral(" %1").arg(kMaxNewRecordId) + QLatin1Char(')');
            QSSMessageBox box(2, title, text, HMIMetaInfo::mainWidget());
            box.setFixedWidth(330);
            box.exec();
            return false;
        }
        if (id >= 1 && createNamedDataRecord(recipe, id, name)) {
            RecipeView::updateDataRecordInViews(recipe, id, true);
            setStatusTag(status, Done);
            return true;
        }
    }
}

// Saves the tags into a record given by number or by name and can create it first. noQuestion
// silences the question about creating; whether an existing record may be overwritten is decided
// by mode, as in saveDataRecord().
bool RecipeManager::saveDataRecordAlpha(int recipe, int record, const QString &name, bool byName, int mode,
                                        bool noQuestion, int status)
{
    RecipeState &st = state();
    setStatusTag(status, Busy);
    bool created = false;
    if (!byName) {
        if (!RecipeRecordStore::dataRecordExists(recipe, record)) {
            if (!noQuestion
                && !ConfirmDialog(QCoreApplication::translate("RecipeView", "Data record does not exist, create it?"),
                                  HMIMetaInfo::mainWidget())
                        .exec()) {
                setStatusTag(status, Failed);
                return false;
            }
            created = createDefaultDataRecord(QString::number(recipe), QString::number(record));
        }
    } else {
        if (name.isEmpty()) {
            setStatusTag(status, Failed);
            return false;
        }
        if (!RecipeRecordStore::dataRecordNameExists(recipe, name)) {
            if (!noQuestion
                && !ConfirmDialog(
                        QCoreApplication::translate("RecipeView", "Data record '%1' does not exist, create it?").arg(name),
                        HMIMetaInfo::mainWidget())
                        .exec()) {
                setStatusTag(status, Failed);
                return false;
            }
            created = createNamedDataRecord(recipe, RecipeRecordStore::maxDataRecordId(recipe) + 1, name);
        }
        // Looked up after the possible creation, so that it finds the number of a new record as
        // well.
        record = RecipeRecordStore::dataRecordIdByName(recipe, name);
    }
    if (!st.tagsEnabled.contains(recipe)) {
        setStatusTag(status, Failed);
        return false;
    }
    if (!st.pendingSave) {
        if (!st.tagsEnabled.value(recipe)) {
            setStatusTag(status, Failed);
            return false;
        }
        if (RecipeRecordStore::dataRecordExists(recipe, record)) {
            if (mode == 0) {
                setStatusTag(status, Failed);
                return false;
            }
            // A record made a moment ago holds nothing of the user's yet, so the overwrite
            // question is left out for it.
            if (mode == 2 && !created) {
                QString recipeName, recordName;
                RecipeRecordStore::recipeName(recipe, recipeName);
                RecipeRecordStore::findDataRecordName(recipe, record, recordName);
                if (!confirm(recipe, record, { recipeName, recordName }, true)) {
                    setStatusTag(status, Done);
                    return true;
                }
            }
        }
    }
    if (record >= 1 && record <= 65535 && storeTagValues(recipe, record)) {
        setStatusTag(status, Done);
        RecipeView::updateDataRecordInViews(recipe, record, true);
        return true;
    }
    setStatusTag(status, Failed);
    return false;
}

// Recipe 0 means all recipes and record 0 all records of a recipe. Existence is tested just for
// numbers above 0.
bool RecipeManager::deleteDataRecord(int recipe, int record, bool ask, int, int status)
{
    setStatusTag(status, Busy);
    if (recipe > 0 && (!recipeExists(recipe) || (record > 0 && !RecipeRecordStore::dataRecordExists(recipe, record)))) {
        setStatusTag(status, Failed);
        return false;
    }
    if (ask && !confirm(recipe, record, {}, false)) {
        // A declined question ends at Done, but the result is false because nothing was deleted.
        setStatusTag(status, Done);
        return false;
    }
    if (recipe != 0) {
        const bool ok = RecipeRecordStore::deleteDataRecords(recipe, record, true);
        setStatusTag(status, ok ? Done : Failed);
        if (ok)
            RecipeView::updateDataRecordInViews(recipe, record, false);
        return ok;
    }
    QSqlQuery q;
    if (!q.exec(QStringLiteral("select Id from RecipeList where Id > 0"))) {
        setStatusTag(status, Failed);
        return false;
    }
    bool allDeleted = true;
    while (q.next()) {
        const int id = q.value(0).toInt();
        // The first recipe that fails ends the loop. The recipes before it stay deleted and their
        // views have already been updated.
        if (!RecipeRecordStore::deleteDataRecords(id, record, true)) {
            allDeleted = false;
            break;
        }
        RecipeView::updateDataRecordInViews(id, record, false);
    }
    // A recipe whose records stay is a failure, also when deleting them all.
    setStatusTag(status, allDeleted ? Done : Failed);
    return allDeleted;
}

// Asks no question, sets no status tag and updates no view; that is left to the caller.
bool RecipeManager::deleteDataRecordByName(int recipe, const QString &name)
{
    const int id = RecipeRecordStore::dataRecordIdByName(recipe, name);
    return RecipeRecordStore::dataRecordExists(recipe, id) && RecipeRecordStore::deleteDataRecords(recipe, id, true);
}

void RecipeManager::dataRecordName(int recipe, int record, int recipeNameTag, int recordNameTag, int status)
{
    setStatusTag(status, Busy);
    const QString missing = QStringLiteral("##########");
    QString recipeText = viewText(QStringLiteral("%1_DisplayName").arg(recipe));
    bool found = false;
    QString recordText = recordDisplayName(recipe, record, &found);
    if (!found)
        recordText = missing;
    if (recipeText.isEmpty())
        recipeText = missing;
    // Both name tags are written even when the record is missing, so that they show the
    // placeholder and not the name from an earlier call. The status depends on the record alone.
    writeTag(recipeNameTag, recipeText);
    writeTag(recordNameTag, recordText);
    setStatusTag(status, found ? Done : Failed);
}

// Returns the new record's name, or the text "error" when it could not be created. Prefix "Batch"
// and free number 12 give "Batch_12".
QString RecipeManager::setDataRecord(int recipe, const QString &prefix)
{
    // Ids stay unique over all recipes, as the CSV import hands them out.
    RecipeRecordCache ids;
    const int id = ids.firstFreeId();
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(id);
    return createRecord(recipe, id, name) ? name : QStringLiteral("error");
}

// An invalid QVariant means that the names could not be read; a recipe without records gives a
// valid, empty list.
QVariant RecipeManager::allDataRecordNames(int recipe)
{
    QVariantList list;
    if (!RecipeRecordStore::allDataRecordDisplayNames(recipe, list))
        return QVariant();
    QStringList names;
    for (const QVariant &v : qAsConst(list))
        names << v.toString();
    return names;
}

// Moves one element between a record and a tag; write means into the record. The result is 1 for a
// stored write, while the other direction returns 0 even after filling the tag.
int RecipeManager::accessDataRecordItem(int recipe, const QString &recordName, const QString &elementName, int tagId,
                                        bool write)
{
    HMIService *s = service();
    QSqlQuery q;
    int elementType = -1;
    if (runBound(q, QStringLiteral("select TagType from Elements where RecipeId = ? and Name = ? ORDER BY rowid"),
                 { recipe, elementName })
        && q.next())
        elementType = q.value(0).toInt();
    // The tag must have the element's own type. An element that is not found leaves -1 here.
    if (!s || s->tagDataType(tagId) != elementType)
        return 0;
    if (!runBound(q, QStringLiteral("select ArrayCount,Name from Elements where RecipeId = ? ORDER BY rowid"), { recipe }))
        return 0;
    int offset = 0;
    int count = -1;
    while (q.next()) {
        if (q.value(1).toString() == elementName) {
            count = q.value(0).toInt();
            break;
        }
        // Adds up the columns of the rows before the element. After counts of 1 and 4 the offset
        // is 5 and the column 8. Negative counts add nothing, matching the walks that skip such
        // rows.
        offset += qMax(q.value(0).toInt(), 0);
    }
    const int record = RecipeRecordStore::dataRecordIdByName(recipe, recordName);
    RecipeDataRecord data;
    if (count <= 0 || record < 0 || !RecipeRecordStore::initDataRecord(data, recipe)
        || !RecipeRecordStore::loadDataRecord(data, recipe, record, false))
        return 0;
    const int column = offset + 3;
    if (!write) {
        if (count == 1) {
            s->setTagValue(tagId, data.value(column), 0, 0, true, true, 0, false);
        } else {
            QList<QVariant> members;
            for (int i = 0; i < count; ++i)
                members << data.value(column + i);
            s->setArrayTagValue(tagId, members, count, false, false);
        }
        return 0;
    }
    // The whole record was loaded above, so saving it changes this element's columns and leaves
    // the others as they were.
    if (count == 1) {
        data.setValue(column, s->tagValue(tagId));
    } else {
        QList<QVariant> members;
        s->arrayTagValue(tagId, members);
        for (int i = 0; i < count && i < members.size(); ++i)
            data.setValue(column + i, members.at(i));
    }
    return RecipeRecordStore::saveDataRecord(data, recipe, false, true) ? 1 : 0;
}

// ---- CSV files --------------------------------------------------------------------------------

void RecipeManager::importDataRecords(const QString &path, int status)
{
    setStatusTag(status, Busy);
    // The import reports success as 0, as do the other RecipeCsvFile calls here that are compared
    // with 0.
    if (RecipeCsvFile::importDataRecords(path) != 0) {
        setStatusTag(status, Failed);
        return;
    }
    setStatusTag(status, Done);
    // The caller names no recipe for this import, so the one whose views need refreshing is taken
    // from the file's header.
    RecipeView::refreshRecipeInViews(RecipeCsvFile::headerRecipeId(path));
}

void RecipeManager::importSingleDataRecords(int recipe, const QString &path, int status)
{
    setStatusTag(status, Busy);
    if (RecipeCsvFile::importRecipeDataRecords(recipe, path) != 0) {
        setStatusTag(status, Failed);
        return;
    }
    setStatusTag(status, Done);
    RecipeView::refreshRecipeInViews(recipe);
}

void RecipeManager::exportDataRecords(int recipe, const QString &dir, const QString &codec, int status,
                                      const QString &fileName)
{
    setStatusTag(status, Busy);
    // The recipe is looked up first, so that no export is started for an unknown number.
    const bool ok = recipeExists(recipe) && RecipeCsvFile::exportDataRecords(dir, recipe, codec, fileName) == 0;
    setStatusTag(status, ok ? Done : Failed);
}

void RecipeManager::exportSingleDataRecords(int recipe, int record, const QString &dir, const QString &codec,
                                            int status, const QString &fileName)
{
    setStatusTag(status, Busy);
    bool ok = recipeExists(recipe) && RecipeRecordStore::dataRecordExists(recipe, record);
    if (ok) {
        // The export takes the record by its name, so the number is translated after its existence
        // has been confirmed.
        const QString name = RecipeRecordStore::dataRecordName(recipe, record);
        ok = RecipeCsvFile::exportDataRecord(dir, recipe, name, codec, fileName) == 0;
    }
    setStatusTag(status, ok ? Done : Failed);
}
