#ifndef REALTIMECYCLETREND_H
#define REALTIMECYCLETREND_H

#include "Trend.h"
#include "TrendSample.h"

// A tag read every sampling cycle (in 100 ms ticks) on the program's tick.
// While paused the samples go to a side list (or are dropped when the trend
// does not retain them) and join the shown list when it resumes.
class RealtimeCycleTrend : public Trend
{
public:
    explicit RealtimeCycleTrend(TrendTags *tags);

    bool tick(qint64 elapsedMs, QList<int> &dirtyKeys) override;
    int cycleTicks() const override { return m_cycle; }
    void paint(QPainter &painter, const QString &xText, const QString &unused, double axisMaximum,
               double axisMinimum, bool sweep) override;
    void read(const TrendRecord &record) override;
    void setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int xMode,
                     double plotHeight, double pointStep) override;
    void rulerText(double rulerX, QString &text, bool historyMode, bool sweep) override;
    bool isValid() const override { return m_valueTagId != -1; }
    void clear() override { m_shown.clear(); }
    void drawRulerMark(QPainter &painter, double rulerX, const QString &valueText, QPoint &mark) override;
    void setRulerTime(qint64 seconds) override { m_rulerTime = seconds; }
    void setPointOffset(int offset) override { m_pointOffset = offset; }

    void rescale();
    // Finds the first sample to draw and the sub-sample offset for the x text;
    // false when nothing of the list falls in the shown range. `step` becomes
    // the pixels of one sample.
    bool prepareDraw(const TrendSampleList &samples, const QString &xText, double &step);

    const TrendSampleList &shownSamples() const { return m_shown; }
    const TrendSampleList &sideSamples() const { return m_side; }
    int firstDrawnIndex() const { return m_firstDrawn; }
    double subSampleOffset() const { return m_subSampleOffset; }

protected:
    // The cycle where a time axis divides by it: a cycle of 0 counts as one tick.
    int divisorCycle() const { return m_cycle > 0 ? m_cycle : 1; }
    void placeSample(const TrendSample &sample, QList<int> &dirtyKeys);
    void mergeSideList();
    void drawSamples(QPainter &painter, const TrendSampleList &samples, int count, double step, bool hangFromEnd);
    void applyPen(QPainter &painter) const;
    double drawnY(const TrendSample &sample) const;

    TrendSampleList m_shown;
    TrendSampleList m_side;
    int m_valueTagId = -1;
    int m_cycle = 0;
    double m_savedStep = 0.0;
    double m_scrollOffset = 0.0;
    int m_pointOffset = 0;
    qint64 m_rulerTime = 0;
};

#endif
