/*
 * Draws a chain of points as a pipe with marks running along it, or as a thin line when the pipe
 * is off. Changes that alter the geometry end in rebuildGeometry(), which orders the points along
 * the flow and derives a code and three rectangles per segment, plus two border lines. isTimeUp()
 * tells when a frame is due and slot_timeout() advances m_frameIndex, which painting turns into a
 * shift of the marks. The segment lists share one index, so they have to be rebuilt together.
 */
#include "FlowBlock.h"

#include "ItemSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Also keeps the frame interval positive: setFlowSpeed() takes 36 ms off 1000 per step, which
// leaves 100 ms at 25 but would fall below zero at 28.
constexpr int kMaxSpeed = 25;
// A long pause (a hidden screen, a stalled tick) restarts the timing
// instead of catching up every missed frame.
constexpr qint64 kCatchUpLimitMs = 5000;

bool sameCoordinate(qreal a, qreal b)
{
    // The tolerance grows with the smaller value: 100 and 100.0005 count as the same, as 0.0005 is
    // under 0.001. Next to a coordinate of 0 it shrinks to nothing, so only an exact match passes.
    return std::fabs(a - b) <= 1e-5 * std::fmin(std::fabs(a), std::fabs(b)) || a == b;
}

bool isVertical(int code)
{
    return code == FlowBlock::Up || code == FlowBlock::Down;
}

// Moves the end of `rect` the flow runs to (downstream) or comes from by `by`.
QRectF extended(QRectF rect, int code, qreal by, bool downstream)
{
    // Down and Right run towards growing coordinates. For Up with downstream set, forward is false
    // and atEnd too, so the top edge moves, which is where that flow leaves. A negative `by`
    // shortens the rectangle instead.
    const bool forward = code == FlowBlock::Down || code == FlowBlock::Right;
    const bool atEnd = forward == downstream; // bottom/right end
    if (isVertical(code)) {
        if (atEnd)
            rect.setBottom(rect.bottom() + by);
        else
            rect.setTop(rect.top() - by);
    } else {
        if (atEnd)
            rect.setRight(rect.right() + by);
        else
            rect.setLeft(rect.left() - by);
    }
    return rect;
}

// The pixels a rectangle covers without antialiasing (those whose centres
// lie inside), as a whole-pixel rectangle: the raster engine fills those
// straight into the surface instead of scan-converting each one.
QRect coveredPixels(const QRectF &r)
{
    // An edge at 10.5 gives 10 and one at 10.6 gives 11. Right and bottom are rounded the same way
    // and are exclusive, so two rectangles that share an edge neither overlap nor leave a gap.
    const int left = int(std::ceil(r.left() - 0.5));
    const int top = int(std::ceil(r.top() - 0.5));
    const int right = int(std::ceil(r.right() - 0.5));
    const int bottom = int(std::ceil(r.bottom() - 0.5));
    return QRect(left, top, right - left, bottom - top);
}

bool sharesLine(const QPointF &a, const QPointF &b)
{
    // The 1 is added because qFuzzyCompare() is relative and does not work when one side is 0.
    return qFuzzyCompare(a.x() + 1, b.x() + 1) || qFuzzyCompare(a.y() + 1, b.y() + 1);
}

} // namespace

FlowBlock::FlowBlock(QGraphicsItem *parent)
    : AbstractShapeItem(parent)
{
    setFlowSpeed(5);
    computeFrameCount();
}

// ---- properties ------------------------------------------------------------------------------

QPolygon FlowBlock::points() const
{
    return m_points.toPolygon();
}

void FlowBlock::setPoints(const QPolygon &points)
{
    const QPolygonF next(points);
    if (next.size() == m_points.size()) {
        // With equal sizes and no differing point the geometry is still valid, and the rebuild is
        // skipped; this covers empty replacing empty as well.
        bool same = true;
        for (int i = 0; same && i < next.size(); ++i)
            same = std::fabs(next[i].x() - m_points[i].x()) <= 1e-5 && std::fabs(next[i].y() - m_points[i].y()) <= 1e-5;
        if (same)
            return;
    }
    prepareGeometryChange();
    m_points = next;
    rebuildGeometry();
    updateIfVisible();
}

