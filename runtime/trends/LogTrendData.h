#ifndef LOGTRENDDATA_H
#define LOGTRENDDATA_H

#include <QList>
#include <QMutex>
#include <QVector>

#include <atomic>

// What a log trend shares with the query thread. The fetched series and the
// newest fetched time are guarded by `mutex`; state, cancel, reset and the
// point count are single words both threads touch. The drawn series belong to
// the GUI thread.
class LogTrendData
{
public:
    enum State { Idle = 0, Running = 1, Data = 2, NothingNew = 3, Failed = 4 };

    std::atomic<bool> reset { false };
    std::atomic<bool> cancel { false };
    std::atomic<int> state { Idle };
    std::atomic<int> pointCount { 0 };
    // Set by a query that fetched rows, taken by the next paint.
    std::atomic<bool> fresh { false };

    int logNumber = -1;
    int tagId = -1;
    int refreshPeriod = 2000;
    int gapLimit = 3600;

    // GUI thread.
    int lowestDrawn = 0;
    int highestDrawn = 0;
    QVector<double> drawnValues;
    QList<int> drawnPositions;
    QList<qint64> drawnTimes;

    // Under `mutex`.
    QMutex mutex;
    qint64 newestFetched = -1;
    QList<double> fetchedValues;
    QList<qint64> fetchedTimes;
};

#endif
