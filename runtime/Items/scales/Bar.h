#ifndef BAR_H
#define BAR_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <QVector>

// A tag value as a filled bar, vertical or horizontal, with an optional
// scale on one side, a bevelled border, lines and markers at the tag's
// limits, an arrow when the value leaves the range and the value as text.
// The bar takes the colour of the limit state and reports entering and
// leaving a violation through limitFlash. Ticks are kept in lists rebuilt
// only when the range, the counts, the scale position or the visibility
// change; paints only read them. A screen repaints a bar far more often
// than its scale or value changes (every overlapping item's update paints
// it), so the scale labels and the value text are laid out once and drawn
// from that layout until the ticks, the layout, the font or the value change.
class Bar : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(bool isHorizonal READ isHorizonal WRITE setIsHorizonal)
    Q_PROPERTY(ScalePos scalePosition READ scalePosition WRITE setScalePosition)
    Q_PROPERTY(QColor upperLimitColor READ upperLimitColor WRITE setUpperLimitColor)
    Q_PROPERTY(QColor lowerLimitColor READ lowerLimitColor WRITE setLowerLimitColor)
    Q_PROPERTY(int borderWidthVal READ borderWidthVal WRITE setBorderWidthVal)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(QColor normalColor READ normalColor WRITE setNormalColor)
    Q_PROPERTY(QColor barBgColor READ barBgColor WRITE setBarBgColor)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)
    Q_PROPERTY(bool invertedAppearance READ invertedAppearance WRITE setInvertedAppearance)
    Q_PROPERTY(bool limitLineEnable READ limitLineEnable WRITE setLimitLineEnable)
    Q_PROPERTY(bool limitMarkersEnable READ limitMarkersEnable WRITE setLimitMarkersEnable)
    Q_PROPERTY(bool showMarkLabels READ showMarkLabels WRITE setShowMarkLabels)
    Q_PROPERTY(int copies READ copies WRITE setCopies)
    Q_PROPERTY(int majorScaleCount READ majorScaleCount WRITE setMajorScaleCount)
    Q_PROPERTY(int decimaldigits READ decimaldigits WRITE setDecimaldigits)
    Q_PROPERTY(bool borderTop READ borderTop WRITE setBorderTop)
    Q_PROPERTY(bool borderBottom READ borderBottom WRITE setBorderBottom)
    Q_PROPERTY(bool borderLeft READ borderLeft WRITE setBorderLeft)
    Q_PROPERTY(bool borderRight READ borderRight WRITE setBorderRight)

