#ifndef METER_H
#define METER_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPixmap>

// An arc dial across the top of the item with a coloured band, ticks and
// scale numbers, and a needle at a tag's value. The arc's opening and radius
// follow the item's size. The dial is rendered once into a picture of the
// item's size; a value change only draws the needle over it.
class Meter : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(QColor needleColor READ needleColor WRITE setNeedleColor)
    Q_PROPERTY(bool hasFrame READ hasFrame WRITE setHasFrame)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(bool showMarks READ showMarks WRITE setShowMarks)
    Q_PROPERTY(bool backgroundHide READ backgroundHide WRITE setBackgroundHide)
    Q_PROPERTY(QColor scaleColor READ scaleColor WRITE setScaleColor)
    Q_PROPERTY(QByteArray scaleI8nFonts READ scaleI8nFonts WRITE setScaleI8nFonts)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)

public:
    // The arc of a W x H item: opening in degrees, radius, needle start depth, needle length.
    struct Geometry
    {
        double span = 0;
        double radius = 0;
        double needleStart = 0;
        double needleLength = 0;
    };

    explicit Meter(QGraphicsItem *parent = nullptr);

    double minimum() const { return m_minimum; }
    void setMinimum(double value) { setRange(value, m_maximum); }
    double maximum() const { return m_maximum; }
    void setMaximum(double value) { setRange(m_minimum, value); }
    void setRange(double newMin, double newMax);
    QColor needleColor() const { return m_needleColor; }
    void setNeedleColor(const QColor &color) { m_needleColor = color; invalidateDial(); }
    bool hasFrame() const { return m_hasFrame; }
    void setHasFrame(bool on) { m_hasFrame = on; invalidateDial(); }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color) { m_borderColor = color; invalidateDial(); }
    bool showMarks() const { return m_showMarks; }
    void setShowMarks(bool on) { m_showMarks = on; invalidateDial(); }
    bool backgroundHide() const { return m_backgroundHide; }
    void setBackgroundHide(bool on) { m_backgroundHide = on; invalidateDial(); }
    QColor scaleColor() const { return m_scaleColor; }
    void setScaleColor(const QColor &color) { m_scaleColor = color; invalidateDial(); }
    QByteArray scaleI8nFonts() const { return m_scaleFontBytes; }
    void setScaleI8nFonts(const QByteArray &bytes);
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }

    double value() const { return m_value; }
    int divisions() const { return m_divisions; }
    int dialRenders() const { return m_dialRenders; }
    static Geometry geometryFor(int width, int height);
    // The needle's angle in degrees, positive to the left, for the current value.
    double needleAngle() const;

    // One blink step: pen and needle colours change places.
    void swapFlashColors();
    void setText(const QString &text) override;
    int type() const override { return ItemType::user(ItemType::Meter); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int flags) override;
    void slot_minValueTagIdChanged(const QVariant &value, int state, int flags);
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int flags);

private:
    void invalidateDial();
    void renderDial(const Geometry &g);
    void drawNeedle(QPainter *painter, const QRect &area, const Geometry &g) const;
    QFont scaleFont() const;
    void chooseDivisions(const QFont &font, const Geometry &g, int w, int h);
    void drawScaleLabels(QPainter *painter, const QFont &font, const Geometry &g, int w, double cy, double t);

    double m_minimum = 0;
    double m_maximum = 100;
    QColor m_needleColor { Qt::red };
    bool m_hasFrame = false;
    QColor m_borderColor { Qt::black };
    bool m_showMarks = true;
    bool m_backgroundHide = false;
    QColor m_scaleColor { Qt::black };
    QByteArray m_scaleFontBytes;
    QMap<QString, QFont> m_scaleFonts;
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;

    double m_value = 0;
    QFont m_digitsFont;
    QPixmap m_dial;
    bool m_dialDirty = false;
    int m_divisions = 10;
    int m_dialRenders = 0;
};

#endif
