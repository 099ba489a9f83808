/*
 * Holds a dial gauge's settings and sorts its setters by what a write brings about. Those built on
 * markChanged() make the dial picture stale and ask for a repaint, those built on markDirty() make
 * it stale and leave the repaint to a later cause, and a few plain ones store what paint() reads
 * afresh. Lengths, radii and font sizes are in dial units, 410 to the item's shorter side, and
 * angles are in degrees counter-clockwise from 3 o'clock. A new setter must pick its kind by
 * whether its field ends up in the picture.
 */
#ifndef GAUGE_H
#define GAUGE_H

#include "AbstractItem.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QStringList>
#include <QVector>

// The round dial instrument: a needle over a scale of ticks and numbers,
// coloured error, warning and normal bands, a caption and a unit. The dial
// (everything but the value text and the needle) is rendered once into a
// picture the item owns, and again only after a property that changes it or
// a change of size; the picture is touched in the GUI thread only.
class Gauge : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(double startValue READ startValue WRITE setStartValue)
    Q_PROPERTY(double lowError READ lowError WRITE setLowError)
    Q_PROPERTY(double lowWarning READ lowWarning WRITE setLowWarning)
    Q_PROPERTY(double highWarning READ highWarning WRITE setHighWarning)
    Q_PROPERTY(double highError READ highError WRITE setHighError)
    Q_PROPERTY(double endValue READ endValue WRITE setEndValue)
    Q_PROPERTY(double endAngle READ endAngle WRITE setEndAngle)
    Q_PROPERTY(bool showMarks READ showMarks WRITE setShowMarks)
    Q_PROPERTY(bool showCurValue READ showCurValue WRITE setShowCurValue)
    Q_PROPERTY(QColor normalColor READ normalColor WRITE setNormalColor)
    Q_PROPERTY(QColor warningColor READ warningColor WRITE setWarningColor)
    Q_PROPERTY(QColor errorColor READ errorColor WRITE setErrorColor)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString unitLabel READ unitLabel WRITE setUnitLabel)
    Q_PROPERTY(QColor annotationColor READ annotationColor WRITE setAnnotationColor)
    Q_PROPERTY(QColor scaleColor READ scaleColor WRITE setScaleColor)
    Q_PROPERTY(bool backgroundHide READ backgroundHide WRITE setBackgroundHide)
    Q_PROPERTY(QByteArray digitI8nFonts READ digitI8nFonts WRITE setDigitI8nFonts)
    Q_PROPERTY(QByteArray valueI8nFonts READ valueI8nFonts WRITE setValueI8nFonts)
    Q_PROPERTY(QColor needleColor READ needleColor WRITE setNeedleColor)
    Q_PROPERTY(QColor newNeedleColor READ newNeedleColor WRITE setNewNeedleColor)
    Q_PROPERTY(QColor axisColor READ axisColor WRITE setAxisColor)
    Q_PROPERTY(int needleWidth READ needleWidth WRITE setNeedleWidth)
    Q_PROPERTY(int needleLongRadius READ needleLongRadius WRITE setNeedleLongRadius)
    Q_PROPERTY(int needleShortRadius READ needleShortRadius WRITE setNeedleShortRadius)
    Q_PROPERTY(double scaleRadius READ scaleRadius WRITE setScaleRadius)
    Q_PROPERTY(double annotationRadius READ annotationRadius WRITE setAnnotationRadius)
    Q_PROPERTY(int majorBisection READ majorBisection WRITE setMajorBisection)
    Q_PROPERTY(QColor majorScaleColor READ majorScaleColor WRITE setMajorScaleColor)
    Q_PROPERTY(double majorScaleLength READ majorScaleLength WRITE setMajorScaleLength)
    Q_PROPERTY(double majorScaleWidth READ majorScaleWidth WRITE setMajorScaleWidth)
    Q_PROPERTY(int minorBisection READ minorBisection WRITE setMinorBisection)
    Q_PROPERTY(QColor minorScaleColor READ minorScaleColor WRITE setMinorScaleColor)
    Q_PROPERTY(double minorScaleLength READ minorScaleLength WRITE setMinorScaleLength)
    Q_PROPERTY(double minorScaleWidth READ minorScaleWidth WRITE setMinorScaleWidth)
    Q_PROPERTY(int displayValue READ displayValue WRITE setDisplayValue)
    Q_PROPERTY(bool intervalDisplay READ intervalDisplay WRITE setIntervalDisplay)
    Q_PROPERTY(double minWidth READ minWidth WRITE setMinWidth)
    Q_PROPERTY(double maxWidth READ maxWidth WRITE setMaxWidth)