public:
    enum ScalePos { NoScale = 0, LeftScale = 1, RightScale = 2, TopScale = 3, BottomScale = 4 };
    Q_ENUM(ScalePos)

    explicit Bar(QGraphicsItem *parent = nullptr);

    bool isHorizonal() const { return m_horizontal; }
    void setIsHorizonal(bool on);
    ScalePos scalePosition() const { return m_scalePosition; }
    void setScalePosition(ScalePos position);
    QColor upperLimitColor() const { return m_upperLimitColor; }
    void setUpperLimitColor(const QColor &color) { m_upperLimitColor = color; }
    QColor lowerLimitColor() const { return m_lowerLimitColor; }
    void setLowerLimitColor(const QColor &color) { m_lowerLimitColor = color; }
    int borderWidthVal() const { return m_borderWidth; }
    void setBorderWidthVal(int width) { m_borderWidth = width; relayout(); }
    bool initialized() const { return m_initialized; }
    void setInitialized(bool on);
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &color);
    QColor barBgColor() const { return m_barBgColor; }
    void setBarBgColor(const QColor &color);
    QColor barColor() const { return m_barColor; }
    // The animation swaps colours while blinking; it repaints itself.
    void setBarColor(const QColor &color) { m_barColor = color; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }
    bool invertedAppearance() const { return m_inverted; }
    void setInvertedAppearance(bool on) { m_inverted = on; relayout(); }
    bool limitLineEnable() const { return m_limitLine; }
    void setLimitLineEnable(bool on) { m_limitLine = on; relayout(); }
    bool limitMarkersEnable() const { return m_limitMarkers; }
    void setLimitMarkersEnable(bool on) { m_limitMarkers = on; relayout(); }
    bool showMarkLabels() const { return m_showMarkLabels; }
    void setShowMarkLabels(bool on) { m_showMarkLabels = on; relayout(); }
    int copies() const { return m_copies; }
    void setCopies(int copies);
    int majorScaleCount() const { return m_majorScaleCount; }
    void setMajorScaleCount(int count);
    int decimaldigits() const { return m_decimals; }
    void setDecimaldigits(int digits);
    bool borderTop() const { return m_borderTop; }
    void setBorderTop(bool on) { m_borderTop = on; relayout(); }
    bool borderBottom() const { return m_borderBottom; }
    void setBorderBottom(bool on) { m_borderBottom = on; relayout(); }
    bool borderLeft() const { return m_borderLeft; }
    void setBorderLeft(bool on) { m_borderLeft = on; relayout(); }
    bool borderRight() const { return m_borderRight; }
    void setBorderRight(bool on) { m_borderRight = on; relayout(); }

    double barValue() const { return m_barValue; }
    bool inLimitState() const { return m_inLimitState; }
    int limitKind() const { return m_limitKind; }
    // The tag's limits as the limit query gave them (kind 1 upper, 2 lower, 3 both).
    void setLimits(int kind, double upper, double lower);
    const QVector<double> &majorTicks() const { return m_majorTicks; }
    const QVector<double> &minorTicks() const { return m_minorTicks; }
    QRect barRect() const { return m_barRect; }
    int tickRebuilds() const { return m_tickRebuilds; }
    int labelLayouts() const { return m_labelLayouts; }
    // Where a value lies along the bar, in item coordinates.
    double valueToPixel(double value) const;

    void setGeometry(const QRectF &rect) override;
    int type() const override { return ItemType::user(ItemType::Bar); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    virtual void updateLayout();
    virtual void drawTick(double value, QPainter *painter, int length);
    virtual void drawScaleLine(QPainter *painter);
    virtual void drawLabel(double value, QPainter *painter, int decimals);

signals:
    void limitFlash(bool on);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_minValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int tagId);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void rebuildTicks();
    int boundedCopies() const;
    void relayout();
    void rebuildAndRelayout();
    bool hasTicks() const { return !m_majorTicks.isEmpty(); }
    bool inRange(double value) const;
    void drawScale(QPainter *painter);
    // Where the ticks, the scale line and the labels lie, in item coordinates.
    QRect scaleArea() const;
    void drawBar(QPainter *painter);
    void drawBorders(QPainter *painter);
    void drawArrow(QPainter *painter, bool atMaximum);
    void drawLimit(QPainter *painter, double limit, const QColor &markerColor);
    QRect labelRect(double value, const QFontMetrics &metrics, const QString &text) const;
    void layOutLabels(QPainter *painter);
    void drawValueText(QPainter *painter);

    struct ScaleLabel
    {
        QPoint at;
        QStaticText text;
    };

    bool m_horizontal = false;
    ScalePos m_scalePosition = LeftScale;
    QColor m_upperLimitColor { Qt::red };
    QColor m_lowerLimitColor { Qt::yellow };
    int m_borderWidth = 4;
    bool m_initialized = false;
    QColor m_normalColor { Qt::blue };
    QColor m_barBgColor { 186, 198, 226 };
    double m_maxValue = 100;
    double m_minValue = 0;
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;
    bool m_inverted = false;
    bool m_limitLine = true;
    bool m_limitMarkers = false;
    bool m_showMarkLabels = true;
    int m_copies = 5;
    int m_majorScaleCount = 5;
    int m_decimals = 0;
    bool m_borderTop = true;
    bool m_borderBottom = false;
    bool m_borderLeft = true;
    bool m_borderRight = false;

    double m_barValue = 20;
    double m_upperLimit = 80;
    double m_lowerLimit = 20;
    int m_limitKind = -1;
    QColor m_barColor { Qt::blue };
    QColor m_savedBgColor;
    bool m_inLimitState = false;

    QRect m_barRect;
    QPoint m_scaleOrigin;
    double m_pixelStart = 0;
    double m_pixelEnd = 0;
    int m_scaleLength = 0;
    int m_labelExtent = 0;
    double m_tickStep = 0;
    QVector<double> m_majorTicks;
    QVector<double> m_minorTicks;
    int m_tickRebuilds = 0;

    QVector<ScaleLabel> m_labels;
    QFont m_labelFont;
    bool m_labelsValid = false;
    int m_labelLayouts = 0;
    QStaticText m_valueText;
    double m_valueTextOf = 0;
    bool m_valueTextValid = false;
    QFont m_valueFont;
    QSize m_valueSize;
    int m_valueAscent = 0;
};

#endif
