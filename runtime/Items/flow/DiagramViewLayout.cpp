// The layout of a flow diagram: every connector is thrown away and the whole
// tree placed again from the start marker down, the main sequence on the
// scene's centre line, the lanes of each branch block spread left and right
// of it. Coordinates are single precision, as on the panel.
#include "DiagramView.h"

#include "ActionItem.h"
#include "ArrowItem.h"
#include "DiagramNode.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMap>
#include <QScrollBar>

#include <cmath>

namespace {

constexpr float kMainArrow = 48;
constexpr float kLaneArrow = 24;
constexpr float kBranchDrop = 24;
// layoutLane counts this in place of the arrow above a step, so it has to equal kLaneArrow for the
// line below to start at the step's lower edge.
constexpr float kGapBelow = 24;
constexpr float kLaneSpacing = 96;
constexpr float kFirstLaneOffset = 48;
constexpr float kNestedStart = 17;
constexpr float kEndMargin = 48;
constexpr float kSameBottom = 1e-5f;

// Single-precision points: every sum rounds as the panel's qreal does.
QPointF pt(float x, float y)
{
    return QPointF(double(x), double(y));
}

float fx(const QPointF &p)
{
    return float(p.x());
}

float fy(const QPointF &p)
{
    return float(p.y());
}

} // namespace

float DiagramView::viewFloor() const
{
    return float(height() - 2 * horizontalScrollBar()->height());
}

void DiagramView::addLine(const QPointF &from, const QPointF &to)
{
    m_scene->addItem(new QGraphicsLineItem(QLineF(from, to)));
}

void DiagramView::addArrow(const QPointF &from, const QPointF &to)
{
    m_scene->addItem(new ArrowItem(from, to));
}

void DiagramView::showStep(ActionItem *step)
{
    if (step->scene() != m_scene)
        m_scene->addItem(step);
}

// Only connectors are recreated; steps stay in the scene and are moved. The running point p is
// where the next connector starts: from y 8, a step 48 high goes to 56 and p to 104.
void DiagramView::relayout()
{
    // Every connector is a line item (arrows included).
    const QList<QGraphicsItem *> items = m_scene->items();
    for (QGraphicsItem *item : items) {
        if (item->type() == QGraphicsLineItem::Type)
            delete item;
    }
    QPointF p = m_startMarker->mapToScene(ArrowItem::anchorPoint(m_startMarker, 3));
    for (DiagramNode *node : qAsConst(m_roots)) {
        const QPointF q = pt(fx(p), fy(p) + kMainArrow);
        addArrow(p, q);
        showStep(node->step);
        node->step->setLeft(0);
        const QRectF r = node->step->boundingRect();
        node->step->setPos(pt(fx(q) - float(r.width()) / 2, fy(q)));
        p = pt(fx(q), fy(q) + float(r.height()));
        layoutBranches(node->children, p);
    }
    // The end marker sinks to the view's floor under a short diagram and goes 48 below the last
    // step or block of a long one.
    float endY = fy(p) + kEndMargin;
    if (endY < viewFloor())
        endY = viewFloor();
    m_endMarker->setRect(m_scene->width() / 2, double(endY), 6, 3);
    addArrow(p, m_endMarker->mapToScene(ArrowItem::anchorPoint(m_endMarker, 1)));
}

// Steps with a number outside 0 to count - 1 are left out, hence the callers' normalizeLanes
// beforehand. List order is kept within a lane.
QList<QList<DiagramNode *>> DiagramView::lanesOf(const QList<DiagramNode *> &list, int count)
{
    QList<QList<DiagramNode *>> lanes;
    for (int k = 0; k < count; ++k)
        lanes.append(QList<DiagramNode *>());
    for (DiagramNode *node : list) {
        const int k = node->step->left();
        if (k >= 0 && k < count)
            lanes[k].append(node);
    }
    return lanes;
}

// The point p comes in as the place the block hangs from and goes out as the point where the
// sequence continues.
void DiagramView::layoutBranches(const QList<DiagramNode *> &children, QPointF &p)
{
    if (children.isEmpty())
        return;
    const QPointF top = p;
    p = pt(fx(p), fy(p) + kBranchDrop);
    addLine(top, p);
    QPointF bottom = top;
    const int n = normalizeLanes(children).size();
    const QList<QList<DiagramNode *>> lanes = lanesOf(children, n);
    QList<QPointF> bottoms;
    const float px = fx(p);
    auto w = [&](int k) { return laneWidth(k, children); };
    // Distance of the lane laid last from the centre line, so each side has to be laid from the
    // inside out.
    auto previousGap = [&]() { return std::fabs(px - fx(bottoms.last())); };
    auto lay = [&](int k, float x) { layoutLane(pt(x, fy(p)), k, p, bottom, lanes.at(k), bottoms); };
    if (n == 1) {
        lay(0, float(double(px) - double(kFirstLaneOffset) - std::trunc(double(w(0)))));
    } else if (n % 2 == 0) {
        const int h = n / 2;
        // Even count: no lane on the centre line. Four lanes without inner blocks lie at -48 and
        // -144, then +48 and +144 from it.
        lay(h - 1, px - (w(h - 1) + kFirstLaneOffset));
        for (int k = h - 2; k >= 0; --k)
            lay(k, px - (previousGap() + kLaneSpacing + w(k) + w(k + 1)));
        lay(h, px + kFirstLaneOffset + w(h));
        for (int k = h + 1; k < n; ++k)
            lay(k, px + previousGap() + kLaneSpacing + w(k) + w(k - 1));
    } else {
        const int m = (n - 1) / 2;
        // Odd count: the middle lane runs on the centre line, five plain lanes lying at 0, -96,
        // -192, +96 and +192.
        lay(m, px);
        for (int k = m - 1; k >= 0; --k)
            lay(k, px - (previousGap() + kLaneSpacing + w(k) + w(k + 1)));
        // previousGap would still measure the outermost left lane here, so the first lane on the
        // right takes its distance from the middle lane's width.
        lay(m + 1, px + w(m + 1) + kLaneSpacing + w(m));
        for (int k = m + 2; k < n; ++k)
            lay(k, px + previousGap() + kLaneSpacing + w(k) + w(k - 1));
    }
    // Every lane ends on one bar at the lowest lane end.
    for (const QPointF &b : qAsConst(bottoms)) {
        const QPointF corner = pt(fx(b), fy(bottom));
        addLine(b, corner);
        addLine(corner, pt(fx(bottom), fy(bottom)));
    }
    // A single lane is a side path: the main line runs straight past it.
    if (n == 1)
        addLine(p, bottom);
    if (fy(p) < fy(bottom))
        p = bottom;
}

