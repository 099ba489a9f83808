/*
 * Shows a picture from a project list and lets an operator step through the list and write the
 * picture on view. A changed index goes through setCurrentIndex to render, which builds the pixmap
 * once; paint only draws that pixmap. Tag values are counted between ticks: the first is taken at
 * once, later ones are held in m_lastReceived until slot_timeout. Stepping moves only the shown
 * index, so the tag's own index stays available to return to when focus is lost.
 */
#include "GraphicIOField.h"

#include "ItemSupport.h"
#include "PictureLoader.h"
#include "PressGate.h"
#include "TextGraphLibrary.h"
#include "UserModel.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <climits>

namespace {

constexpr int kArrowSide = 32;

} // namespace

GraphicIOField::GraphicIOField(QGraphicsItem *parent)
    : AbstractIOField(parent)
{
}

void GraphicIOField::setGraphListId(int id)
{
    // The false passed to each library call here selects the picture lists; the text-list field
    // passes true. A bit group is loaded only in BitGroup mode, so the other modes leave the
    // earlier group in place.
    m_graphListId = id;
    setEntries(TextGraphLibrary::listOf(id, false));
    setListMode(TextGraphLibrary::valueOf(id, false));
    if (listMode() == BitGroup)
        setBitGroup(TextGraphLibrary::stateItem(id, false));
}

void GraphicIOField::setHorizonal(bool on)
{
    m_horizontal = on;
    updateIfVisible();
}

int GraphicIOField::indexOfValue(qint64 value) const
{
    // The lookup takes an int. Without this test 4294967297 would be cut to 1 and could select the
    // entry of value 1.
    if (value < INT_MIN || value > INT_MAX)
        return -1;
    return TextGraphLibrary::stateIndex(m_graphListId, int(value), false);
}

qint64 GraphicIOField::valueOfIndex(int index) const
{
    return TextGraphLibrary::stateValue(m_graphListId, index, false);
}

bool GraphicIOField::isSceneVisible() const
{
    return !ItemSupport::sceneIsHidden(this);
}

void GraphicIOField::setCurrentIndex(int index)
{
    // With three pictures -1 to 2 pass; an index outside that leaves the shown picture as it is.
    if (index < -1 || index >= count())
        return;
    // The first call renders even when the index stays -1, so the field gets its background pixmap
    // before any entry is selected.
    const bool changed = index != currentIndex() || m_renders == 0;
    AbstractIOField::setCurrentIndex(index);
    if (changed)
        render();
}

void GraphicIOField::render()
{
    ++m_renders;
    const QSize size = geometry().size().toSize();
    const QString name = currentText();
    if (name.isEmpty()) {
        // At least one pixel each way, because a painter cannot work on a null pixmap. The result
        // counts as a picture, so an empty entry still draws its background.
        m_picture = QPixmap(size.expandedTo(QSize(1, 1)));
        m_picture.fill(Qt::transparent);
        if (fillStyle() != 0) {
            QPainter painter(&m_picture);
            painter.fillRect(m_picture.rect(), brush());
        }
    } else {
        m_picture = size.width() > 0 && size.height() > 0 ? PictureLoader::load(name, size) : QPixmap();
    }
    m_noPicture = m_picture.isNull();
    updateIfVisible();
}

// ---- tag values -----------------------------------------------------------------------------

void GraphicIOField::slot_tagIdChanged(const QVariant &value, int, int)
{
    // Leaving before the disconnect below keeps an input field connected until a value arrives
    // while its scene is visible.
    if (ItemSupport::sceneIsHidden(this))
        return;
    if (m_changes < 1)
        takeTagValue(value);
    m_lastReceived = value;
    ++m_changes;
    // A direct call has no sender, so there is no connection to cut.
    if (editMode() == Input && sender())
        disconnect(sender(), nullptr, this, SLOT(slot_tagIdChanged(QVariant, int, int)));
}

void GraphicIOField::slot_timeout()
{
    // Resetting the count lets the next value through at once. A held value equal to the stored
    // one is skipped.
    m_changes = 0;
    if (m_lastReceived.isValid() && m_lastReceived != storedValue())
        takeTagValue(m_lastReceived);
}

// ---- stepping and writing -------------------------------------------------------------------

bool GraphicIOField::canStep(bool forward) const
{
    if (count() == 0)
        return false;
    // Stepping stops at both ends. With three pictures, forward goes -1, 0, 1, 2 and then refuses;
    // back refuses at 0 and at -1.
    return forward ? currentIndex() == -1 || currentIndex() < count() - 1 : currentIndex() > 0;
}

void GraphicIOField::step(bool forward)
{
    if (!canStep(forward))
        return;
    setCurrentIndex(forward ? currentIndex() + 1 : currentIndex() - 1);
}

QRectF GraphicIOField::arrowRect(bool forward) const
{
    const QRectF area = geometry();
    // In an area 100 wide and 40 high at the origin, the arrows start at x 0 and x 68, both at y
    // 4.
    if (m_horizontal) {
        const qreal y = area.center().y() - kArrowSide / 2.0;
        return forward ? QRectF(area.right() - kArrowSide, y, kArrowSide, kArrowSide)
                       : QRectF(area.left(), y, kArrowSide, kArrowSide);
    }
    const qreal x = area.center().x() - kArrowSide / 2.0;
    return forward ? QRectF(x, area.bottom() - kArrowSide, kArrowSide, kArrowSide)
                   : QRectF(x, area.top(), kArrowSide, kArrowSide);
}

void GraphicIOField::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || editMode() == Output) {
        event->ignore();
        return;
    }
    // Accepted before the checks, so a press they refuse does not fall through to an item
    // underneath.
    event->accept();
    if (PressGate::refusesOffline(this, tagId(), "GraphicIOField"))
        return;
    if (authorizationId() != -1 && !userModel()->checkAuthority(authorizationId(), true))
        return;
    setFocus(Qt::MouseFocusReason);
    // The back arrow is tested first and wins where the two overlap in a small field. A press
    // outside both arrows writes the shown entry.
    if (arrowRect(false).contains(event->pos()))
        step(false);
    else if (arrowRect(true).contains(event->pos()))
        step(true);
    else if (!m_noPicture && currentIndex() >= 0)
        writeIndex(currentIndex());
}

void GraphicIOField::focusOutEvent(QFocusEvent *event)
{
    AbstractIOField::focusOutEvent(event);
    // A picture stepped to but not written gives way to the tag's again.
    setCurrentIndex(tagIndex());
    updateIfVisible();
}

void GraphicIOField::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF area = geometry();
    if (fillStyle() != 0)
        painter->fillRect(area, brush());
    if (!m_noPicture)
        painter->drawPixmap(area, m_picture, QRectF(m_picture.rect()));
    if (editMode() == Output || !hasFocus())
        return;
    const char *names[2][2] = { { ":/images/item_page_up.png", ":/images/item_page_down.png" },
                                { ":/images/item_page_left.png", ":/images/item_page_right.png" } };
    for (int forward = 0; forward < 2; ++forward) {
        // A picture not in the resources draws nothing.
        const QPixmap arrow(QString::fromLatin1(names[m_horizontal ? 1 : 0][forward]));
        if (!arrow.isNull())
            painter->drawPixmap(arrowRect(forward != 0), arrow, QRectF(arrow.rect()));
    }
}
