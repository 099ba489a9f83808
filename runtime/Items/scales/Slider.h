/*
 * Declares a slider that shows a number as a handle between two ends and takes a new one from the
 * mouse. Setters whose member bears on the scale go through redrawScale(), those that change just
 * what a paint draws call updateIfVisible(), and a few only store. Numbers arrive through three
 * tag slots, one for the value and one for each end. Pixel geometry comes as a Layout measured for
 * a font, and the last one is kept beside the LayoutKey that describes its input.
 */
#ifndef SLIDER_H
#define SLIDER_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QPixmap>

// A tag value as the handle of a groove with an optional scale; touching or
// dragging along the groove sets the value. With a tag the value is written
// and the handle follows the value read back; without one the slider keeps
// the value itself and announces operator moves with change(). The scale is
// rendered into a picture of the item's size; groove, bar, handle and text
// are drawn on every paint.
class Slider : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(TickPosition tickPosition READ tickPosition WRITE setTickPosition)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(QColor upperLimitColor READ upperLimitColor WRITE setUpperLimitColor)
    Q_PROPERTY(QColor lowerLimitColor READ lowerLimitColor WRITE setLowerLimitColor)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(bool currentValueShow READ currentValueShow WRITE setCurrentValueShow)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)
    Q_PROPERTY(int currentValueDecimalDigits READ currentValueDecimalDigits WRITE setCurrentValueDecimalDigits)
    Q_PROPERTY(QColor barBackColor READ barBackColor WRITE setBarBackColor)
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor)
    Q_PROPERTY(QColor sliderColor READ sliderColor WRITE setSliderColor)
    Q_PROPERTY(QColor sliderPenColor READ sliderPenColor WRITE setSliderPenColor)

public:
    // Above and left share 1, below and right share 2, since a slider has one orientation at a
    // time and the stored position then suits both. TicksBothSides is 1 | 2 = 3, so a test of one
    // bit finds that side in it as well.
    enum TickPosition {
        NoTicks = 0,
        TicksAbove = 1,
        TicksLeft = TicksAbove,
        TicksBelow = 2,
        TicksRight = TicksBelow,
        TicksBothSides = 3
    };
    Q_ENUM(TickPosition)

    explicit Slider(QGraphicsItem *parent = nullptr);

    TickPosition tickPosition() const { return m_tickPosition; }
    // The ticks are part of the scale picture, so a plain repaint would still show the old ones.
    void setTickPosition(TickPosition position) { m_tickPosition = position; redrawScale(); }
    double maxValue() const { return m_maxValue; }
    // Passes the other end along unchanged. Setting 200 to 300 over the default 0 to 100, minimum
    // first, calls setRange(200, 100) on the way, so setRange() can meet reversed ends for a
    // moment.
    void setMaxValue(double value) { setRange(m_minValue, value); redrawScale(); }
    double minValue() const { return m_minValue; }
    void setMinValue(double value) { setRange(value, m_maxValue); redrawScale(); }
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation) { m_orientation = orientation; redrawScale(); }
    QColor upperLimitColor() const { return m_upperLimitColor; }
    void setUpperLimitColor(const QColor &color) { m_upperLimitColor = color; redrawScale(); }
    QColor lowerLimitColor() const { return m_lowerLimitColor; }
    void setLowerLimitColor(const QColor &color) { m_lowerLimitColor = color; redrawScale(); }
    bool initialized() const { return m_initialized; }
    void setInitialized(bool on);
    bool currentValueShow() const { return m_currentValueShow; }
    void setCurrentValueShow(bool on) { m_currentValueShow = on; redrawScale(); }
    QString styleSheet() const { return m_styleSheet; }
    // Kept for reading back; storing it asks for no repaint.
    void setStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }
    int currentValueDecimalDigits() const { return m_decimals; }
    // The digits show in the value text, which is drawn on every paint and not into the scale
    // picture, so a repaint is enough.
    void setCurrentValueDecimalDigits(int digits) { m_decimals = digits; updateIfVisible(); }
    QColor barBackColor() const { return m_barBackColor; }
    void setBarBackColor(const QColor &color) { m_barBackColor = color; updateIfVisible(); }
    QColor barColor() const { return m_barColor; }
    void setBarColor(const QColor &color);
    QColor sliderColor() const { return m_sliderColor; }
    void setSliderColor(const QColor &color) { m_sliderColor = color; updateIfVisible(); }
    QColor sliderPenColor() const { return m_sliderPenColor; }
    void setSliderPenColor(const QColor &color) { m_sliderPenColor = color; updateIfVisible(); }

    void setRange(double minimum, double maximum);
    // Moves the handle without writing or announcing anything (the trend chart's scroller).
    void setValue(double value);
    double value() const { return m_value; }
    double position() const { return m_position; }
    void updatePosition(bool forced);
    // One blink step of the flashing.
    void refreshBrush();

    // Where the scale's ends lie along the groove, in item coordinates (-1: no room).
    int pixelMin() const;
    int pixelMax() const;
    // The number of major scale intervals that fit (0: no scale).
    int divisionCount() const;
    // Fixed notation: the starting value 50 with one decimal reads 50.0. The rounding touches the
    // text alone, m_value keeps its precision.
    QString valueText() const { return QString::number(m_value, 'f', m_decimals); }
    int scaleRenders() const { return m_scaleRenders; }

    int type() const override { return ItemType::user(ItemType::Slider); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // Carries no number; a receiver reads value() for the new one.
    void change();
    void limitFlash(bool on);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_minValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int tagId);

