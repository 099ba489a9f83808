/*
 * Carries the gauge's settings as Qt properties, so they can be written by name and read back
 * although nothing is drawn. Each setter stores its value as given, without a range check, a
 * signal or a repaint request.
 */
#ifndef GAUGE_H
#define GAUGE_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the dial gauge. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class Gauge : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int majorBisection READ majorBisection WRITE setMajorBisection)
    Q_PROPERTY(int minorBisection READ minorBisection WRITE setMinorBisection)
    Q_PROPERTY(bool intervalDisplay READ intervalDisplay WRITE setIntervalDisplay)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString unitLabel READ unitLabel WRITE setUnitLabel)

public:
    explicit Gauge(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int majorBisection() const { return m_majorBisection; }
    void setMajorBisection(int value) { m_majorBisection = value; }
    int minorBisection() const { return m_minorBisection; }
    void setMinorBisection(int value) { m_minorBisection = value; }
    bool intervalDisplay() const { return m_intervalDisplay; }
    void setIntervalDisplay(bool on) { m_intervalDisplay = on; }
    QString label() const { return m_label; }
    void setLabel(const QString &text) { m_label = text; }
    QString unitLabel() const { return m_unitLabel; }
    void setUnitLabel(const QString &text) { m_unitLabel = text; }
    // Overrides the type id so that code holding a plain QGraphicsItem pointer can tell a gauge
    // from other items.
    int type() const override { return ItemType::user(ItemType::Gauge); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    // The initial values here are what the getters report until a setter runs. The two strings
    // start null, for which isEmpty() is true.
    int m_majorBisection = 10;
    int m_minorBisection = 5;
    bool m_intervalDisplay = false;
    QString m_label;
    QString m_unitLabel;
};

#endif
