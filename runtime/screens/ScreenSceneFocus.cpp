// Focus moves by keys in a screen: arrows, Tab and Backtab, Enter back to
// the default item.
#include "ScreenScene.h"

#include "AbstractItem.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>

namespace {

// Squared distances are compared, so no square root is needed: 800 * 800 = 640000.
constexpr int kFarAway = 640000;   // 800 px squared: diagonal candidates beyond it are not taken
constexpr int kTableButtonsWidth = 48;

// Rounds halves upwards whatever the sign, where integer division would cut towards zero: mid(0,
// 39) is 20 and mid(-3, 0) is -1.
int mid(int a, int b)
{
    return int(std::floor((a + b) / 2.0 + 0.5));
}

bool isFocusable(const QGraphicsItem *item)
{
    return item->isEnabled() && item->isVisible() && (item->flags() & QGraphicsItem::ItemIsFocusable);
}

// Accepts a null item, so callers can pass focusItem() directly. The exact type test is what makes
// the static_cast valid.
QWidget *hostedWidget(QGraphicsItem *item)
{
    if (!item || item->type() != QGraphicsProxyWidget::Type)
        return nullptr;
    return static_cast<QGraphicsProxyWidget *>(item)->widget();
}

// Maps the widget's corner to its top-level window, whose coordinates are taken as those of the
// item `through`, and from there to the scene. The size stays the widget's own, so a scaled item
// changes the position only.
QRect sceneRectOf(const QWidget *widget, const QGraphicsItem *through)
{
    const QWidget *top = widget->window();
    const QPoint inTop = widget->mapTo(top, QPoint(0, 0));
    return QRect(through->mapToScene(QPointF(inTop)).toPoint(), widget->size());
}

QRect keptRect(const QGraphicsItem *item)
{
    // Views that keep a rectangle of their own for this search use their bounds for now.
    return item->mapRectToScene(item->boundingRect()).toRect();
}

// A possible target of an arrow key. The object is either a QWidget inside a proxy or a
// QGraphicsObject, and the rectangle is compared with that of the starting item.
struct Candidate
{
    QObject *object;
    QRect rect;
};

// Parts of views and combo boxes that an arrow key should not land on. Some of these classes are
// private to Qt, so they are told by class name instead of a cast.
bool skippedWidget(const QWidget *widget)
{
    return widget->inherits("QScrollBar") || widget->inherits("QHeaderView") || widget->inherits("QTableCornerButton")
        || widget->inherits("QComboBoxPrivateContainer");
}

} // namespace

QList<QGraphicsItem *> ScreenScene::focusableItems() const
{
    QList<QGraphicsItem *> list;
    // items() lists the topmost item first; Tab order and the search for the default item both
    // inherit that order.
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        if (isFocusable(item))
            list.append(item);
    }
    return list;
}

void ScreenScene::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        arrowKey(event);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // A Tab that tabKey() declines, one with Ctrl or Alt, goes on to otherKey() like an
        // ordinary key.
        if (tabKey(event))
            return;
        break;
    default:
        break;
    }
    otherKey(event);
}

