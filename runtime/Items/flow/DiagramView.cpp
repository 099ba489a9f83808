/*
 * Turns presses on the scene into changes of the step tree and keeps the scene in line with that
 * tree. slot_addItem arms a tool; the next left press looks up the step whose centre is nearest,
 * puts the new step before, after or beside it, and has the whole diagram laid out again. The
 * armed tool and the nearest centre are spent within that press, while the inserted step is
 * remembered until the release. Nodes own their steps although the scene shows them, so a step is
 * taken out of the scene before it is deleted.
 */
#include "DiagramView.h"

#include "ActionItem.h"
#include "ArrowItem.h"
#include "DiagramNode.h"
#include "FlowView.h"
#include "PassiveNotice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtMath>

#include <cmath>
#include <functional>

namespace {

constexpr qreal kSceneWidth = 4000;
constexpr qreal kSceneHeight = 2000;
constexpr qreal kSamePoint = 1e-5;

// Uses only the size of the bounding rectangle, so the result is the centre for steps whose
// rectangle starts at their own origin: 48 by 48 at (1976, 56) gives (2000, 80).
QPointF centreOf(const ActionItem *step)
{
    const QRectF r = step->boundingRect();
    return step->scenePos() + QPointF(r.width() / 2, r.height() / 2);
}

bool samePoint(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) <= kSamePoint && qAbs(a.y() - b.y()) <= kSamePoint;
}

} // namespace

DiagramView::DiagramView(FlowView *flowView, QWidget *parent)
    : QSSGraphicsView(parent)
    , m_flowView(flowView)
    , m_scene(new QGraphicsScene(0, 0, kSceneWidth, kSceneHeight, this))
    , m_startMarker(new QGraphicsRectItem)
    , m_endMarker(new QGraphicsRectItem)
    , m_savedNotice(new PassiveNotice(this))
{
    m_savedNotice->setObjectName(QStringLiteral("savedNotice"));
    setScene(m_scene);
    // Cosmetic pens, as the panel's markers have: their anchors are the
    // rectangles' own edges.
    m_startMarker->setPen(QPen(Qt::black, 0));
    m_endMarker->setPen(QPen(Qt::black, 0));
    m_scene->addItem(m_startMarker);
    m_scene->addItem(m_endMarker);
    m_scene->addItem(new ArrowItem(m_startMarker, 3, m_endMarker, 1));
    placeMarkers();
}

DiagramView::~DiagramView()
{
    // The scene is a child object and outlives this body. Deleting the steps here, each taken out
    // of the scene first, keeps the scene from deleting them a second time.
    deleteTree();
}

QString DiagramView::pictureName(int id) const
{
    return m_flowView ? m_flowView->pictureName(id) : QString();
}

// ---- tools and presses ------------------------------------------------------------------------

void DiagramView::slot_addItem(int id)
{
    // Disarmed first, so a call without a button group as sender, or a click that unchecks the
    // button, leaves no tool.
    m_toolId = -1;
    if (auto *group = qobject_cast<QButtonGroup *>(sender())) {
        QAbstractButton *chosen = group->button(id);
        const QList<QAbstractButton *> buttons = group->buttons();
        for (QAbstractButton *button : buttons) {
            if (button != chosen)
                button->setChecked(false);
        }
        if (chosen && chosen->isChecked())
            m_toolId = id;
    }
    m_scene->clearSelection();
}

void DiagramView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The tool serves one step: its button is released at every press.
    emit itemInserted(m_toolId);
    QSSGraphicsView::mousePressEvent(event);
    // After the base class, whose own press handling sets the selection: insertAt then replaces it
    // with the new step, or leaves it alone when no tool is armed.
    m_inserted = insertAt(mapToScene(event->pos()));
    const ActionItem *selected = firstSelectedStep();
    emit itemSelectedChanged(selected ? selected->indexId() : QString());
}

ActionItem *DiagramView::firstSelectedStep() const
{
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (auto *step = dynamic_cast<ActionItem *>(item))
            return step;
    }
    return nullptr;
}

// The release of a press on a step selects that step again; after an
// insertion the new step stays the selected one, as the index field shows.
void DiagramView::mouseReleaseEvent(QMouseEvent *event)
{
    QSSGraphicsView::mouseReleaseEvent(event);
    ActionItem *inserted = m_inserted;
    m_inserted = nullptr;
    QList<DiagramNode *> *owner = nullptr;
    // The step may have been deleted since the press. findNode compares addresses only, so a stale
    // pointer is not followed.
    if (inserted && findNode(inserted, m_roots, &owner)) {
        m_scene->clearSelection();
        inserted->setSelected(true);
    }
}

ActionItem *DiagramView::insertAt(const QPointF &pos)
{
    if (m_toolId < 0)
        return nullptr;
    auto *item = new ActionItem(QString::number(m_toolId), QStringLiteral("01"));
    item->setPicture(pictureName(m_toolId));
    // Must come before insertNode, which recognises its target by comparing centres with
    // m_nearest.
    findNearest(pos);
    const bool placed = insertNode(pos, item, m_roots);
    m_nearest = QPointF(0, 0);
    m_toolId = -1;
    relayout();
    m_scene->clearSelection();
    if (placed) {
        item->setSelected(true);
        return item;
    }
    // A refused step is in no node and was not put into the scene by relayout, so nothing else
    // would free it.
    delete item;
    return nullptr;
}

void DiagramView::findNearest(const QPointF &pos)
{
    // Depth first in list order; of equal distances the later step wins.
    float best = -1;
    std::function<void(const QList<DiagramNode *> &)> visit = [&](const QList<DiagramNode *> &list) {
        for (const DiagramNode *node : list) {
            const QPointF c = centreOf(node->step);
            const float dx = float(c.x() - pos.x());
            const float dy = float(c.y() - pos.y());
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (best < 0 || distance <= best) {
                best = distance;
                m_nearest = c;
            }
            visit(node->children);
        }
    };
    visit(m_roots);
}

