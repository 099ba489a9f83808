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
    // Set when the window changed under a running query: once it ends, the
    // cancel is lifted and the trend repainted, so it asks for its new window.
    std::atomic<bool> requery { false };
    // The plot's width in pixels and its x mode, from the layout: a first
    // query of a time window much longer than the plot is wide fetches one
    // first, lowest, highest and last value per pixel column instead of rows.
    std::atomic<int> pixelWidth { 0 };
    std::atomic<int> xMode { 0 };

    // A summarised series holds few of its rows: the row at the ruler's
    // second is looked up on its own, so that the ruler reads a logged value.
    // The second asked for by the GUI thread, -1 for none.
    std::atomic<qint64> rulerWanted { -1 };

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
    // Seconds a drawn point may stand for (1 for rows): neighbours of a
    // summarised series lie up to one column apart without a gap between.
    int drawnBucket = 1;
    // The row at a second of a summarised series (found or not), -1 for none.
    qint64 rulerDrawnSecond = -1;
    bool rulerDrawnFound = false;
    double rulerDrawnValue = 0;

    // Under `mutex`.
    QMutex mutex;
    qint64 newestFetched = -1;
    QList<double> fetchedValues;
    QList<qint64> fetchedTimes;
    // Seconds of one summarised column of the fetched series; 1 for rows.
    int fetchedBucket = 1;
    qint64 rulerFetchedSecond = -1;
    bool rulerFetchedFound = false;
    double rulerFetchedValue = 0;
};

#endif
