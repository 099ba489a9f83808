#ifndef LOGTRENDCOLUMNS_H
#define LOGTRENDCOLUMNS_H

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

class QSqlDatabase;
class QThreadPool;

// The rows of some tags of one data-log table over a time window, summed up
// per column of the window (a fixed number of milliseconds each): per tag,
// the count, the lowest and highest value and the first and last row. One
// pass along the log's time index, read through SQLite's own interface on
// the connection's handle, so that no row costs a QVariant or a QString.
class LogTrendColumns
{
public:
    // Before the process opens any database: SQLite's memory statistics off.
    // They keep one process-wide mutex taken at every allocation, on which
    // the two column readers (and the log writer) waited for each other's
    // page loads. Nothing here reads those statistics.
    static void prepareProcess();

    struct Column
    {
        int index = 0;      // of the column in the window
        int tag = 0;        // index into the tag ids
        int count = 0;
        double lowest = 0;
        double highest = 0;
        qint64 firstTime = -1;   // seconds since the epoch; -1 when not a time
        double firstValue = 0;
        qint64 lastTime = -1;
        double lastValue = 0;
    };

    LogTrendColumns(int logNumber, const QList<int> &tagIds);

    // The statement (bound: the tag ids, the window's first and last time).
    QString statement() const;
    // The columns of the window from fromMs to endText, stepMs each.
    static int columnCount(qint64 fromMs, qint64 stepMs, const QString &endText);
    // Reads the columns [firstColumn, endColumn) of that window and appends
    // each tag's column that holds rows to `columns`, in column order.
    // `stop` is asked now and then; a stopped read appends nothing more.
    // False when the log cannot be read.
    bool read(const QSqlDatabase &db, qint64 fromMs, qint64 stepMs, const QString &endText, int firstColumn,
              int endColumn, std::vector<Column> &columns, const std::function<bool()> &stop) const;
    // Every column of the window. With a partner pool, a long window's later
    // half is read on the partner's thread, over the connection `connect`
    // gives there, while this thread reads the earlier half.
    bool readAll(const QSqlDatabase &db, QThreadPool *partner, const std::function<QSqlDatabase()> &connect,
                 qint64 fromMs, qint64 stepMs, const QString &endText, std::vector<Column> &columns,
                 const std::function<bool()> &stop) const;

    // A window of fewer columns is read by one thread.
    static constexpr int SplitColumns = 64;
    // The partner's half is given up (and the read failed) after this long.
    static constexpr int PartnerWaitMs = 20000;

private:
    int m_logNumber;
    QList<int> m_tagIds;
};

#endif