void FlowBlock::setPipeFlag(bool on)
{
    // The flag counts in boundingRect(), so Qt has to hear of it first; the rebuild is needed
    // because the border lines are made only while the flag is on.
    prepareGeometryChange();
    m_pipeFlag = on;
    rebuildGeometry();
    updateIfVisible();
}

void FlowBlock::setBackgroundFlag(bool on)
{
    m_backgroundFlag = on;
    updateIfVisible();
}

void FlowBlock::setBackgroundColor(const QColor &color)
{
    m_pipeColor = color;
    updateIfVisible();
}

void FlowBlock::setBorderFlag(bool on)
{
    m_borderFlag = on;
    updateIfVisible();
}

void FlowBlock::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    updateIfVisible();
}

void FlowBlock::setSliderColor(const QColor &color)
{
    m_sliderColor = color;
    updateIfVisible();
}

void FlowBlock::setConduitWidth(qreal width)
{
    prepareGeometryChange();
    m_conduitWidth = width;
    rebuildGeometry();
    updateIfVisible();
}

void FlowBlock::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    updateIfVisible();
}

void FlowBlock::setSliderWidth(qreal width)
{
    m_sliderWidth = width;
    // The track rectangles reach half a mark width past the joints, so they depend on this width.
    // The bounds do not, hence no prepareGeometryChange().
    rebuildGeometry();
    updateIfVisible();
}

void FlowBlock::setSliderLength(qreal length)
{
    // Needs no rebuild: the length is read while painting, and slot_timeout() recomputes the frame
    // count before its next step.
    m_sliderLength = length;
    updateIfVisible();
}

void FlowBlock::setSliderInterval(int interval)
{
    m_sliderInterval = interval;
    m_frameIndex = 0;
    updateIfVisible();
}

void FlowBlock::setDynamicSpeed(bool on)
{
    m_dynamicSpeed = on;
    if (updateFlowDirection())
        rebuildGeometry();
    updateIfVisible();
}

void FlowBlock::setFlowSpeed(int speed)
{
    computeFrameCount();
    m_flowSpeed = qBound(-kMaxSpeed, speed, kMaxSpeed);
    if (m_dynamicSpeed)
        m_value = m_flowSpeed;
    m_flowing = m_flowSpeed != 0;
    // The sign sets no pace, only the size does: 5 and -5 both give 820 ms. At 0 the interval
    // would be 1000 ms, but m_flowing is false then and isTimeUp() refuses.
    m_flowInterval = 1000 - 36 * std::abs(m_flowSpeed);
    updateIfVisible();
}

void FlowBlock::setReverseFlag(bool on)
{
    m_reverseFlag = on;
    updateFlowDirection();
    rebuildGeometry();
    updateIfVisible();
}

// ---- flow ------------------------------------------------------------------------------------

bool FlowBlock::updateFlowDirection()
{
    const bool before = m_effectiveReverse;
    // The two reversals cancel out: with the reverse flag set, a negative value under dynamic
    // speed runs the flow in the order of the points again.
    m_effectiveReverse = m_reverseFlag != (m_dynamicSpeed && m_value < 0);
    return before != m_effectiveReverse;
}

// A gap of 0 counts as 1: the frame count divides by it.
void FlowBlock::computeFrameCount()
{
    const int length = int(m_sliderLength);
    const int gap = qMax(1, m_sliderInterval);
    // A frame shifts the marks by 2, so a period takes about half its length in frames. Length 20
    // and gap 10 give 30 / 2 + 0 = 15; length 7 and gap 4 give 5 + 1 = 6, as 11 % 4 is not 0.
    m_frameCount = (length + gap) / 2 + ((gap + length) % gap != 0 ? 1 : 0);
}

