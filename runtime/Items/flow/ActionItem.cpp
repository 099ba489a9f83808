#include "ActionItem.h"

#include "PictureLoader.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

namespace {

// A diagram shows the same few pictures hundreds of times: each is read and
// scaled once (a file opened with 400 steps would otherwise stat and decode
// its pictures 400 times).
QPixmap cachedPicture(const QString &name, const QSize &size)
{
    const QString key = QStringLiteral("flowstep:%1:%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = size.isValid() ? PictureLoader::load(name, size) : QPixmap(name);
    // Raster files load at their own size: every step is one size.
    if (!picture.isNull() && size.isValid() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}

} // namespace

ActionItem::ActionItem(const QString &actionId, const QString &indexId, int left)
    : m_picture(cachedPicture(QStringLiteral(":/images/icnfun0.png"), QSize()))
    , m_actionId(actionId)
    , m_indexId(indexId)
    , m_left(left)
{
    setFlags(ItemIsSelectable | ItemClipsToShape);
    // Above the connectors, whichever was added last: a diagram opened from
    // a file draws as the one composed by taps.
    setZValue(1);
}

void ActionItem::setPicture(const QString &name)
{
    const QSize size(Width, Height);
    QPixmap picture = cachedPicture(name, size);
    if (picture.isNull()) {
        picture = QPixmap(size);
        picture.fill(Qt::transparent);
    }
    m_picture = picture;
    update();
}

QRectF ActionItem::boundingRect() const
{
    return QRectF(0, 0, Width, Height);
}

void ActionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawPixmap(0, 0, m_picture);
    if (isSelected()) {
        painter->setPen(QPen(Qt::black, 2, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(1, 1, Width - 2, Height - 2));
    }
}
