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
// the count, the lowest and highest value and the first and last row.
//
// The log's time index only finds which row numbers hold the window; those
// rows are then read in table order, which costs a fraction of looking each
// one up from the index. As logged, the window is one stretch of the ring
// from its earliest row to its latest (two index lookups); while it is read,
// the window's rows are counted in the index, and should the stretch miss
// some (the clock was set back while logging), the lowest and highest row
// numbers of the window on either side of the ring's newest row are sought
// in the index and those are read instead. Rows come in ring order, not time
// order: each row finds its column by its time, rows outside the window are
// dropped, and rows of one time are told apart by row number, as the index
// orders them.
// Read through SQLite's own interface, so that no row costs a QVariant or a
// QString.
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

    // The row numbers of a window (bound: the ring's newest row number, the
    // window's first and last time): the lowest and highest above the newest
    // row (written before the ring last wrapped), then at or below it.
    QString boundsStatement() const;
    // The window's earliest (or latest) row by the time index (bound: the
    // window's first and last time).
    QString edgeStatement(bool latest) const;
    // The window's rows in the time index (bound: its first and last time).
    QString countStatement() const;
    // The log's lowest and highest row number.
    QString spanStatement() const;
    // The rows of all tags (bound: a first and last row number).
    QString statement() const;
    // The columns of the window from fromMs to endText, stepMs each.
    static int columnCount(qint64 fromMs, qint64 stepMs, const QString &endText);
    // Appends each tag's column of the window that holds rows to `columns`,
    // in column order. With a partner pool, the later half of a long
    // window's rows is read on the partner's thread, over the connection
    // `connect` gives there. `stop` is asked now and then; a stopped read
    // appends nothing. False when the log cannot be read.
    bool readAll(const QSqlDatabase &db, QThreadPool *partner, const std::function<QSqlDatabase()> &connect,
                 qint64 fromMs, qint64 stepMs, const QString &endText, std::vector<Column> &columns,
                 const std::function<bool()> &stop) const;

    // A window of fewer columns is read by one thread.
    static constexpr int SplitColumns = 64;
    // The partner's half is given up (and the read failed) after this long.
    static constexpr int PartnerWaitMs = 20000;
    // Cells (columns times tags) a read may sum up; a window of more fails.
    static constexpr qint64 MaxCells = 1 << 22;

private:
    int m_logNumber;
    QList<int> m_tagIds;
};

#endif