protected:
    // Qt sends the moves and the release of a drag to the item that accepted the press, so these
    // three handlers form one sequence.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    struct Layout
    {
        int pixelMin = 0;
        int pixelMax = 0;
        int lineSpacing = 0;
        int labelWidth = 0;
    };

    // What a layout depends on; the last one is kept, since every paint asks.
    struct LayoutKey
    {
        // Line spacing and label width follow from the font, so the same range and size in another
        // font need a new measurement.
        QFont font;
        double minValue = 0;
        double maxValue = 0;
        QSize size;
        // Zero is neither Qt::Horizontal (1) nor Qt::Vertical (2), so a default key equals none
        // filled in from a real orientation.
        int orientation = 0;
        bool currentValueShow = false;
        // Whatever else the layout comes to depend on must become a field and be compared here, or
        // a layout measured for other input passes as current. The doubles are compared exactly,
        // which suits plain copies of members, and the font comes last so that the cheap
        // comparisons can settle it first.
        bool operator==(const LayoutKey &other) const
        {
            return minValue == other.minValue && maxValue == other.maxValue && size == other.size
                && orientation == other.orientation && currentValueShow == other.currentValueShow && font == other.font;
        }
    };

    Layout computeLayout(const QFont &font) const;
    Layout measureLayout(const QFont &font) const;
    void redrawScale();
    void readTagLimits();
    void applyPoint(const QPointF &point);
    void applyPosition(int position);
    void renderScale();
    void drawVerticalScale(QPainter *painter, const Layout &layout, int divisions);
    void drawHorizontalScale(QPainter *painter, const Layout &layout, int divisions);
    void drawVerticalBar(QPainter *painter, const Layout &layout);
    void drawHorizontalBar(QPainter *painter, const Layout &layout);
    void drawValueText(QPainter *painter, const Layout &layout);

    Qt::Orientation m_orientation = Qt::Vertical;
    TickPosition m_tickPosition = NoTicks;
    bool m_scaleDirty = false;
    double m_minValue = 0;
    double m_maxValue = 100;
    double m_value = 50;
    double m_tagUpperLimit = 0;
    double m_tagLowerLimit = 0;
    // Matches m_value, halfway along the default range of 0 to 100.
    double m_position = 50;
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;
    int m_decimals = 1;
    QColor m_upperLimitColor { Qt::red };
    QColor m_lowerLimitColor { Qt::yellow };
    QColor m_barBackColor { 120, 120, 120 };
    QColor m_barColor { 216, 216, 216 };
    // Mutable because computeLayout() and the pixel queries are const, yet the kept layout has to
    // be replaceable from them.
    mutable LayoutKey m_layoutKey;
    mutable Layout m_layout;
    mutable bool m_layoutKnown = false;
    QColor m_normalBarColor { 216, 216, 216 };
    QColor m_sliderColor { 216, 216, 216 };
    QColor m_sliderPenColor { 255, 255, 255 };
    bool m_inLimit = false;
    bool m_initialized = false;
    bool m_currentValueShow = true;
    QString m_styleSheet;
    // Has the item's size, so it goes stale when that size changes as well as when a scale
    // property does.
    QPixmap m_scale;
    int m_scaleRenders = 0;
    // The moves of a touch apply only after its press passed the right check.
    bool m_pressGranted = false;
};

#endif