void DiagramView::layoutLane(const QPointF &start, int k, const QPointF &p, QPointF &bottom,
                             const QList<DiagramNode *> &lane, QList<QPointF> &laneBottoms)
{
    QPointF cur = start;
    addLine(p, cur);
    for (DiagramNode *node : lane) {
        if (node->step->left() != k)
            continue;
        const QRectF r = node->step->boundingRect();
        const float w = float(r.width());
        const float h = float(r.height());
        const QPointF next = pt(fx(cur), fy(cur) + kLaneArrow);
        addLine(cur, next);
        node->step->setPos(pt(fx(cur) - w / 2, fy(cur) + kLaneArrow));
        addArrow(cur, next);
        showStep(node->step);
        if (!node->children.isEmpty()) {
            QPointF t = pt(fx(cur), fy(next) + kLaneArrow + h / 2 - 7);
            layoutBranches(node->children, t);
            // The two sums below add h + kGapBelow again, so it is taken off here: with h 48 and a
            // block ending at 300, cur is 228, s is 300 and the lane goes on at 324.
            cur = pt(fx(t), fy(t) - (h + kGapBelow));
        }
        const QPointF s = pt(fx(cur), fy(cur) + h + kGapBelow);
        cur = pt(fx(cur), fy(cur) + h + kGapBelow + kLaneArrow);
        addLine(s, cur);
    }
    bool known = false;
    for (const QPointF &b : qAsConst(laneBottoms)) {
        if (std::fabs(fx(b) - fx(cur)) <= kSameBottom && std::fabs(fy(b) - fy(cur)) <= kSameBottom)
            known = true;
    }
    if (!known)
        laneBottoms.append(cur);
    if (fy(bottom) <= fy(cur))
        bottom = pt(fx(p), fy(cur));
}

// Renumbers the steps themselves although the method is const: lanes -1, 2, 2, 5 become 0, 1, 1,
// 2, and the texts -1, 2, 5 are returned, whose count callers use as the number of lanes.
QStringList DiagramView::normalizeLanes(const QList<DiagramNode *> &list) const
{
    // Old numbers are mapped to new ones first, in numeric order, and only
    // then applied: renumbering in place would merge lanes (-1 and 0 both
    // becoming 1).
    QMap<int, int> renumbered;
    for (const DiagramNode *node : list)
        renumbered.insert(node->step ? node->step->left() : -1, 0);
    QStringList former;
    int next = 0;
    for (auto it = renumbered.begin(); it != renumbered.end(); ++it) {
        former.append(QString::number(it.key()));
        it.value() = next++;
    }
    for (DiagramNode *node : list) {
        if (node->step)
            node->step->setLeft(renumbered.value(node->step->left()));
    }
    return former;
}

// Extra distance for the blocks inside lane k, 0 when none of its steps branches. One step with
// two plain inner lanes gives (2 - 0.5) * 48 = 72.
float DiagramView::laneWidth(int k, const QList<DiagramNode *> &list)
{
    float w = 0;
    for (DiagramNode *node : list) {
        if (node->step->left() != k || node->children.isEmpty())
            continue;
        // countBranchingLists adds to this member, and the recursion further down resets it, so it
        // is used in the base width before that call.
        m_counter = 0;
        countBranchingLists(node->children);
        const int lanes = laneCount(node->children);
        float base = float((lanes - 0.5) * 48 + double(m_counter) * 48);
        if (base <= w)
            base = w;
        const int nested = normalizeLanes(node->children).size();
        float sum = 0;
        for (int j = 0; j < nested; ++j)
            sum += laneWidth(j, node->children);
        w = base + sum;
    }
    return w;
}

// Counts lists, not steps: a list with two branching steps adds 1, and so does each branching list
// below it.
void DiagramView::countBranchingLists(const QList<DiagramNode *> &list)
{
    bool branches = false;
    for (const DiagramNode *node : list) {
        if (!node->children.isEmpty()) {
            branches = true;
            countBranchingLists(node->children);
        }
    }
    if (branches)
        ++m_counter;
}

int DiagramView::laneCount(const QList<DiagramNode *> &list)
{
    // Only the last node's nested count takes part.
    QList<int> seen;
    int result = 0;
    for (const DiagramNode *node : list) {
        if (!seen.contains(node->step->left()))
            seen.append(node->step->left());
        // Overwritten for each node, so with three lanes an inner block of five gives 5 under the
        // last node but 3 under an earlier one.
        result = seen.size();
        if (!node->children.isEmpty())
            result = qMax(result, laneCount(node->children));
    }
    return result;
}