void FlowBlock::slot_tagIdChanged(const QVariant &value, int, int)
{
    // A value that arrives while the scene is hidden is dropped; direction and speed stay as they
    // were.
    if (ItemSupport::sceneIsHidden(this))
        return;
    // toInt() gives 0 for what it cannot convert, which stops the flow through setFlowSpeed()
    // below.
    m_value = value.toInt();
    // The direction is settled here because setFlowSpeed() does not work it out. Its clamping
    // keeps the sign, so the result still holds afterwards.
    if (updateFlowDirection()) {
        rebuildGeometry();
        updateIfVisible();
    }
    setFlowSpeed(m_value);
}

bool FlowBlock::isTimeUp(const QDateTime &now)
{
    if (ItemSupport::sceneIsHidden(this) || !m_flowing)
        return false;
    const qint64 ms = m_lastTick.isValid() ? m_lastTick.msecsTo(now) : -1;
    // Negative on the first call, when there is no last tick, and after the clock was set back;
    // both start the timing from now.
    if (ms < 0) {
        m_lastTick = now;
        return false;
    }
    if (ms < m_flowInterval)
        return false;
    // Adds the interval instead of taking the current time, so late checks do not slow the flow:
    // with 820 ms, a check at 900 leaves the next frame due at 1640, not 1720.
    m_lastTick = ms > kCatchUpLimitMs ? now : m_lastTick.addMSecs(m_flowInterval);
    return true;
}

void FlowBlock::slot_timeout()
{
    computeFrameCount();
    // With a frame count of 15 the index runs from 0 to 13 and then wraps. A count of 2 or less
    // keeps it at 0.
    if (++m_frameIndex >= m_frameCount - 1)
        m_frameIndex = 0;
    updateIfVisible();
}

// ---- geometry --------------------------------------------------------------------------------

void FlowBlock::rebuildGeometry()
{
    // An empty rectangle makes boundingRect() compute the bounds anew.
    m_bounds = QRectF();
    // The reversal works on a copy, so points() keeps returning the order that was set. From here
    // on segment i runs from m_ordered[i] to m_ordered[i + 1] in flow direction.
    m_ordered = m_points;
    if (m_effectiveReverse)
        std::reverse(m_ordered.begin(), m_ordered.end());
    m_segmentCodes.clear();
    m_bodyRects.clear();
    m_trackRects.clear();
    m_innerRects.clear();
    m_edges[0].clear();
    m_edges[1].clear();
    // The order matters: joinSegments() lengthens the rectangles made here, and buildEdges() reads
    // the segment codes.
    buildSegments(m_ordered);
    joinSegments();
    if (m_pipeFlag)
        buildEdges(m_ordered);
}

// Pipes are right-angled; a diagonal segment gets no rectangle and is
// drawn as a plain line.
void FlowBlock::buildSegments(const QPolygonF &p)
{
    const qreal h = m_conduitWidth / 2;
    for (int i = 0; i + 1 < p.size(); ++i) {
        const QPointF a = p[i];
        const QPointF b = p[i + 1];
        int code = Diagonal;
        // Stays empty for a diagonal but is still appended, so that an index means the same
        // segment in every list.
        QRectF rect;
        if (sameCoordinate(a.x(), b.x())) {
            code = a.y() < b.y() ? Down : Up;
            rect = QRectF(QPointF(a.x() - h, qMin(a.y(), b.y())), QPointF(a.x() + h, qMax(a.y(), b.y())));
        } else if (sameCoordinate(a.y(), b.y())) {
            code = a.x() < b.x() ? Right : Left;
            rect = QRectF(QPointF(qMin(a.x(), b.x()), a.y() - h), QPointF(qMax(a.x(), b.x()), a.y() + h));
        }
        m_segmentCodes.append(code);
        m_bodyRects.append(rect);
        m_trackRects.append(rect);
        m_innerRects.append(rect);
    }
}