void ScreenScene::arrowKey(QKeyEvent *event)
{
    const int key = event->key();
    // With a modifier the key belongs to the focus item alone, for example Shift and an arrow to
    // select text; it never moves the focus.
    if (event->modifiers() != Qt::NoModifier) {
        QGraphicsScene::keyPressEvent(event);
        event->accept();
        return;
    }
    QGraphicsItem *item = focusItem();
    if (!item || !item->toGraphicsObject())
        return;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    // Offers the key to the focus item first. The event is ignored beforehand, so an accepted
    // event afterwards means that the item used the key; otherwise the focus moves on.
    const auto defaultThenMove = [&](QGraphicsItem *from) {
        event->ignore();
        QGraphicsScene::keyPressEvent(event);
        if (event->isAccepted())
            return;
        moveFocusInDirection(from, key);
        event->accept();
    };
    if (item->type() == QGraphicsProxyWidget::Type) {
        QWidget *hosted = hostedWidget(item);
        QWidget *focus = hosted ? hosted->focusWidget() : nullptr;
        if (!focus)
            return;
        // These widgets need arrows for their own cursor or selection, so the focus leaves them
        // only when they let the key go.
        if (focus->inherits("QTableView") || focus->inherits("QTreeView") || focus->inherits("QListView")
            || focus->inherits("QPlainTextEdit")) {
            defaultThenMove(item);
        } else if (focus->inherits("QComboBoxListView")) {
            // In an open combo box list the arrows stay in the list, even at its ends.
            QGraphicsScene::keyPressEvent(event);
            event->accept();
        } else {
            // Other hosted widgets never see a plain arrow key; the focus moves at once.
            moveFocusInDirection(item, key);
            event->accept();
        }
        return;
    }
    if (item->isWidget()) {
        QGraphicsWidget *inner = static_cast<QGraphicsWidget *>(item)->focusWidget();
        if (!inner)
            return;
        defaultThenMove(inner);
        return;
    }
    QGraphicsObject *object = item->toGraphicsObject();
    // Must come before the AbstractItem branch, which would otherwise take a ReportView too and
    // ask handlesArrowKey() instead of trying the key.
    if (object->inherits("AbstractItem") && object->inherits("ReportView")) {
        defaultThenMove(item);
    } else if (auto *abstract = qobject_cast<AbstractItem *>(object)) {
        if (abstract->handlesArrowKey(forward))
            QGraphicsScene::keyPressEvent(event);
        else
            moveFocusInDirection(item, key);
        event->accept();
    } else {
        moveFocusInDirection(item, key);
        event->accept();
    }
}

bool ScreenScene::tabKey(QKeyEvent *event)
{
    if (QWidget *hosted = hostedWidget(focusItem())) {
        QWidget *focus = hosted->focusWidget();
        if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(focus)) {
            // Tab walks through the sections of a date editor before leaving it. With three
            // sections, Tab at index 0 or 1 goes to the editor, and at index 2 to the hosted
            // widget; Backtab leaves at index 0.
            const bool atEdge = event->key() == Qt::Key_Tab ? dateEdit->currentSectionIndex() == dateEdit->sectionCount() - 1
                                                            : dateEdit->currentSectionIndex() == 0;
            QWidget *receiver = atEdge ? hosted : dateEdit;
            event->ignore();
            QCoreApplication::sendEvent(receiver, event);
            if (event->isAccepted())
                return true;
        }
        // An open combo box popup is closed by Tab and the focus returns to the widget that owns
        // it, without a step to another item.
        if (hosted->inherits("QComboBoxPrivateContainer")) {
            hosted->hide();
            if (QWidget *parent = hosted->parentWidget())
                parent->setFocus(Qt::OtherFocusReason);
            return true;
        }
        event->ignore();
        QCoreApplication::sendEvent(hosted, event);
        if (event->isAccepted())
            return true;
        // With a single focusable item the Tab below wraps round to that same item, so the focus
        // inside it is dropped first.
        if (event->key() == Qt::Key_Tab && focusableItems().size() == 1 && hosted->focusWidget())
            hosted->focusWidget()->clearFocus();
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const bool backward = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    focusNextPrevChild(!backward);
    event->accept();
    return true;
}

