/*
 * Paints column 2 as a pixmap scaled to the cell over the item's background, and leaves the other
 * columns to QItemDelegate.
 */
#include "TagMonitorTableDataDelegate.h"

#include <QPainter>
#include <QPixmap>

void TagMonitorTableDataDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() != 2) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    drawBackground(painter, option, index);
    const QVariant value = index.data(Qt::DisplayRole);
    // A cell without a picture yields an invalid QVariant and shows its background alone.
    if (value.canConvert<QPixmap>()) {
        const QPixmap picture = value.value<QPixmap>();
        if (!picture.isNull())
            painter->drawPixmap(option.rect, picture, picture.rect());
    }
}