void FlowBlock::joinSegments()
{
    const int count = m_segmentCodes.size();
    if (count < 2)
        return;
    // A copy, because m_bodyRects is overwritten in the loop while the original rectangles are
    // still needed.
    const QVector<QRectF> segments = m_bodyRects;
    // For (0,0), (0,100), (100,100) and a width of 10 the overlap is 5 by 5. The first body then
    // reaches down to 105 and fills the outer corner.
    const QRectF joint = segments[0].intersected(segments[1]);
    const qreal h = m_conduitWidth / 2;
    const qreal halfMark = m_sliderWidth / 2;
    for (int i = 0; i + 1 < count; ++i) {
        const int code = m_segmentCodes[i];
        const int next = m_segmentCodes[i + 1];
        if (code != Diagonal) {
            // Starts from the original rectangle again, so a middle segment ends up lengthened
            // downstream only; a straight segment before it covers the corner upstream.
            m_bodyRects[i] = extended(segments[i], code, isVertical(code) ? joint.height() : joint.width(), true);
            // Builds on the current track, so a middle segment keeps the extension at both ends
            // and its marks run up to the far side of the corner mark.
            m_trackRects[i] = extended(m_trackRects[i], code, halfMark, true);
            // Cuts back half the width at a joint, which leaves room for the square drawSegment()
            // fills there; a translucent pipe color is thus not laid on twice.
            m_innerRects[i] = extended(m_innerRects[i], code, -h, true);
        }
        if (next != Diagonal) {
            m_bodyRects[i + 1] = extended(segments[i + 1], next, isVertical(next) ? joint.height() : joint.width(), false);
            m_trackRects[i + 1] = extended(segments[i + 1], next, halfMark, false);
            m_innerRects[i + 1] = extended(m_innerRects[i + 1], next, -h, false);
        }
    }
}

void FlowBlock::buildEdges(const QPolygonF &p)
{
    const int n = p.size();
    if (n < 2)
        return;
    const qreal h = m_conduitWidth / 2;
    QVector<int> vertexCodes(n, 0);
    for (int i = 0; i + 1 < n; ++i)
        vertexCodes[i] = qMax(0, m_segmentCodes[i]);
    // No segment leaves the last point, so it takes the direction of the one that arrives.
    vertexCodes[n - 1] = vertexCodes[n - 2];
    // The two border points beside a vertex: above and below it for horizontal flow, left and
    // right of it for vertical flow.
    auto sides = [&](int v) {
        const bool across = vertexCodes[v] == Left || vertexCodes[v] == Right;
        const QPointF d = across ? QPointF(0, h) : QPointF(h, 0);
        return qMakePair(p[v] - d, p[v] + d);
    };
    QPolygonF &first = m_edges[0];
    QPolygonF &second = m_edges[1];
    for (int v = 1; v + 1 < n; ++v) {
        const int out = vertexCodes[v];
        const int in = qMax(0, m_segmentCodes[v - 1]);
        // The turns whose border corners lie top right and bottom left of the vertex. Down then
        // Right at (0,100) with h = 5 gives (5,95) inside the bend and (-5,105) outside; the other
        // turns use the opposite diagonal.
        const bool turnA = (out == Right && in == Down) || (out == Down && in == Right) || (out == Left && in == Up)
            || (out == Up && in == Left);
        const QPointF c1 = turnA ? p[v] + QPointF(h, -h) : p[v] + QPointF(-h, -h);
        const QPointF c2 = turnA ? p[v] + QPointF(-h, h) : p[v] + QPointF(h, h);
        for (const QPointF &c : { c1, c2 }) {
            // Border lines are horizontal or vertical, so a corner continues the first line if it
            // shares a coordinate with that line's last point. After (5,95), the corner (105,95)
            // joins the first line and (95,105) goes to the second.
            if (first.isEmpty() || sharesLine(first.last(), c))
                first.append(c);
            else
                second.append(c);
        }
    }
    const auto start = sides(0);
    const auto end = sides(n - 1);
    // No inner vertex, so the borders are two straight lines.
    if (first.isEmpty()) {
        first << start.first << end.first;
        second << start.second << end.second;
        return;
    }
    // The corners may have started on either side, so the ends are matched to them: with (5,95)
    // first, the start point (5,0) is put before it and (-5,0) goes to the other line.
    const bool startFirst = sharesLine(start.first, first.first());
    first.prepend(startFirst ? start.first : start.second);
    second.prepend(startFirst ? start.second : start.first);
    const bool endFirst = sharesLine(end.first, first.last());
    first.append(endFirst ? end.first : end.second);
    second.append(endFirst ? end.second : end.first);
}

