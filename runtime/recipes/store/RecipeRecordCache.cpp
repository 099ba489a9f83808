/*
 * Serves the data records of one recipe by position through a sliding window of pooled records, so
 * that the whole table need not be in memory. After open(), value() and recordData() pass through
 * ensureWindow(), which flushes pending changes, keeps the overlap with the old window and reads
 * the rest through loadPage(). Changed records carry a flag of their own and raise m_dirty, which
 * is what flush() looks at before it writes them. Two lookups, used ids and names, are filled on
 * demand and dropped by reset().
 */
#include "RecipeRecordCache.h"

#include "PanelDebug.h"
#include "RecipeRecordStore.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cstring>

namespace {

constexpr int kPoolBlock = 1024;

bool contains(int start, int count, int position)
{
    return position >= start && position < start + count;
}

} // namespace

RecipeRecordCache::~RecipeRecordCache()
{
    // Changes that only sit in the window (rewrites of short blobs, copies
    // made by saveByName, write-backs a failure left over) must reach the table.
    flush();
}

bool RecipeRecordCache::open(int recipeId, int windowLimit)
{
    // The flush inside reset() writes under the old recipe id, so it has to run before id and
    // layout are replaced.
    reset();
    m_recipeId = -1;
    m_total = 0;
    if (!RecipeRecordStore::loadRecipeLayout(recipeId, m_layout))
        return false;
    m_recipeId = recipeId;
    m_windowLimit = windowLimit;
    // count() filters by m_recipeId, which therefore has to be set first.
    m_total = count();
    return true;
}

// Empties window and lookups but leaves recipe id, layout and total alone, so the next access
// simply loads a new window.
void RecipeRecordCache::reset()
{
    flush();
    for (CachedDataRecord *record : qAsConst(m_window))
        giveBack(record);
    m_window.clear();
    m_windowStart = 0;
    m_usedIds.clear();
    m_names.clear();
    m_namesLoaded = false;
}

int RecipeRecordCache::count() const
{
    QSqlQuery q(RecipeRecordStore::database());
    q.prepare(QStringLiteral("select count(*) from DataRecords where recipeId=?"));
    q.addBindValue(m_recipeId);
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

// Clears just the changed flag: a recycled record may still hold the name, id and bytes of an
// earlier row, so the caller has to fill in all of them.
CachedDataRecord *RecipeRecordCache::takeRecord()
{
    if (m_free.isEmpty()) {
        // Window and free list hold raw pointers into the blocks. Appending to a deque does not
        // move the blocks already in it, so these pointers stay valid.
        m_blocks.emplace_back(kPoolBlock);
        QVector<CachedDataRecord> &block = m_blocks.back();
        m_free.reserve(m_free.size() + kPoolBlock);
        // Filled backwards, so that takeLast() hands out index 0 first.
        for (int i = kPoolBlock - 1; i >= 0; --i)
            m_free.append(&block[i]);
    }
    CachedDataRecord *record = m_free.takeLast();
    record->dataChanged = false;
    return record;
}

void RecipeRecordCache::giveBack(CachedDataRecord *record)
{
    if (record->dataChanged)
        PANEL_DEBUG << "data record" << record->id << "of recipe" << m_recipeId << "left the cache unsaved";
    record->dataChanged = false;
    m_free.append(record);
}

// Appends up to count rows, starting at position offset, and returns how many came: fewer at the
// table's end, 0 on failure.
int RecipeRecordCache::loadPage(int offset, int count, QVector<CachedDataRecord *> &into)
{
    if (count <= 0 || m_recipeId < 0)
        return 0;
    QSqlQuery q(RecipeRecordStore::database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select Name,DisplayName,Id,Data from DataRecords where recipeId=? "
                             "ORDER BY rowid limit ? offset ?"));
    q.addBindValue(m_recipeId);
    q.addBindValue(count);
    q.addBindValue(offset);
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        if (m_pageObserver)
            m_pageObserver(offset, 0);
        return 0;
    }
    int rows = 0;
    while (q.next()) {
        CachedDataRecord *record = takeRecord();
        record->data.resize(m_layout.dataSize);
        record->name = q.value(0).toString();
        record->displayName = q.value(1).toString();
        record->id = q.value(2).toInt();
        const int copied = RecipeRecordStore::fitData(q.value(3).toByteArray(), record->data.data(),
                                                      record->data.size());
        // The blob gave fewer bytes than the layout needs and fitData() zeroed the rest. Marking
        // the record makes the next flush store it at full length.
        if (copied != m_layout.dataSize) {
            record->dataChanged = true;
            m_dirty = true;
        }
        into.append(record);
        ++rows;
    }
    if (m_pageObserver)
        m_pageObserver(offset, rows);
    return rows;
}

