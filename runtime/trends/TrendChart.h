#ifndef TRENDCHART_H
#define TRENDCHART_H

class Trend;

// What the trend manager needs of a trend view's chart: the trends of its
// key, handed over once, and a repaint when they changed. The manager holds
// charts only as pointers; a view unregisters its chart before it goes.
class TrendChart
{
public:
    virtual ~TrendChart() = default;

    virtual void addTrend(Trend *trend, int index) = 0;
    virtual void slot_update() = 0;
};

#endif
