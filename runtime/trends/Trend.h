#ifndef TREND_H
#define TREND_H

#include <QColor>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

class QPainter;
class TrendTags;
struct TrendRecord;

// One curve of a trend view: where its samples come from is its class's
// business (a tag each cycle, a trigger bit, an array batch, a data log);
// laying out, painting and reading values at the ruler go through the
// virtual operations below, called by the chart on the GUI thread.
class Trend
{
public:
    enum CurveStyle { Bars = 0, Steps = 1, Points = 2, Line = 3, Area = 4 };

    explicit Trend(TrendTags *tags);
    virtual ~Trend();
    Trend(const Trend &) = delete;
    Trend &operator=(const Trend &) = delete;

    // The 100 ms tick: true when the trend took something; its key is added
    // to dirtyKeys when its chart should repaint.
    virtual bool tick(qint64 elapsedMs, QList<int> &dirtyKeys);
    virtual int cycleTicks() const { return 10; }
    virtual void paint(QPainter &painter, const QString &xText, const QString &unused, double axisMaximum,
                       double axisMinimum, bool sweep) = 0;
    virtual void setShown(bool shown);
    // The window the next paint shows, known before that paint: a trend that
    // fetches its points elsewhere asks for them now.
    virtual void prefetch(const QString &xText) { Q_UNUSED(xText) }
    // The common block, then the type's own fields.
    virtual void read(const TrendRecord &record);
    // A trigger word of the controller; handled bits and dirty keys are added
    // once each.
    virtual bool handleTagValue(int tagId, int value, QList<int> &dirtyKeys, QList<int> &handledBits);
    virtual int bitNumber() const { return -1; }
    virtual void setGeometry(bool fromLeft, int xStart, int xEnd, int plotTop, int pointCount, int xMode,
                             double plotHeight, double pointStep);
    virtual void rulerText(double rulerX, QString &text, bool historyMode, bool sweep) = 0;
    virtual bool isValid() const = 0;
    virtual void clear() {}
    virtual void drawRulerMark(QPainter &painter, double rulerX, const QString &valueText, QPoint &mark);
    virtual bool writeRunBit(bool on);
    void name(QString &text) const { text = m_name; }
    virtual void setRulerTime(qint64 seconds);
    virtual void setPointOffset(int offset);

    int trendType() const { return m_type; }
    void setTrendType(int type) { m_type = type; }
    int key() const { return m_key; }
    int curveStyle() const { return m_curveStyle; }
    int axisIndex() const { return m_axisIndex; }
    QColor color() const { return m_colour; }
    bool isFloatTag() const { return m_floatTag; }
    bool isMultiPixel() const { return m_lineWidth > 1; }
    int lineWidth() const { return m_lineWidth; }
    int maximumSamples() const { return m_maximumSamples; }
    double scale() const { return m_scale; }
    int pointCount() const { return m_pointCount; }
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    void requestSync() { m_syncRequested = true; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }
    void setLiveScroll(bool on) { m_liveScroll = on; }
    void setEnabled(bool on) { m_enabled = on; }
    void setRetainWhilePaused(bool on) { m_retainWhilePaused = on; }
    void setLogCycles(const QMap<int, int> &cycles) { m_logCycles = cycles; }
    qint64 accumulator() const { return m_accumulator; }

    // Sets or clears one bit of a tag; false (nothing written) when the tag
    // is not connected.
    static bool writeTagBit(TrendTags *tags, int tagId, int bit, bool on);
    // A tag's value as a sample: 0.0 for no value, a text and a non-finite number.
    static double sampleValue(TrendTags *tags, int tagId);

protected:
    // y of a value on the plot, clamped the way new samples are.
    double sampleY(double value) const;
    void setFloatTagFrom(int tagId);
    static void addOnce(QList<int> &list, int value);

    TrendTags *m_tags;
    QColor m_colour = Qt::white;
    int m_curveStyle = Line;
    int m_maximumSamples = 100;
    int m_lineType = 0;
    int m_lineWidth = 100;
    int m_key = -1;
    int m_pointCount = 0;
    int m_plotTop = 0;
    int m_axisIndex = 0;
    qint64 m_accumulator = 0;
    int m_firstDrawn = 0;
    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_step = 8.0;
    double m_xStart = 0.0;
    double m_xEnd = 0.0;
    double m_scale = 1.0;
    double m_plotHeight = 0.0;
    bool m_paused = false;
    bool m_resumed = true;
    bool m_syncRequested = false;
    bool m_dirty = false;
    bool m_fromLeft = true;
    bool m_liveScroll = true;
    bool m_enabled = true;
    bool m_retainWhilePaused = true;
    double m_subSampleOffset = 0.0;
    int m_xMode = 0;
    int m_type = -1;
    QString m_name;
    bool m_floatTag = false;
    QMap<int, int> m_logCycles;
};

#endif