// Moves or grows the window until it covers position. With a limit of 1000 and rows 0 to 127
// loaded, asking for 300 grows the count from 128 to 256 to 384; rows 0 to 127 are kept and 256
// rows are read from 128 on.
void RecipeRecordCache::ensureWindow(int position, bool force)
{
    const int s = m_windowStart;
    const int c = m_window.size();
    if ((!force && contains(s, c, position)) || m_recipeId < 0)
        return;
    // Must come before records go back to the pool, since flush() visits just those in the window.
    flush();
    const int limit = m_windowLimit;
    int a = s;
    int n = kPageStep;
    if (c != 0) {
        n = c;
        if (contains(s, limit - c, position) || contains(0, limit, position)) {
            if (s < position) {
                while (n < limit && !contains(a, n, position))
                    n += kPageStep;
            } else {
                // Growing downwards keeps the end fixed: the start drops in steps of 128 and the
                // count is taken from the difference.
                const int e = s + c;
                while (e - a < limit && !contains(a, e - a, position))
                    a -= kPageStep;
                n = e - a;
            }
        }
    }
    // Too far away to grow towards: the window keeps its size and is centred on the position. With
    // 128 records, position 5000 gives a start of 4936.
    if (!contains(a, n, position))
        a = position - n / 2;
    a = qMax(a, 0);
    n = qMin(n, m_total);

    const int overlapStart = qMax(s, a);
    const int overlapEnd = qMin(s + c, a + n);
    const bool overlap = overlapStart < overlapEnd;
    QVector<CachedDataRecord *> kept;
    for (int i = 0; i < c; ++i) {
        if (overlap && contains(overlapStart, overlapEnd - overlapStart, s + i))
            kept.append(m_window.at(i));
        else
            giveBack(m_window.at(i));
    }
    QVector<CachedDataRecord *> window;
    window.reserve(((n + kPoolBlock - 1) / kPoolBlock) * kPoolBlock);
    // Three cases: nothing shared, so the whole range is read; or the gap before the kept records
    // is read, then the one after them. An empty gap costs no statement, as loadPage() returns 0
    // for it.
    if (!overlap) {
        loadPage(a, n, window);
    } else if (loadPage(a, overlapStart - a, window) == overlapStart - a) {
        window += kept;
        loadPage(overlapEnd, a + n - overlapEnd, window);
    } else {
        // A short page before the kept records: the window ends there.
        for (CachedDataRecord *record : qAsConst(kept))
            giveBack(record);
    }
    m_windowStart = a;
    m_window = window;
}

// Gives an invalid QVariant for a position without a record, a negative id or a column outside the
// layout.
QVariant RecipeRecordCache::value(int position, int column)
{
    ensureWindow(position, false);
    const CachedDataRecord &record = recordAt(position);
    if (record.id < 0 || column < 0 || column > m_layout.elements.size() + 2)
        return QVariant();
    switch (column) {
    case 0: return record.name;
    case 1: return record.displayName;
    case 2: return record.id;
    default: return RecipeRecordStore::elementValue(m_layout, column - 3, record.data.constData());
    }
}

int RecipeRecordCache::recordData(int position, char *buffer, int size)
{
    ensureWindow(position, false);
    const CachedDataRecord &record = recordAt(position);
    // A row stored with a negative id still yields its bytes; -1 is for positions outside the
    // window.
    if (record.id < 0 && !contains(m_windowStart, m_window.size(), position))
        return -1;
    const int n = qMin(size, record.data.size());
    if (n > 0)
        std::memcpy(buffer, record.data.constData(), size_t(n));
    return n;
}

// Loads nothing itself. The reference points into the pool, so it is good until the window moves
// or is reset.
const CachedDataRecord &RecipeRecordCache::recordAt(int position) const
{
    if (!contains(m_windowStart, m_window.size(), position))
        return m_empty;
    return *m_window.at(position - m_windowStart);
}

