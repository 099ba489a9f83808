#ifndef XYCURVE_H
#define XYCURVE_H

#include "AbstractItem.h"
#include "CurveRecords.h"
#include "ItemType.h"

#include <QPixmap>
#include <QPointF>
#include <QVector>

class ButtonItem;
class QTimer;
class TrendTags;

// One channel of an XY curve: its record and the points it holds.
struct XyChannel
{
    enum Mode { Sampled = 0, ArrayRefresh = 1, Clear = 16 };

    XyChannelRecord record;
    QList<QPointF> points;
    QVector<QPointF> pixelPoints;
    int mode = Sampled;
};

// Plots channels of (x, y) points taken from single tags on a trigger, from
// array tags or from pages of a data log; Start, Left and Right buttons
// below the plot run live sampling and page through the history. Curves are
// drawn into a cached image at most once per 100 ms; a paint draws the scales
// and copies the image.
class XYCurve : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int channelNumber READ channelNumber WRITE setChannelNumber)
    Q_PROPERTY(QByteArray xyChannelData READ xyChannelData WRITE setXyChannelData)
    Q_PROPERTY(int xGuidesNumber READ xGuidesNumber WRITE setXGuidesNumber)
    Q_PROPERTY(int yGuidesNumber READ yGuidesNumber WRITE setYGuidesNumber)
    Q_PROPERTY(QColor guidesColor READ guidesColor WRITE setGuidesColor)
    Q_PROPERTY(bool showMarkLabels READ showMarkLabels WRITE setShowMarkLabels)
    Q_PROPERTY(bool showButtons READ showButtons WRITE setShowButtons)
    Q_PROPERTY(int startTagId READ startTagId WRITE setStartTagId)
    Q_PROPERTY(int dataLogTagId READ dataLogTagId WRITE setDataLogTagId)
    Q_PROPERTY(int logTimeId READ logTimeId WRITE setLogTimeId)

public:
    static constexpr int RefreshDelayMs = 100;

    explicit XYCurve(QGraphicsItem *parent = nullptr);
    ~XYCurve() override;

    int type() const override { return ItemType::user(ItemType::XYCurve); }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void setPen(const QPen &pen) override;
    void setFillStyle(int style) override;
    void setBackgroundColor(const QColor &color) override;

    int channelNumber() const { return m_channelNumber; }
    void setChannelNumber(int n) { m_channelNumber = n; }
    QByteArray xyChannelData() const { return m_channelData; }
    void setXyChannelData(const QByteArray &bytes);
    int xGuidesNumber() const { return m_xGuides; }
    void setXGuidesNumber(int n);
    int yGuidesNumber() const { return m_yGuides; }
    void setYGuidesNumber(int n);
    QColor guidesColor() const { return m_guidesColor; }
    void setGuidesColor(const QColor &color);
    bool showMarkLabels() const { return m_showMarkLabels; }
    void setShowMarkLabels(bool on);
    bool showButtons() const { return m_showButtons; }
    void setShowButtons(bool on);
    int startTagId() const { return m_startTagId; }
    void setStartTagId(int id) { m_startTagId = id; }
    int dataLogTagId() const { return m_dataLogTagId; }
    void setDataLogTagId(int id) { m_dataLogTagId = id; }
    int logTimeId() const { return m_logTimeId; }
    void setLogTimeId(int id) { m_logTimeId = id; }

    bool usesTag(int tagId) const;
    const QList<XyChannel> &channels() const { return m_channels; }
    bool isStopped() const { return m_stopped; }
    QString positionTime() const { return m_positionTime; }
    bool needsRefresh() const { return m_needsRefresh; }
    const QVector<QLineF> &guides() const { return m_guides; }
    const QPixmap &plotImage() const { return m_plotImage; }
    ButtonItem *button(int index) const { return m_buttons[index]; }

    // Limits from their tags, the point count from its tag, empty or
    // inverted ranges repaired; `adoptStartTag` also takes the channel's
    // start tag (the last channel refreshed wins).
    void refreshLimits(XyChannel &channel, bool adoptStartTag = true);
    void mapPoints(XyChannel &channel) const;
    void updateArrayChannel(XyChannel &channel);

public slots:
    void slot_xyContorTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_startTrend();
    void slot_goPrevious();
    void slot_goNext();
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_startTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_datalogTimeTagValueChanged(const QVariant &value, int state, int tagId);
    void delayUpdateChannelDatas();
    void slot_setXYArrayTags(const QByteArray &bytes);

private:
    friend class XYCurveScales;

    TrendTags *tags() const;
    void markForRefresh();
    void showRunning();
    void updatePageButtons();
    void relayoutButtons();
    void buildGuides();
    void renderPlot();
    void drawChannel(QPainter &painter, const XyChannel &channel) const;
    void page(bool backward);
    bool queryLog(XyChannel &channel, bool backward);
    QRect plotRect() const;

    QList<XyChannel> m_channels;
    QByteArray m_channelData;
    int m_channelNumber = 1;
    int m_xGuides = 0;
    int m_yGuides = 0;
    QColor m_guidesColor = QColor(0, 255, 255);
    bool m_showMarkLabels = false;
    bool m_showButtons = false;
    int m_startTagId = -1;
    int m_dataLogTagId = -1;
    int m_logTimeId = -1;
    bool m_stopped = true;
    QString m_positionTime;
    QString m_pageEndTime;
    int m_lastControlValue = 1;
    bool m_needsRefresh = true;
    bool m_registered = false;
    QSizeF m_layoutSize { -1, -1 };
    int m_widestYLabel = 0;
    QVector<QLineF> m_guides;
    QPixmap m_plotImage;
    ButtonItem *m_buttons[3] = {};
    QTimer *m_refreshTimer = nullptr;
};

#endif