QPainterPath FlowBlock::shape() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF &rect : m_bodyRects) {
        // Diagonal segments have empty rectangles and add nothing to the hit shape.
        if (rect.isEmpty())
            continue;
        QPainterPath body;
        body.addRect(rect);
        path = path.united(body);
    }
    if (path.isEmpty())
        return path;
    QPainterPathStroker stroker;
    const QPen p = pen();
    stroker.setCapStyle(p.capStyle());
    // QPainterPathStroker takes a width of 0 as 1, so a tiny one stands for no width.
    stroker.setWidth(p.widthF() <= 0 ? 1e-8 : p.widthF());
    stroker.setJoinStyle(p.joinStyle());
    stroker.setMiterLimit(p.miterLimit());
    // createStroke() returns just the band along the outline; the union adds the inside.
    return stroker.createStroke(path).united(path);
}

QRectF FlowBlock::boundingRect() const
{
    if (m_bounds.width() != 0 || m_bounds.height() != 0)
        return m_bounds;
    const QPen p = pen();
    if (p.style() != Qt::NoPen && p.widthF() > 1e-5 && !m_bodyRects.isEmpty())
        m_bounds = shape().controlPointRect();
    else
        m_bounds = m_points.boundingRect();
    // The pipe is wider than the line through its points, so its shape counts even without a pen.
    if (m_pipeFlag)
        m_bounds = m_bounds.united(shape().controlPointRect());
    return m_bounds;
}

QVariant FlowBlock::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && scene())
        return ItemSupport::keepInsideScene(this, value.toPointF(), boundingRect());
    return AbstractShapeItem::itemChange(change, value);
}

// ---- painting --------------------------------------------------------------------------------

// Visits the marks on `track` cut to it, shifted by the current frame; the
// paint takes them one by one, with nothing to allocate.
template <typename Visit>
void FlowBlock::forEachFlowMark(const QRectF &track, int code, Visit visit) const
{
    const qreal length = m_sliderLength;
    const qreal width = m_sliderWidth;
    const qreal period = length + qMax(1, m_sliderInterval);
    // The marks move 2 units per frame, measured from the upstream end of each track.
    const qreal shift = 2.0 * m_frameIndex;
    // With a period of 0 or less, as a negative length can give, the loops below would not end.
    if (track.isEmpty() || period <= 0)
        return;
    const auto take = [&visit, &track](const QRectF &mark) {
        const QRectF cut = mark.intersected(track);
        if (!cut.isEmpty())
            visit(cut);
    };
    if (isVertical(code)) {
        const qreal x = track.center().x() - width / 2;
        if (code == Down) {
            qreal y = track.top() + shift;
            // Steps back to the track's start or before it, so that a mark just entering is drawn
            // in part. With length 20, gap 10 and frame 12, y goes from 24 to -6 and the first
            // mark is cut to 0 to 14.
            while (y > track.top())
                y -= period;
            for (; y < track.bottom(); y += period)
                take(QRectF(x, y, width, length));
        } else {
            // For flow towards smaller coordinates `e` is the trailing end of a mark, and the walk
            // runs backwards from the bottom.
            qreal e = track.bottom() - shift;
            while (e < track.bottom())
                e += period;
            for (; e > track.top(); e -= period)
                take(QRectF(x, e - length, width, length));
        }
    } else {
        const qreal y = track.center().y() - width / 2;
        if (code == Left) {
            qreal e = track.right() - shift;
            while (e < track.right())
                e += period;
            for (; e > track.left(); e -= period)
                take(QRectF(e - length, y, length, width));
        } else {
            qreal x = track.left() + shift;
            while (x > track.left())
                x -= period;
            for (; x < track.right(); x += period)
                take(QRectF(x, y, length, width));
        }
    }
}