public:
    explicit Gauge(QGraphicsItem *parent = nullptr);

    double value() const { return m_value; }
    // minValue and maxValue are second names of endValue and startValue,
    // written without the guard against equal ends; the dial's numbers
    // follow a new range (tags and scripts write it at run time).
    double minValue() const { return m_endValue; }
    // Writes the end as it comes: if both ends become equal, hasRange() turns false, the needle
    // rests at lowAngle() and the face has no bands.
    void setMinValue(double value) { markChanged(m_endValue, value); }
    double maxValue() const { return m_startValue; }
    void setMaxValue(double value) { markChanged(m_startValue, value); }
    double startAngle() const { return m_startAngle; }
    void setStartAngle(double angle);
    double startValue() const { return m_startValue; }
    // An end equal to the other pushes the other away by 1.
    void setStartValue(double value);
    double endValue() const { return m_endValue; }
    void setEndValue(double value);
    double endAngle() const { return m_endAngle; }
    void setEndAngle(double angle);
    // Derived from the two angles by updateSpan(), hence no setter.
    double spanAngle() const { return m_spanAngle; }
    double lowError() const { return m_lowError; }
    // The four thresholds are in scale values, not fractions. They are stored unclamped;
    // prepareScale() limits its own copies to the range, so a later, wider range brings them back
    // into play.
    void setLowError(double v) { markChanged(m_lowError, v); }
    double lowWarning() const { return m_lowWarning; }
    void setLowWarning(double v) { markChanged(m_lowWarning, v); }
    double highWarning() const { return m_highWarning; }
    void setHighWarning(double v) { markChanged(m_highWarning, v); }
    double highError() const { return m_highError; }
    void setHighError(double v) { markChanged(m_highError, v); }
    bool showMarks() const { return m_showMarks; }
    void setShowMarks(bool on) { markChanged(m_showMarks, on); }
    bool showCurValue() const { return m_showCurValue; }
    void setShowCurValue(bool on) { markChanged(m_showCurValue, on); }
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &c) { markChanged(m_normalColor, c); }
    QColor warningColor() const { return m_warningColor; }
    void setWarningColor(const QColor &c) { markChanged(m_warningColor, c); }
    QColor errorColor() const { return m_errorColor; }
    void setErrorColor(const QColor &c) { markChanged(m_errorColor, c); }
    QString label() const { return m_label; }
    void setLabel(const QString &text) { markChanged(m_label, text); }
    QString unitLabel() const { return m_unitLabel; }
    void setUnitLabel(const QString &text) { markChanged(m_unitLabel, text); }
    QColor annotationColor() const { return m_annotationColor; }
    void setAnnotationColor(const QColor &c) { markChanged(m_annotationColor, c); }
    QColor scaleColor() const { return m_scaleColor; }
    // Also the number and tick colours.
    void setScaleColor(const QColor &color);
    bool backgroundHide() const { return m_backgroundHide != 0; }
    // The field is an int, and the template takes one type for both arguments, so the bool has to
    // be converted here.
    void setBackgroundHide(bool on) { markChanged(m_backgroundHide, int(on)); }
    QByteArray digitI8nFonts() const { return m_digitI8nFonts; }
    // Damaged bytes leave an empty map: the default font draws.
    void setDigitI8nFonts(const QByteArray &bytes);
    QByteArray valueI8nFonts() const { return m_valueI8nFonts; }
    void setValueI8nFonts(const QByteArray &bytes);
    QColor needleColor() const { return m_needleColor; }
    // Also the needle's fill and the hub.
    void setNeedleColor(const QColor &color);
    QColor newNeedleColor() const { return m_newNeedleColor; }
    void setNewNeedleColor(const QColor &c) { markChanged(m_newNeedleColor, c); }
    QColor axisColor() const { return m_axisColor; }
    // The hub and the needle's shape are not in the dial picture, so this setter and the three
    // size setters below need no dirty mark. A new value shows with the next repaint.
    void setAxisColor(const QColor &c) { m_axisColor = c; }
    int needleWidth() const { return m_needleWidth; }
    void setNeedleWidth(int w) { m_needleWidth = w; }
    int needleLongRadius() const { return m_needleLongRadius; }
    void setNeedleLongRadius(int r) { m_needleLongRadius = r; }
    int needleShortRadius() const { return m_needleShortRadius; }
    void setNeedleShortRadius(int r) { m_needleShortRadius = r; }
    double scaleRadius() const { return m_scaleRadius; }
    // From here on the scale setters mark the picture without requesting a repaint, so a series of
    // writes is rendered together at the next paint().
    void setScaleRadius(double r) { markDirty(m_scaleRadius, r); }
    double annotationRadius() const { return m_annotationRadius; }
    void setAnnotationRadius(double r) { markDirty(m_annotationRadius, r); }
    int majorBisection() const { return m_majorBisection; }
    void setMajorBisection(int n) { markDirty(m_majorBisection, n); }
    QColor majorScaleColor() const { return m_majorScaleColor; }
    void setMajorScaleColor(const QColor &c) { markDirty(m_majorScaleColor, c); }
    double majorScaleLength() const { return m_majorScaleLength; }
    void setMajorScaleLength(double l) { markDirty(m_majorScaleLength, l); }
    double majorScaleWidth() const { return m_majorScaleWidth; }
    void setMajorScaleWidth(double w) { markDirty(m_majorScaleWidth, w); }
    int minorBisection() const { return m_minorBisection; }
    void setMinorBisection(int n) { markDirty(m_minorBisection, n); }
    QColor minorScaleColor() const { return m_minorScaleColor; }
    void setMinorScaleColor(const QColor &c) { markDirty(m_minorScaleColor, c); }
    double minorScaleLength() const { return m_minorScaleLength; }
    void setMinorScaleLength(double l) { markDirty(m_minorScaleLength, l); }
    double minorScaleWidth() const { return m_minorScaleWidth; }
    void setMinorScaleWidth(double w) { markDirty(m_minorScaleWidth, w); }
    int displayValue() const { return m_displayValue; }
    // Matters on a full circle alone, where the first and last numbers meet: 0 shows the last, 1
    // the first.
    void setDisplayValue(int v) { markDirty(m_displayValue, v); }
    bool intervalDisplay() const { return m_intervalDisplay; }
    void setIntervalDisplay(bool on) { markDirty(m_intervalDisplay, on); }
    double minWidth() const { return m_minWidth; }
    // Width of the coloured ring at the low end of the scale; maxWidth is the width at the high
    // end. Rendering the face cuts both to 175 in place, so the getters may then return less than
    // was written.
    void setMinWidth(double w) { markDirty(m_minWidth, w); }
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double w) { markDirty(m_maxWidth, w); }

    // The number and value fonts of the current language.
    QFont digitFont() const;
    QFont valueFont() const;
    // The needle's direction in degrees (counter-clockwise from 3 o'clock)
    // for the stored value; the low end when the scale has no range.
    double needleAngle() const;
    // The texts of the scale numbers as last prepared.
    QStringList scaleLabels() const { return m_scaleLabels; }
    // How often the dial picture has been rendered.
    int dialRenders() const { return m_dialRenders; }
    // The tick marks the dial draws: major times minor divisions, bounded
    // (a damaged file or a script may ask for 2^30 of each).
    int tickCount() const;

    int type() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    // Emitted by setValue() for a value that differs from the stored one, unless the quiet flag is
    // set. The clamping done in paint() does not emit it.
    void change();

