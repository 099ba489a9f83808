#ifndef TRENDSAMPLE_H
#define TRENDSAMPLE_H

#include <QList>
#include <QtGlobal>

// One sample of a real-time or bit trend: its value, the panel clock's time
// (ms since the epoch) and its pixel row inside the plot. Lists of samples
// hold the newest first.
struct TrendSample
{
    double value = 0.0;
    qint64 time = 0;
    double y = 0.0;
};

using TrendSampleList = QList<TrendSample>;

#endif