void ScreenScene::otherKey(QKeyEvent *event)
{
    // The default item is looked up on the first key that needs it and then kept. If no item
    // carries the id, the id becomes -1 and later keys skip the search.
    if (m_defaultFocusItemId >= 0 && !m_defaultFocusItem) {
        const QList<QGraphicsItem *> all = items();
        for (QGraphicsItem *item : all) {
            // An item without an id must be ruled out first: toInt() of an invalid value is 0 and
            // would match id 0.
            if (item->data(0).isValid() && item->data(0).toInt() == m_defaultFocusItemId)
                m_defaultFocusItem = item;
        }
        if (!m_defaultFocusItem)
            m_defaultFocusItemId = -1;
    }
    // Done before the key is passed on, so the key that brings the focus to the default item is
    // also its first input.
    if (!focusItem() && m_defaultFocusItem && m_defaultFocusItem->isEnabled() && m_defaultFocusItem->isVisible())
        setFocusItem(m_defaultFocusItem, Qt::OtherFocusReason);
    QGraphicsScene::keyPressEvent(event);
    // Enter ends the input after the item has handled it. With the focus cleared, the next key
    // starts at the default item again.
    if (m_defaultFocusItem && (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return))
        setFocusItem(nullptr);
}

bool ScreenScene::focusNextPrevChild(bool next)
{
    const QList<QGraphicsItem *> list = focusableItems();
    int index = -1;
    if (QGraphicsItem *current = focusItem()) {
        const int at = list.indexOf(current);
        // Wraps at both ends: of three items, forward from 2 gives 0 and backward from 0 gives 2.
        if (next)
            index = at + 1 >= list.size() ? 0 : at + 1;
        else
            index = at == 0 ? list.size() - 1 : at - 1;
    } else {
        index = next ? 0 : list.size() - 1;
    }
    // An empty list gives index 0 forwards and -1 backwards, and both are turned down here.
    if (index < 0 || index >= list.size())
        return false;
    QGraphicsItem *chosen = list.at(index);
    chosen->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    chosen->update();
    return true;
}

