#ifndef TRENDMANAGER_H
#define TRENDMANAGER_H

#include "ShortVersionInfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QTimer>
#include <QMutex>
#include <QObject>
#include <QPoint>

#include <memory>

class Trend;
class TrendChart;
class TrendTags;
class TrendThreadHelper;

// The one owner of the project's trends: loads ":/trends.dat", hands each
// trend view's chart the trends of its key, drives the trends from the 100 ms
// tick, answers the controller's trigger words and asks the charts to repaint
// what changed. Its query thread runs the log trends' data-log queries.
class TrendManager : public QObject
{
    Q_OBJECT

public:
    // Made only for a project with ":/trends.dat".
    static void initInstance(QObject *parent, const QMap<int, int> &cycleLogTags);
    static TrendManager *instance();
    static QDateTime trendStartTime();

    TrendManager(QObject *parent, const QMap<int, int> &cycleLogTags, std::unique_ptr<TrendTags> tags);
    ~TrendManager() override;

    bool load();
    // False when loading stopped early; the trends read before stay.
    bool load(const QByteArray &bytes, const ShortVersionInfo &projectVersion);
    void setLastTick();

    void registerChart(TrendChart *chart, const QPoint &trendId);
    // Drops the registration only when it is still this chart's.
    void unregisterChart(TrendChart *chart, const QPoint &trendId);
    TrendChart *chartOf(int key) const { return m_charts.value(key); }
    const QList<Trend *> &trends() const { return m_trends; }
    TrendThreadHelper *queryThread() const { return m_queryThread; }
    static int keyOf(const QPoint &trendId);

signals:
    void setTagValue(int tagId, int value);

public slots:
    void slot_update();
    void slot_tagValueChanged(int tagId, int value);
    void slot_setTagValue(int tagId, int value);

private:
    Trend *createTrend(int type);
    TrendThreadHelper *ensureQueryThread();
    void updateCharts(const QList<int> &keys);
    void updateDelivered();
    void updateNextChart();

    std::unique_ptr<TrendTags> m_tags;
    QMap<int, int> m_cycleLogTags;
    QHash<int, TrendChart *> m_charts;
    QList<Trend *> m_trends;
    TrendThreadHelper *m_queryThread = nullptr;
    QMutex m_trendLock;
    qint64 m_lastTick = 0;
    QList<int> m_dirtyKeys;
    // Charts asked to repaint, one a turn of the event loop (the first at
    // once), so that no single turn paints every chart of a screen.
    QList<TrendChart *> m_waitingCharts;
    QTimer m_nextChart;
};

#endif
