#ifndef REPORTVIEW_H
#define REPORTVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"
#include <QList>

// Not built yet: the report view. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class ReportView : public AbstractItem
{
    Q_OBJECT

public:
    explicit ReportView(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    // The tag ids of the report's cells.
    void getTagIds(QList<int> &) const {}
    int type() const override { return ItemType::user(ItemType::ReportView); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

public slots:
    void slot_TagChanged(const QVariant &, int, int) {}
};

#endif