bool DiagramView::insertNode(const QPointF &pos, ActionItem *item, QList<DiagramNode *> &list)
{
    const bool root = &list == &m_roots;
    for (int i = 0; i < list.size(); ++i) {
        DiagramNode *node = list.at(i);
        const QPointF c = centreOf(node->step);
        if (samePoint(c, m_nearest)) {
            const QPointF s = node->step->scenePos();
            const qreal width = node->step->boundingRect().width();
            // Within the step's width the press means the same lane: a step spanning 1976 to 2024
            // and pressed at x 2010 gets the new one before it above its centre, after it
            // otherwise. On an edge or outside, a branch opens.
            if (s.x() < pos.x() && pos.x() < s.x() + width) {
                auto *sibling = new DiagramNode{ item, node->parent, {} };
                item->setLeft(root ? 0 : node->step->left());
                list.insert(pos.y() < c.y() ? i : i + 1, sibling);
                return true;
            }
            return insertBranch(pos, item, node, c);
        }
        if (!node->children.isEmpty() && insertNode(pos, item, node->children))
            return true;
    }
    if (!root)
        return false;
    // With no step to match, as in an empty diagram, the new one ends the main sequence.
    item->setLeft(0);
    m_roots.append(new DiagramNode{ item, nullptr, {} });
    return true;
}

bool DiagramView::insertBranch(const QPointF &pos, ActionItem *item, DiagramNode *node, const QPointF &centre)
{
    // Renumbering first makes the lanes 0 to lanes - 1, so the count is also the next free number
    // on the right.
    const int lanes = normalizeLanes(node->children).size();
    if (lanes >= MaxLanes)
        return false;
    auto *child = new DiagramNode{ item, node, {} };
    if (pos.x() < centre.x()) {
        // A new first lane: the lanes there move one to the right.
        item->setLeft(-1);
        // The new step is in the list before the loop, so its -1 becomes 0 while lanes 0 and 1
        // become 1 and 2.
        node->children.prepend(child);
        for (DiagramNode *sibling : qAsConst(node->children))
            sibling->step->setLeft(sibling->step->left() + 1);
    } else {
        item->setLeft(lanes);
        node->children.append(child);
    }
    return true;
}

// ---- index, deletion, new diagram ------------------------------------------------------------

void DiagramView::slot_indexChanged(const QString &text)
{
    if (ActionItem *step = firstSelectedStep())
        step->setIndexId(text);
}

void DiagramView::slot_delete()
{
    removeSelected(m_roots);
    relayout();
}

// A selected step goes with its whole block; selected steps inside it are
// gone with it and are not visited again.
void DiagramView::removeSelected(QList<DiagramNode *> &list)
{
    // After a removal the next node has moved to i, so i advances only past a kept node.
    for (int i = 0; i < list.size();) {
        DiagramNode *node = list.at(i);
        if (node->step->isSelected()) {
            list.removeAt(i);
            deleteNode(node);
        } else {
            removeSelected(node->children);
            ++i;
        }
    }
}

// Leaves the connectors in place; a caller has to call relayout to redraw them. The step itself is
// deleted on return.
void DiagramView::removeItem(ActionItem *step)
{
    QList<DiagramNode *> *owner = nullptr;
    DiagramNode *node = findNode(step, m_roots, &owner);
    if (!node)
        return;
    owner->removeOne(node);
    deleteNode(node);
}

DiagramNode *DiagramView::findNode(ActionItem *step, QList<DiagramNode *> &list, QList<DiagramNode *> **owner)
{
    for (DiagramNode *node : qAsConst(list)) {
        if (node->step == step) {
            *owner = &list;
            return node;
        }
        if (DiagramNode *found = findNode(step, node->children, owner))
            return found;
    }
    return nullptr;
}

// Leaves the node's entry in its list: callers take it out, or clear or drop the list.
void DiagramView::deleteNode(DiagramNode *node)
{
    for (DiagramNode *child : qAsConst(node->children))
        deleteNode(child);
    // Steps read from a file that failed were not laid out yet and have no scene.
    if (node->step->scene())
        node->step->scene()->removeItem(node->step);
    delete node->step;
    delete node;
}

void DiagramView::deleteTree()
{
    for (DiagramNode *node : qAsConst(m_roots))
        deleteNode(node);
    m_roots.clear();
}

void DiagramView::clearDiagram()
{
    deleteTree();
    placeMarkers();
}

void DiagramView::placeMarkers()
{
    m_startMarker->setRect(m_scene->width() / 2, 5, 6, 3);
    m_endMarker->setRect(m_scene->width() / 2, viewFloor(), 6, 3);
    scrollToTop();
}

void DiagramView::scrollToTop()
{
    // For a view 800 wide this is 2000 - 400 = 1600.
    horizontalScrollBar()->setValue(int(m_scene->width() / 2 - (width() / 2)));
    verticalScrollBar()->setValue(0);
}

// Showing centres the view on its former centre: the top centre is shown
// instead.
void DiagramView::showEvent(QShowEvent *event)
{
    QSSGraphicsView::showEvent(event);
    scrollToTop();
}

void DiagramView::slot_new()
{
    clearDiagram();
    relayout();
}

// A new size moves the markers and lays the diagram out again; the
// operator's steps stay.
void DiagramView::resizeEvent(QResizeEvent *event)
{
    QSSGraphicsView::resizeEvent(event);
    placeMarkers();
    relayout();
}
