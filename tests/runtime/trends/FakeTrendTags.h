/*
 * Answers the TrendTags interface from public hashes that a test fills, and keeps a list of writes
 * and of the tags registered for management. A written value also enters the hash, so later reads
 * see it. logDatabase() may be called from several threads: the mutex guards its connection names
 * and thread set, but not the hashes, which should be filled before other threads start.
 */
#ifndef FAKETRENDTAGS_H
#define FAKETRENDTAGS_H

#include "TrendTags.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>

// Tag values, arrays and data-log files of the trend tests. Data logs are
// SQLite files by log number; each thread that asks gets its own connection.
class FakeTrendTags : public TrendTags
{
public:
    QHash<int, QVariant> values;
    QHash<int, QList<double>> arrays;
    QHash<int, int> types;
    QList<QPair<int, QVariant>> writes;
    QSet<int> manageTags;
    QSet<int> xyTags;
    QHash<int, QString> logFiles;

    // A tag without a value reads as "#####", not as an invalid variant.
    QVariant value(int tagId) override { return values.value(tagId, QStringLiteral("#####")); }
    int dataType(int tagId) override { return types.value(tagId, 3); }
    bool arrayDoubles(int tagId, QList<double> *out) override
    {
        if (!arrays.contains(tagId))
            return false;
        *out = arrays.value(tagId);
        return true;
    }
    bool write(int tagId, const QVariant &value) override
    {
        writes.append({ tagId, value });
        values.insert(tagId, value);
        return true;
    }
    void addTrendManageTag(int tagId) override { manageTags.insert(tagId); }
    int arrayCount(int tagId) override { return arrays.contains(tagId) ? qMax(1, arrays.value(tagId).size()) : 1; }
    void addXyManageTag(int tagId) override { xyTags.insert(tagId); }
    QSqlDatabase logDatabase(int logId) override
    {
        QMutexLocker lock(&m_mutex);
        // Noted before the look-up, so a thread asking for an unknown log counts too.
        m_queryThreads.insert(QThread::currentThread());
        if (!logFiles.contains(logId))
            return QSqlDatabase();
        // Qt allows a connection to be used only in the thread that created it, hence the thread
        // in the name.
        const QString name = QStringLiteral("trendtest_%1_%2")
                                 .arg(quintptr(QThread::currentThread()))
                                 .arg(logFiles.value(logId));
        m_connections.insert(name);
        // The false keeps Qt from opening the connection; opening is left to the caller.
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name, false);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(logFiles.value(logId));
        return db;
    }

    QSet<QThread *> queryThreads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_queryThreads;
    }
    // After the threads that used them ended.
    void removeConnections()
    {
        for (const QString &name : qAsConst(m_connections))
            QSqlDatabase::removeDatabase(name);
        m_connections.clear();
    }

private:
    mutable QMutex m_mutex;
    QSet<QThread *> m_queryThreads;
    QSet<QString> m_connections;
};

#endif