bool RecipeRecordCache::writeBack(CachedDataRecord &record)
{
    // Records with a negative id are never written; clearing the flag stops them from keeping the
    // cache dirty.
    if (record.id < 0) {
        record.dataChanged = false;
        return true;
    }
    QSqlQuery q(RecipeRecordStore::database());
    q.prepare(QStringLiteral("update DataRecords set Data = ? where recipeId=? and Id=?"));
    q.addBindValue(RecipeRecordStore::compressData(record.data));
    q.addBindValue(m_recipeId);
    q.addBindValue(record.id);
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        return false;
    }
    record.dataChanged = false;
    return true;
}

// The result says whether there was anything to write, not whether it succeeded; isDirty() stays
// true after a refused write.
bool RecipeRecordCache::flush()
{
    if (!m_dirty)
        return false;
    bool allWritten = true;
    for (CachedDataRecord *record : qAsConst(m_window)) {
        if (record->dataChanged && !writeBack(*record))
            allWritten = false;
    }
    // A refused write-back stays pending, so that a later flush retries it.
    m_dirty = !allWritten;
    return true;
}

// Not limited to the open recipe: ids are gathered across all recipes in the table.
void RecipeRecordCache::loadUsedIds()
{
    QSqlQuery q(RecipeRecordStore::database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Id from DataRecords where Id > 0 order by Id ASC"))) {
        PANEL_DEBUG << q.lastError().text();
        return;
    }
    while (q.next())
        m_usedIds.insert(q.value(0).toInt());
}

// Finds the smallest gap: with 1, 2 and 4 in use it gives 3. Nothing is reserved, so the same id
// comes back until appendRecord() adds it.
int RecipeRecordCache::firstFreeId()
{
    if (m_usedIds.isEmpty())
        loadUsedIds();
    int k = 1;
    while (m_usedIds.contains(k))
        ++k;
    return k;
}

void RecipeRecordCache::loadNames()
{
    // Set before the query, so a failed load is not repeated until reset().
    m_namesLoaded = true;
    QSqlQuery q(RecipeRecordStore::database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select Name,rowid,Id,DisplayName from DataRecords where recipeId=? ORDER BY rowid"));
    q.addBindValue(m_recipeId);
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        return;
    }
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!m_names.contains(name))
            m_names.insert(name, { q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toString() });
    }
}

bool RecipeRecordCache::findByName(const QString &name, DataRecord &record, bool withData)
{
    if (!m_namesLoaded)
        loadNames();
    const auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return false;
    record.name = name;
    record.id = it->id;
    record.displayName = it->displayName;
    // The bytes come at the length stored in the blob, not fitted to the layout.
    return !withData || RecipeRecordStore::loadDataAt(it->rowId, record.data);
}

bool RecipeRecordCache::appendRecord(const DataRecord &record)
{
    qint64 rowId = 0;
    if (!RecipeRecordStore::insertDataRecord(record, m_recipeId, &rowId))
        return false;
    if (m_namesLoaded && !m_names.contains(record.name))
        m_names.insert(record.name, { rowId, record.id, record.displayName });
    if (m_usedIds.isEmpty())
        loadUsedIds();
    m_usedIds.insert(record.id);
    // Only a window that reaches the table's end may take the new row, so
    // that window positions keep following the table's row order.
    if (m_windowStart + m_window.size() == m_total) {
        CachedDataRecord *copy = takeRecord();
        copy->name = record.name;
        copy->displayName = record.displayName;
        copy->id = record.id;
        copy->data = record.data;
        m_window.append(copy);
    }
    ++m_total;
    return true;
}

bool RecipeRecordCache::saveByName(const DataRecord &record)
{
    if (record.data.size() != m_layout.dataSize)
        return false;
    // Window copies are changed as well, or later reads would show the old bytes and a pending
    // flush could write them back.
    for (CachedDataRecord *cached : qAsConst(m_window)) {
        if (cached->name == record.name) {
            cached->data = record.data;
            cached->dataChanged = true;
            m_dirty = true;
        }
    }
    if (!m_namesLoaded)
        loadNames();
    DataRecord stored = record;
    const auto it = m_names.constFind(record.name);
    if (it != m_names.constEnd()) {
        // The stored display name stays; name and data are replaced.
        stored.id = it->id;
        stored.displayName = it->displayName;
        return RecipeRecordStore::updateDataRecordAt(it->rowId, stored);
    }
    // The limit applies to new names; existing ones can still be replaced when the recipe is full.
    if (m_total >= kMaxRecords)
        return false;
    stored.displayName = stored.name;
    stored.id = firstFreeId();
    return appendRecord(stored);
}
