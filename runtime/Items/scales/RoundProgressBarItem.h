/*
 * Declares the ring item: its properties for the editor or loader, the slots that take tag values,
 * and the cached state paint() works from. Setters that affect the picture live in the source
 * file, where they also keep the pen widths, the placeholder flags and the ring picture in step.
 * The two limit setters are short forms of setRange(), and the limit slots end there as well.
 */
#ifndef ROUNDPROGRESSBARITEM_H
#define ROUNDPROGRESSBARITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QPixmap>

// A tag value as a ring whose arc grows from 12 o'clock, over a white
// outline ring drawn once into a picture and reused while the size stays.
class RoundProgressBarItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(bool clockwise READ clockwise WRITE setClockwise)
    Q_PROPERTY(bool textVisible READ textVisible WRITE setTextVisible)
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int minValueTagId READ minValueTagId WRITE setMinValueTagId)
    Q_PROPERTY(int maxValueTagId READ maxValueTagId WRITE setMaxValueTagId)
    Q_PROPERTY(int outlinePenWidth READ outlinePenWidth WRITE setOutlinePenWidth)
    Q_PROPERTY(int dataPenWidth READ dataPenWidth WRITE setDataPenWidth)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(bool decimalsPoint READ decimalsPoint WRITE setDecimalsPoint)

public:
    explicit RoundProgressBarItem(QGraphicsItem *parent = nullptr);

    bool clockwise() const { return m_clockwise; }
    void setClockwise(bool on);
    bool textVisible() const { return m_textVisible; }
    void setTextVisible(bool on);
    QString format() const { return m_format; }
    void setFormat(const QString &format);
    double maxValue() const { return m_maxValue; }
    // Passes the present minimum along, so a maximum at or below it pushes the minimum down: -5
    // set on 0..100 gives -6..-5.
    void setMaxValue(double value) { setRange(m_minValue, value); }
    double minValue() const { return m_minValue; }
    // Passes the present maximum along; a minimum at or above it pushes the maximum up.
    void setMinValue(double value) { setRange(value, m_maxValue); }
    int minValueTagId() const { return m_minValueTagId; }
    void setMinValueTagId(int id) { m_minValueTagId = id; }
    int maxValueTagId() const { return m_maxValueTagId; }
    void setMaxValueTagId(int id) { m_maxValueTagId = id; }
    int outlinePenWidth() const { return m_outlinePenWidth; }
    void setOutlinePenWidth(int width);
    int dataPenWidth() const { return m_dataPenWidth; }
    void setDataPenWidth(int width);
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    bool decimalsPoint() const { return m_decimalsPoint; }
    void setDecimalsPoint(bool on) { m_decimalsPoint = on; }

    void setRange(double minimum, double maximum);
    double value() const { return m_value; }
    // The text for the value shown (the value limited to the range).
    QString text() const;

    int type() const override { return ItemType::user(ItemType::RoundProgressBar); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_minValueTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_maxValueTagIdChanged(const QVariant &value, int state, int tagId);

private:
    // Bits that are combined in m_placeholders: a format with both %v and %p gives 3.
    enum Placeholder { ValueHolder = 1, PercentHolder = 2, SpanHolder = 4 };

    void notePlaceholders();
    // m_value limited to the range; text() and paint() use this instead of m_value.
    double shownValue() const;
    void renderRing(const QSize &size);
    void drawArc(QPainter *painter, double shown);

    bool m_clockwise = true;
    bool m_textVisible = true;
    QString m_format = QStringLiteral("%p%");
    double m_maxValue = 100;
    double m_minValue = 0;
    // -1 means no tag, in which case the limit slots hold a new limit one short of the opposite
    // end.
    int m_minValueTagId = -1;
    int m_maxValueTagId = -1;
    int m_outlinePenWidth = 12;
    // Kept at or below m_outlinePenWidth by both width setters.
    int m_dataPenWidth = 10;
    int m_decimals = 1;
    bool m_decimalsPoint = true;

    // The value as received, not limited, so a wider range set later can show it in full: 150
    // shows as 100 on 0..100 and as 150 once the maximum is 200.
    double m_value = 25;
    // Has to match the default of m_format, because the constructor does not call
    // notePlaceholders().
    int m_placeholders = PercentHolder;
    QPixmap m_ring;
    // True until the first renderRing(), and again after a new outline width.
    bool m_ringStale = true;
};

#endif
