#ifndef NUMBERIOFIELD_H
#define NUMBERIOFIELD_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the numeric input and output field. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class NumberIOField : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int numUnitType READ numUnitType WRITE setNumUnitType)
    Q_PROPERTY(QString numUnit READ numUnit WRITE setNumUnit)

public:
    explicit NumberIOField(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int numUnitType() const { return m_numUnitType; }
    void setNumUnitType(int type) { m_numUnitType = type; }
    QString numUnit() const { return m_numUnit; }
    void setNumUnit(const QString &unit) { m_numUnit = unit; }
    int type() const override { return ItemType::user(ItemType::LineEdit); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    int m_numUnitType = 0;
    QString m_numUnit;
};

#endif