void ScreenScene::moveFocusInDirection(QGraphicsItem *from, int key)
{
    if (!from || !from->toGraphicsObject())
        return;
    QRect r;
    QWidget *current = nullptr;
    if (QWidget *hosted = hostedWidget(from)) {
        // A UserView counts as one block; in other hosted widgets the search starts at the inner
        // widget that has the focus, so arrows can move between editors of one proxy.
        if (hosted->inherits("UserView")) {
            r = hosted->geometry();
            current = hosted;
        } else {
            current = hosted->focusWidget();
            if (current)
                r = sceneRectOf(current, from);
            else
                r = from->sceneBoundingRect().toRect();
        }
    } else if (from->toGraphicsObject()->inherits("AlarmView")) {
        r = keptRect(from);
    } else if (from->toGraphicsObject()->inherits("TableItem")) {
        QRect bounds = from->boundingRect().toRect();
        // The start rectangle ends 48 short on the right, so a target that begins inside that
        // strip still counts as lying to the right.
        bounds.setRight(bounds.right() - kTableButtonsWidth);
        r = from->mapRectToScene(QRectF(bounds)).toRect();
    } else {
        r = from->sceneBoundingRect().toRect();
    }
    // Distances are measured from the middle of the edge that faces the direction of travel.
    QPoint p;
    switch (key) {
    case Qt::Key_Left:
        p = QPoint(r.left(), mid(r.top(), r.bottom()));
        break;
    case Qt::Key_Up:
        p = QPoint(mid(r.left(), r.right()), r.top());
        break;
    case Qt::Key_Right:
        p = QPoint(r.right(), mid(r.top(), r.bottom()));
        break;
    case Qt::Key_Down:
        p = QPoint(mid(r.left(), r.right()), r.bottom());
        break;
    default:
        return;
    }
    QObject *fromObject = hostedWidget(from) ? static_cast<QObject *>(hostedWidget(from)) : from->toGraphicsObject();

    QList<Candidate> candidates;
    for (QGraphicsItem *item : focusableItems()) {
        QWidget *hosted = hostedWidget(item);
        QObject *object = hosted ? static_cast<QObject *>(hosted) : item->toGraphicsObject();
        if (!object || object->inherits("QComboBoxPrivateContainer"))
            continue;
        // This comes before the test against fromObject on purpose: the other editors in the
        // starting proxy remain candidates, and only the current one is left out.
        if (hosted && !hosted->inherits("UserView")) {
            const QList<QWidget *> children = hosted->findChildren<QWidget *>();
            for (QWidget *child : children) {
                if (child == current || child->focusPolicy() == Qt::NoFocus || !child->isVisible()
                    || !child->isEnabled() || skippedWidget(child))
                    continue;
                candidates.append({child, sceneRectOf(child, item)});
            }
            continue;
        }
        if (object == fromObject)
            continue;
        if (hosted) {
            if (hosted->isVisible())
                candidates.append({hosted, hosted->geometry()});
            continue;
        }
        if (object->inherits("AlarmView") || object->inherits("TrendView")) {
            candidates.append({object, keptRect(item)});
            // The visible buttons of these views are offered beside the view itself, so an arrow
            // can reach them directly.
            for (QGraphicsItem *child : item->childItems()) {
                if (!child->isVisible())
                    continue;
                QGraphicsObject *childObject = child->toGraphicsObject();
                if (!childObject)
                    return;
                if (childObject->inherits("ButtonItem"))
                    candidates.append({childObject, child->sceneBoundingRect().toRect()});
            }
            continue;
        }
        candidates.append({object, item->sceneBoundingRect().toRect()});
    }

    // Candidates that share rows (or columns, for up and down) with the start beat all others, at
    // any distance. From a 100 x 40 rectangle at (0, 0), Right starts at (99, 20). A 50 x 40 one
    // at (150, 100) has d = 51² + 100² = 12601, yet loses to a 100 x 40 one at (1200, 10) with d =
    // 1212301, because that one overlaps in height.
    int overlapping = 0;
    qint64 best = kFarAway;
    QObject *chosen = nullptr;
    for (const Candidate &c : candidates) {
        const QRect &b = c.rect;
        QPoint q;
        bool overlaps = false;
        switch (key) {
        case Qt::Key_Left:
            // The candidate must lie wholly on the far side. QRect's right() is left + width - 1,
            // so rectangles that merely adjoin still pass.
            if (!(b.right() < r.left()))
                continue;
            q = QPoint(b.right(), mid(b.top(), b.bottom()));
            overlaps = b.top() <= r.bottom() && r.top() <= b.bottom();
            break;
        case Qt::Key_Up:
            if (!(b.bottom() < r.top()))
                continue;
            q = QPoint(mid(b.left(), b.right()), b.bottom());
            overlaps = b.left() <= r.right() && r.left() <= b.right();
            break;
        case Qt::Key_Right:
            if (!(r.right() < b.left()))
                continue;
            q = QPoint(b.left(), mid(b.top(), b.bottom()));
            overlaps = b.top() <= r.bottom() && r.top() <= b.bottom();
            break;
        default:
            if (!(r.bottom() < b.top()))
                continue;
            q = QPoint(mid(b.left(), b.right()), b.top());
            overlaps = b.left() <= r.right() && r.left() <= b.right();
            break;
        }
        // 64 bits keep the squares from overflowing: a distance of 50000 already gives 2500000000.
        const qint64 dx = p.x() - q.x();
        const qint64 dy = p.y() - q.y();
        const qint64 d = dx * dx + dy * dy;
        if (overlaps) {
            ++overlapping;
            // The first overlapping candidate replaces whatever was chosen, even a nearer diagonal
            // one; later ones must be strictly nearer, so a tie keeps the earlier.
            if (overlapping == 1 || d < best) {
                best = d;
                chosen = c.object;
            }
        } else if (overlapping == 0 && d < best) {
            best = d;
            chosen = c.object;
        }
    }
    // With nothing in that direction the focus stays where it is.
    if (!chosen)
        return;
    if (auto *widget = qobject_cast<QWidget *>(chosen)) {
        widget->setFocus(Qt::OtherFocusReason);
    } else if (auto *object = qobject_cast<QGraphicsObject *>(chosen)) {
        object->setFocus(Qt::OtherFocusReason);
        object->update();
    }
}
