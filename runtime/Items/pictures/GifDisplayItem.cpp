/*
 * Plays a GIF by asking the shared frame cache for one frame at a time and remembering only its
 * index. The control tag decides whether the item plays, isTimeUp decides when a step is due,
 * slot_timeout then produces the next frame, and paint looks it up again by index. m_frameIndex is
 * the frame to produce next, while m_shownFrame is the one to draw, with -1 making paint fall back
 * to the file's first frame. The item registers as a user of its file while shown, and must
 * deregister under the old path before that path changes or the item dies.
 */
#include "GifDisplayItem.h"

#include "GifFrameCache.h"
#include "HMIMetaInfo.h"
#include "ItemSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {

// An item further behind than this gives up the missed frames instead of stepping through them.
constexpr qint64 kGifCatchUpLimitMs = 5000;

QString imagesFolder()
{
    return HMIMetaInfo::projectPath() + QStringLiteral("/images/");
}

// An item without a scene, or whose scene never had the property set, counts as hidden.
bool sceneVisible(const QGraphicsItem *item)
{
    return item->scene() && item->scene()->property("isVisible").toBool();
}

} // namespace

GifDisplayItem::GifDisplayItem(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemIsFocusable, false);
    setFillStyle(0);
}

GifDisplayItem::~GifDisplayItem()
{
    // The cache holds this item's bare address as its key, so it has to be taken out before the
    // address becomes invalid.
    leaveFile();
}

bool GifDisplayItem::isPlainName(const QString &name)
{
    // Any ".." is refused, even inside a name such as a..b.gif. An empty name passes, so callers
    // test for that themselves.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."));
}

void GifDisplayItem::leaveFile()
{
    if (!m_filePath.isEmpty())
        GifFrameCache::instance().removeUser(m_filePath, this);
}

// Names leading out of the images folder are refused: a tag's text must not
// pick any file of the panel.
void GifDisplayItem::setPixmapName(const QString &name)
{
    // Must run while m_filePath still holds the old path, or the item would stay registered there
    // and keep that file's frames alive.
    leaveFile();
    m_pixmapName = name;
    m_filePath.clear();
    m_shownFrame = -1;
    if (name.isEmpty() || !name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive) || !isPlainName(name))
        return;
    m_filePath = imagesFolder() + name;
    GifFrameCache &cache = GifFrameCache::instance();
    if (cache.load(m_filePath))
        cache.addUser(m_filePath, this);
}

void GifDisplayItem::setSpeedValue(int speed)
{
    m_speedValue = speed;
    // The speed is a percentage of one frame per 100 ms: 200 gives 50 ms, 30 gives 333 ms. Zero
    // and negative speeds count as 1, which gives 10000 ms.
    m_frameInterval = int(std::floor(100.0 / qMax(speed, 1) * 100 + 0.5));
}

void GifDisplayItem::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool ok = false;
    const int control = value.toInt(&ok);
    if (!ok)
        return;
    m_controlValue = control;
    m_playing = m_controlValue == m_runValue;
    // An index of -1 means that no frame was ever stepped, and paint then draws nothing while the
    // item is stopped, so it is left alone here.
    if (m_playing && m_frameIndex >= 0)
        m_frameIndex = 0;
    // Starting and stopping both go back to the first frame until the next step.
    m_shownFrame = -1;
    updateIfVisible();
}

void GifDisplayItem::slot_fileTagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    QString name = value.toString();
    if (name.isEmpty() || name == QLatin1String(".gif") || !isPlainName(name))
        return;
    if (!name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        name += QLatin1String(".gif");
    // Checked before the switch, so a name without a file leaves the current picture in place.
    if (!QFileInfo::exists(imagesFolder() + name))
        return;
    setPixmapName(name);
    m_playing = m_controlValue == m_runValue;
}

bool GifDisplayItem::isTimeUp(const QDateTime &now)
{
    const bool visible = sceneVisible(this);
    // A change of visibility only updates the registration and rewinds. Hiding the last user
    // releases the frames, and the cache then decodes from the start again, so the index has to
    // restart at 0 as well.
    if (visible != m_visibleSeen) {
        m_visibleSeen = visible;
        GifFrameCache &cache = GifFrameCache::instance();
        if (!m_filePath.isEmpty()) {
            if (visible)
                cache.addUser(m_filePath, this);
            else
                cache.removeUser(m_filePath, this);
        }
        if (m_playing) {
            m_shownFrame = -1;
            m_frameIndex = 0;
        }
        return false;
    }
    if (!visible || !m_playing)
        return false;
    if (!m_lastFrameTime.isValid()) {
        m_lastFrameTime = now;
        return false;
    }
    const qint64 elapsed = m_lastFrameTime.msecsTo(now);
    // The wall clock was set back; without a new start the picture would stand still until the old
    // time came round again.
    if (elapsed < 0) {
        m_lastFrameTime = now;
        return false;
    }
    if (elapsed < m_frameInterval)
        return false;
    // Advances by one interval rather than to now, so late ticks do not slow the animation. At 100
    // ms and 250 ms elapsed, 150 ms stay owed and the next call is due at once; after 6000 ms the
    // count restarts at now.
    m_lastFrameTime = elapsed > kGifCatchUpLimitMs ? now : m_lastFrameTime.addMSecs(m_frameInterval);
    return true;
}

void GifDisplayItem::slot_timeout()
{
    GifFrameCache &cache = GifFrameCache::instance();
    const int count = cache.frameCount(m_filePath);
    // Wraps after the last frame: with three frames the index runs 0, 1, 2, and 3 becomes 0. It
    // also catches an index left over from a longer file.
    if (m_frameIndex >= count || m_frameIndex < 0)
        m_frameIndex = 0;
    const QPixmap frame = cache.frame(m_filePath, m_frameIndex, geometry().size().toSize(), m_useOriginSize);
    m_shownFrame = frame.isNull() ? -1 : m_frameIndex;
    ++m_frameIndex;
    updateIfVisible();
}

void GifDisplayItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (fillStyle() != 0) {
        painter->setPen(pen());
        painter->setBrush(brush());
        // The outline is centred on the rectangle's edge, so a pen 4 wide needs an inset of 2 to
        // stay inside the geometry.
        const qreal half = pen().widthF() / 2;
        painter->drawRect(geometry().adjusted(half, half, -half, -half));
    }
    GifFrameCache &cache = GifFrameCache::instance();
    if (!cache.hasDecoder(m_filePath))
        return;
    QPixmap pixmap = m_shownFrame >= 0 ? cache.storedFrame(m_filePath, m_shownFrame) : QPixmap();
    if (pixmap.isNull()) {
        if (m_frameIndex == -1 && !m_playing)
            return;
        pixmap = cache.firstFrame(m_filePath);
    }
    if (pixmap.isNull())
        return;
    const QRect r = boundingRect().toRect();
    if (!m_useOriginSize)
        painter->drawPixmap(r, pixmap);
    else
        QApplication::style()->drawItemPixmap(painter, r, Qt::AlignCenter, pixmap);
}
