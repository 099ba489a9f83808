#ifndef LOGTREND_H
#define LOGTREND_H

#include "Trend.h"

#include <QList>
#include <QPair>
#include <QPolygonF>
#include <QString>

#include <memory>

class LogTrendData;
class QThreadPool;
class TrendThreadHelper;

// The rows of one tag in a data-log table, fetched by the query thread and
// handed to the drawing side under the data's lock.
class LogTrend : public Trend
{
public:
    LogTrend(TrendTags *tags, TrendThreadHelper *queryThread);
    ~LogTrend() override;

    bool tick(qint64 elapsedMs, QList<int> &dirtyKeys) override;
    void paint(QPainter &painter, const QString &xText, const QString &unused, double axisMaximum,
               double axisMinimum, bool sweep) override;
    void setShown(bool shown) override;
    void prefetch(const QString &xText) override;
    void read(const TrendRecord &record) override;
    void setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int xMode,
                     double plotHeight, double pointStep) override;
    void rulerText(double rulerX, QString &text, bool historyMode, bool sweep) override;
    bool isValid() const override;
    void setRulerTime(qint64 seconds) override;

    // Query thread: reads the rows up to `endText` into the fetched series.
    void query(const QString &endText);
    // Query thread: the queries of several trends, each up to its own end
    // text; trends of one log with the same window walk the rows once. With
    // a partner pool, long summarised windows are read in two halves at once.
    static void queryAll(const QList<QPair<LogTrend *, QString>> &requests, QThreadPool *partner = nullptr);
    // GUI thread, from the paint of a dirty trend (which queues the next
    // query) or of one whose query just delivered rows (which does not).
    void takeDataByPoint(int start, bool queueNext = true);
    void takeDataByTime(const QString &endText, bool queueNext = true);
    void cancelQuery();

    LogTrendData &data() const { return *m_data; }
    int gapLimit() const;
    // The gap limit of the drawn series: at least one summarised column.
    int drawnGapLimit() const;
    int refreshPeriod() const;

private:
    void resetDrawn();
    bool rulerTimeDrawn() const;
    void summarisedRulerText(QString &text);
    void queueQuery(const QString &endText);
    QList<QPolygonF> polylines(double windowHeight) const;
    QList<QPolygonF> staircases() const;
    double yOf(double value) const;
    double xOf(int position) const { return m_xStart + position * m_step; }

    std::unique_ptr<LogTrendData> m_data;
    TrendThreadHelper *m_queryThread;
    qint64 m_rulerTime = 0;
    // The end of the window the drawn series was taken for.
    QString m_windowEnd;
};

#endif