public slots:
    void setValue(double value);
    // Ignores updates while the item is not shown and values that are not numbers; state 3 stores
    // the value without emitting change().
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;

private:
    // Both arguments must have the same type T, since the compiler deduces it from each of them.
    template <typename T> void markDirty(T &field, const T &value)
    {
        field = value;
        m_dialDirty = true;
    }
    // Stores first and then calls the overload without arguments, so the repaint finds the new
    // value.
    template <typename T> void markChanged(T &field, const T &value)
    {
        field = value;
        markChanged();
    }
    void markChanged();
    void updateSpan();
    double low() const;
    double high() const;
    // The angle of the scale's minimum end.
    double lowAngle() const;
    // Tells whether values can be mapped to angles; needleAngle() and drawFace() ask it before
    // using the range.
    bool hasRange() const;
    // Fills the band stops, band colours and label texts. It must run before drawFace() and
    // drawScaleNumbers(), which read them.
    void prepareScale();
    void drawCachedDial(QPainter *painter, const QRect &r);
    void drawBareDial(QPainter *painter, const QRect &r);
    void renderDial();
    // Not const because rangeBandPath(), which it calls, may cut the stored band widths.
    void drawFace(QPainter *painter);
    QPainterPath rangeBandPath();
    void drawTicks(QPainter *painter) const;
    void drawScaleNumbers(QPainter *painter) const;
    // Not const because it keeps the text's rectangle in m_valueTextRect.
    void drawValueText(QPainter *painter);
    void drawNeedle(QPainter *painter) const;

    // In scale units. It can lie outside the scale until the next paint() clamps it.
    double m_value = 0;
    double m_startAngle = 330;
    double m_endAngle = 210;
    // Has to match the two angles above, as the constructor does not call updateSpan(): 210 - 330
    // + 360 = 240.
    double m_spanAngle = 240;
    // The start lies above the end, so by default the values rise clockwise, from 0 at 210
    // degrees, lower left, to 320 at 330 degrees, lower right.
    double m_startValue = 320;
    double m_endValue = 0;
    double m_lowError = 10;
    double m_lowWarning = 20;
    double m_highWarning = 300;
    double m_highError = 310;
    bool m_showMarks = true;
    bool m_showCurValue = true;
    QColor m_normalColor { Qt::green };
    QColor m_warningColor { Qt::yellow };
    QColor m_errorColor { Qt::red };
    QString m_label;
    QString m_unitLabel;
    QColor m_annotationColor { Qt::black };
    QColor m_scaleColor { Qt::black };
    int m_backgroundHide = 0;
    // The bytes are kept as written for the getter; drawing uses the map decoded from them.
    QByteArray m_digitI8nFonts;
    QByteArray m_valueI8nFonts;
    // Keyed by the language name that HMIMetaInfo::currentI18n() returns.
    QMap<QString, QFont> m_digitFontMap;
    QMap<QString, QFont> m_valueFontMap;
    // Fallbacks for a language without a font of its own, set in the constructor to 18 and 25
    // pixels. Those pixels are dial units too, so text grows and shrinks with the dial.
    QFont m_digitFont;
    QFont m_valueFont;
    // Kept for the property's getter; the needle is filled with m_newNeedleColor and the hub with
    // m_axisColor.
    QColor m_needleColor { 232, 96, 26 };
    QColor m_newNeedleColor { 232, 96, 26 };
    QColor m_axisColor { 232, 96, 26 };
    // Width of the needle at the hub and diameter of the hub. Half of it, in whole units, goes to
    // either side: 10 gives 5.
    int m_needleWidth = 10;
    int m_needleLongRadius = 120;
    int m_needleShortRadius = 0;
    // Outer end of the ticks, which reach inward by their length: a major tick runs from 145 to
    // 129 by default.
    double m_scaleRadius = 145;
    // The numbers are centred one line height inside this radius, so a larger font moves them
    // toward the hub.
    double m_annotationRadius = 135;
    int m_majorBisection = 10;
    QColor m_majorScaleColor { Qt::black };
    double m_majorScaleLength = 16;
    double m_majorScaleWidth = 2;
    // Minor divisions within one major division. Zero or less, here or in the major count, leaves
    // a single tick.
    int m_minorBisection = 5;
    QColor m_minorScaleColor { Qt::black };
    double m_minorScaleLength = 8;
    double m_minorScaleWidth = 2;
    int m_displayValue = 0;
    bool m_intervalDisplay = false;
    double m_minWidth = 4;
    double m_maxWidth = 26;
    // Set from the state of the latest number that a tag delivered, and read by setValue().
    bool m_quietUpdate = false;
    // Has the item's size in whole pixels; another size makes drawCachedDial() render anew.
    QPixmap m_dialPixmap;
    // Cleared by drawCachedDial() after rendering. It may start false because the empty pixmap
    // forces the first rendering.
    bool m_dialDirty = false;
    // Six fractions of the range, 0 at the low end and 1 at the high end; all are 0 when the range
    // is zero.
    QVector<double> m_bandStops;
    QVector<QColor> m_bandColors;
    // One text more than there are major divisions, running from the low value to the high one
    // whichever way the scale turns.
    QStringList m_scaleLabels;
    // Index of the first label with the greatest length; -1 until prepareScale() has run.
    int m_longestLabel = -1;
    QRectF m_valueTextRect { 0, 0, 0, 0 };
    // Counts full and bare renderings alike, so it rises with each paint while the background is
    // hidden.
    int m_dialRenders = 0;
};

#endif
