#include "OfflineMark.h"

#include <QPainter>

namespace {

constexpr qreal kBadge = 16;       // diameter of the badge, at most
constexpr qreal kSmallestBadge = 6;

// Made once: a paint allocates nothing.
struct Look
{
    QBrush wash { QColor(224, 224, 224, 176) };
    QBrush hatch { OfflineMark::hatchColor(), Qt::BDiagPattern };
    QBrush badge { OfflineMark::badgeColor() };
    QPen bar { QBrush(Qt::white), 2.5, Qt::SolidLine, Qt::RoundCap };
};

const Look &look()
{
    static const Look shared;
    return shared;
}

} // namespace

OfflineMark::OfflineMark(QGraphicsItem *item)
    : QGraphicsItem(item)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
    setFlag(QGraphicsItem::ItemIsFocusable, false);
    setVisible(false);
}

QColor OfflineMark::hatchColor()
{
    return QColor(96, 96, 96);
}

// A dark slate, apart from the greys and blacks of frames and texts.
QColor OfflineMark::badgeColor()
{
    return QColor(38, 50, 56);
}

void OfflineMark::follow(const QRectF &area)
{
    QRectF rect = area;
    // An item that shows nothing of its own just now (a line of no length)
    // still shows its badge.
    if (rect.width() < kBadge || rect.height() < kBadge) {
        const QPointF centre = rect.center();
        rect |= QRectF(centre.x() - kBadge / 2, centre.y() - kBadge / 2, kBadge, kBadge);
    }
    if (rect == m_rect)
        return;
    prepareGeometryChange();
    m_rect = rect;
}

void OfflineMark::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const Look &shared = look();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(shared.wash);
    painter->drawRect(m_rect);
    painter->setBrush(shared.hatch);
    painter->drawRect(m_rect);
    // A badge a thin line still shows: a dark disc with a white bar across.
    const qreal side = qMin(kBadge, qMin(m_rect.width(), m_rect.height()));
    if (side >= kSmallestBadge) {
        const QRectF disc(m_rect.left() + 1, m_rect.top() + 1, side - 2, side - 2);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(shared.badge);
        painter->drawEllipse(disc);
        painter->setPen(shared.bar);
        const qreal inset = disc.width() / 4;
        painter->drawLine(QPointF(disc.left() + inset, disc.center().y()),
                          QPointF(disc.right() - inset, disc.center().y()));
    }
    painter->restore();
}