QVector<QRectF> FlowBlock::flowMarks(const QRectF &track, int code) const
{
    // Collects the same cut marks that painting visits, in the same order.
    QVector<QRectF> marks;
    forEachFlowMark(track, code, [&marks](const QRectF &mark) { marks.append(mark); });
    return marks;
}

void FlowBlock::drawLine(QPainter *painter) const
{
    if (m_points.size() == 1) {
        painter->drawPoint(m_points[0]);
        return;
    }
    QPainterPath path;
    for (int i = 0; i + 1 < m_points.size(); ++i) {
        // Starting anew for each segment keeps the pieces two points long, so drawPath() finds no
        // area to fill with the painter's brush.
        path.moveTo(m_points[i]);
        path.lineTo(m_points[i + 1]);
    }
    painter->drawPath(path);
}

void FlowBlock::drawSegment(QPainter *painter, int i) const
{
    const int n = m_ordered.size();
    const int code = m_segmentCodes[i];
    if (code == Diagonal) {
        painter->save();
        painter->setPen(QPen(Qt::black, 1));
        painter->drawLine(m_ordered[i], m_ordered[i + 1]);
        painter->restore();
        return;
    }
    // The last segment has no joint after it: three points make segments 0 and 1, and only 0
    // passes 0 < 3 - 2.
    const bool joint = i < n - 2;
    if (m_backgroundFlag) {
        if (joint)
            painter->fillRect(coveredPixels(QRectF(0, 0, m_conduitWidth, m_conduitWidth).translated(
                                  m_ordered[i + 1] - QPointF(m_conduitWidth / 2, m_conduitWidth / 2))),
                              m_pipeColor);
        painter->fillRect(coveredPixels(m_innerRects[i]), m_pipeColor);
    }
    if (m_borderFlag) {
        // The width is cut to a whole number; below 1 it becomes 0, which Qt draws as a one-pixel
        // line.
        painter->setPen(QPen(m_borderColor, int(m_borderWidth)));
        for (const QPolygonF &edge : m_edges)
            if (i + 1 < edge.size())
                painter->drawLine(edge[i], edge[i + 1]);
    }
    forEachFlowMark(m_trackRects[i], code,
                    [&](const QRectF &mark) { painter->fillRect(coveredPixels(mark), m_sliderColor); });
    // Filled in every frame, whatever the shift, and after the background so that the mark color
    // stays on top at the corner.
    if (joint)
        painter->fillRect(coveredPixels(QRectF(0, 0, m_sliderWidth, m_sliderWidth).translated(
                              m_ordered[i + 1] - QPointF(m_sliderWidth / 2, m_sliderWidth / 2))),
                          m_sliderColor);
}

// Everything drawn stays inside the bounding rectangle (the marks are cut
// to their track): no clip of its own, which on a view repainting many
// rectangles would make the engine build a clip mask for each pipe.
void FlowBlock::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Used by the plain line below; drawSegment() sets its own pens.
    painter->setPen(QPen(Qt::black, 1));
    if (!m_pipeFlag) {
        if (!m_points.isEmpty())
            drawLine(painter);
        return;
    }
    for (int i = 0; i < m_segmentCodes.size(); ++i)
        drawSegment(painter, i);
}
