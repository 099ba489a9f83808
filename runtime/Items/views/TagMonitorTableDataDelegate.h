#ifndef TAGMONITORTABLEDATADELEGATE_H
#define TAGMONITORTABLEDATADELEGATE_H

#include <QItemDelegate>

// Paints a tag monitor's cells; the status column gets its picture stretched over the cell.
class TagMonitorTableDataDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
