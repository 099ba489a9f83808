#ifndef RECIPERECORDCACHE_H
#define RECIPERECORDCACHE_H

#include "CachedDataRecord.h"
#include "RecipeLayout.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <deque>
#include <functional>

// Sequential and random access to all data records of one recipe through a
// window of consecutive records (in rowid order), loaded page by page.
// Used by one thread; changed records are written back by flush(), by
// reset() and when the cache is dropped.
class RecipeRecordCache
{
public:
    // Told of every page statement: the first position asked and the rows read.
    using PageObserver = std::function<void(int offset, int rows)>;

    static constexpr int kPageStep = 128;
    static constexpr int kMaxRecords = 10000;

    RecipeRecordCache() = default;
    ~RecipeRecordCache();

    bool open(int recipeId, int windowLimit);
    void reset();
    int count() const;

    QVariant value(int position, int column);
    int recordData(int position, char *buffer, int size);
    const CachedDataRecord &recordAt(int position) const;
    void ensureWindow(int position, bool force);
    bool flush();
    int firstFreeId();
    bool appendRecord(const DataRecord &record);
    bool saveByName(const DataRecord &record);
    // The stored row of that name (the first in row order), through an index
    // of the recipe's names loaded once per opening.
    bool findByName(const QString &name, DataRecord &record, bool withData);

    const RecipeLayout &layout() const { return m_layout; }
    int recipeId() const { return m_recipeId; }
    int windowLimit() const { return m_windowLimit; }
    int windowStart() const { return m_windowStart; }
    int windowCount() const { return m_window.size(); }
    int total() const { return m_total; }
    bool isDirty() const { return m_dirty; }

    void setPageObserver(PageObserver observer) { m_pageObserver = std::move(observer); }

private:
    Q_DISABLE_COPY(RecipeRecordCache)

    CachedDataRecord *takeRecord();
    void giveBack(CachedDataRecord *record);
    int loadPage(int offset, int count, QVector<CachedDataRecord *> &into);
    bool writeBack(CachedDataRecord &record);
    void loadUsedIds();
    void loadNames();

    struct NamedRow
    {
        qint64 rowId = 0;
        int id = -1;
        QString displayName;
    };

    RecipeLayout m_layout;
    int m_recipeId = -1;
    int m_windowLimit = 0;
    int m_windowStart = 0;
    QVector<CachedDataRecord *> m_window;
    int m_total = 0;
    bool m_dirty = false;
    QSet<int> m_usedIds;
    QHash<QString, NamedRow> m_names;
    bool m_namesLoaded = false;
    std::deque<QVector<CachedDataRecord>> m_blocks;
    QVector<CachedDataRecord *> m_free;
    CachedDataRecord m_empty;
    PageObserver m_pageObserver;
};

#endif
