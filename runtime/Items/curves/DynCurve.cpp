/*
 * Turns tag values into segments, the segments into lines and arcs around the item's centre, and
 * scales these to fit. The slot reads the line tags into m_a, m_k and m_b and sets the origin. At
 * paint, build() lays out the type in force and collects its extents in m_xs and m_ys; fit() then
 * needs these to choose the scale, and may move the origin and build again. Type 0 is one chain, 1
 * a chain with arcs, 2 two chains from the centre. Angles are QLineF's, counter-clockwise on
 * screen, so subtracting one turns clockwise.
 */
#include "DynCurve.h"

#include "BoundedStream.h"
#include "HMIMetaInfo.h"
#include "ItemSupport.h"
#include "StreamVersion.h"
#include "TrendTags.h"
#include "XyManager.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QPainter>
#include <QtMath>

#include <cmath>

DynCurve::DynCurve(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    setPenWidth(3);
}

void DynCurve::setDynCurveData(const QByteArray &bytes)
{
    m_data = bytes;
    m_lines = DynCurveStream::read(bytes);
}

void DynCurve::setNumI8nFonts(const QByteArray &bytes)
{
    m_fontBytes = bytes;
    QDataStream in(bytes);
    setProjectStreamVersion(in);
    QMap<QString, QFont> fonts;
    // Bytes that cannot be read leave no fonts from before; labelFont() then falls back to its
    // default.
    if (BoundedStream::readOne(in, &fonts))
        m_fonts = fonts;
    else
        m_fonts.clear();
    updateIfVisible();
}

QList<int> DynCurve::boundTagIds() const
{
    QList<int> ids;
    // Unset tags are negative and lines may share a tag, so negative ids are skipped and repeated
    // ones added once.
    const auto add = [&ids](int id) {
        if (id >= 0 && !ids.contains(id))
            ids.append(id);
    };
    for (const DynCurveLine &l : m_lines) {
        for (int id : { l.lengthTag, l.angleTag, l.length2Tag, l.angle2Tag, l.kindTag })
            add(id);
    }
    for (int id : { m_typeControlTag, m_rotationTag, m_startX, m_startY })
        add(id);
    return ids;
}

int DynCurve::tagValue(int tagId) const
{
    if (tagId < 0)
        return 0;
    bool ok = false;
    const double v = XyManager::curveTags()->value(tagId).toDouble(&ok);
    // The clamp keeps the conversion inside the range of int: 3e9 gives 2000000000, 12.9 gives 12,
    // and NaN or infinity gives 0.
    return ok && std::isfinite(v) ? int(qBound(-2e9, v, 2e9)) : 0;
}

int DynCurve::evaluateType()
{
    // With tag control on but no control tag the type is -1, for which paint draws no curve.
    if (!m_lineTypeChk)
        m_type = m_lineType;
    else
        m_type = m_typeControlTag == -1 ? -1 : tagValue(m_typeControlTag);
    return m_type;
}

void DynCurve::slot_dynCurveTagsIdChanged(const QVariant &, int, int tagId)
{
    // With fewer parsed lines than m_lineNum, the at(i) below would run past the end of the list.
    if (ItemSupport::sceneIsHidden(this) || m_lines.size() < m_lineNum)
        return;
    // Comes first because the test below depends on the current type.
    evaluateType();
    // A centred curve and the two chains take no start point, so its tags change nothing for them.
    if ((tagId == m_startX || tagId == m_startY) && tagId >= 0 && (m_curvePos == 1 || m_type == 2))
        return;
    m_a.clear();
    m_k.clear();
    m_b.clear();
    for (int i = 0; i < m_lineNum; ++i) {
        const DynCurveLine &l = m_lines.at(i);
        Segment s;
        s.length = tagValue(l.lengthTag);
        s.angle = tagValue(l.angleTag);
        s.length2 = tagValue(l.length2Tag);
        s.angle2 = tagValue(l.angle2Tag);
        s.kind = l.kindTag == -1 ? -1 : tagValue(l.kindTag);
        // A record joins each list it qualifies for, and one without a positive length leaves no
        // gap: lengths 100, 0 and 50 give two entries in m_a, later labelled 1 and 2.
        if (s.length > 0)
            m_a.append(s);
        if (s.length > 0 && s.kind != -1)
            m_k.append(s);
        if (s.length2 > 0)
            m_b.append(s);
    }
    // Measured from the item's centre, where paint puts the painter's zero point.
    m_origin = m_curvePos == 1 ? QPointF(0, 0)
                               : QPointF(float(m_baseOffset.x() + tagValue(m_startX)),
                                         float(m_baseOffset.y() + tagValue(m_startY)));
    updateIfVisible();
}

QLineF DynCurve::firstSegment(const QPointF &from, int length, double angle) const
{
    // setAngle() keeps the start point and the length, so a level line is made first and then
    // turned: length 10 at 90 degrees ends 10 above `from`.
    QLineF line(from, from + QPointF(length, 0));
    line.setAngle(angle);
    return line;
}

QLineF DynCurve::nextSegment(const QLineF &previous, int length, double angle)
{
    // A line without length has no direction to turn from, so the chain stays at its end point.
    if (previous.length() == 0)
        return QLineF(previous.p2(), previous.p2());
    QLineF line(previous.p2(), previous.p2() + QPointF(length, 0));
    line.setAngle(angle);
    return line;
}

void DynCurve::addExtent(const QLineF &line)
{
    m_xs << float(line.x1()) << float(line.x2());
    m_ys << float(line.y1()) << float(line.y2());
}

void DynCurve::build()
{
    m_xs.clear();
    m_ys.clear();
    // Read at each build, as the segments do not contain it.
    m_rotation = tagValue(m_rotationTag);
    if (m_type == 0)
        buildPolyline();
    else if (m_type == 1)
        buildArcs();
    else if (m_type == 2)
        buildTwoChains();
}

void DynCurve::buildPolyline()
{
    m_labelsA.clear();
    m_linesA.clear();
    QLineF previous;
    for (int i = 0; i < m_a.size(); ++i) {
        const Segment &s = m_a.at(i);
        // The first angle is absolute and the later ones are turns from the line before: with
        // angles 0 and 90 and no rotation, the first line runs right and the second straight down.
        previous = i == 0 ? firstSegment(m_origin, s.length, -(s.angle + m_rotation))
                          : nextSegment(previous, s.length, previous.angle() - s.angle);
        m_linesA.append(previous);
        addExtent(previous);
        m_labelsA.append({ QPointF((previous.x1() + previous.x2()) * 0.5 - 3, (previous.y1() + previous.y2()) * 0.5),
                           QString::number(i + 1), QString::number(s.length) });
    }
}

void DynCurve::buildArcs()
{
    m_linesArc.clear();
    m_arcs.clear();
    QLineF previous;
    for (int i = 0; i < m_k.size(); ++i) {
        const Segment &s = m_k.at(i);
        if (i == 0) {
            // Arriving at the origin heading along the rotation.
            QLineF lead(m_origin, m_origin + QPointF(-50, 0));
            // A first arc needs a line to be tangent to. With rotation 0 this one runs from 50
            // left of the origin to the origin; it is neither drawn nor added to the extents.
            lead.setAngle(180 - m_rotation);
            previous = QLineF(lead.p2(), lead.p1());
        }
        // Kind 0 is a straight segment. In kind 1 the angle is the arc's radius, and a radius of 0
        // is skipped because arcFrom() divides by it.
        if (s.kind == 0) {
            previous = i == 0 ? firstSegment(m_origin, s.length, -(s.angle + m_rotation))
                              : nextSegment(previous, s.length, previous.angle() - s.angle);
            m_linesArc.append(previous);
            addExtent(previous);
        } else if (s.kind == 1 && s.angle != 0) {
            const Segment arc = arcFrom(previous, s);
            m_arcs.append(arc);
            previous = arc.closing;
        }
    }
}

// Continues `previous` with an arc that bends clockwise, taking the record's length as arc length
// and its angle as radius. For a line heading right that ends at (0, 0), length 157 and radius
// 100: t is 90, the centre is (0, 100), the sweep about -89.95 degrees, and the arc ends near
// (100, 100).
DynCurve::Segment DynCurve::arcFrom(const QLineF &previous, const Segment &record)
{
    Segment arc = record;
    const double s = qAbs(record.length);
    const double r = qAbs(record.angle);
    const double t = std::trunc(previous.angle() + 90);
    const double sweep = -180.0 * s / (M_PI * r);
    const double tr = qDegreesToRadians(t);
    const QPointF c(previous.x2() - r * std::cos(tr), previous.y2() + r * std::sin(tr));
    // The whole circle counts towards the extents, not just the part drawn.
    m_xs << float(c.x() - r) << float(c.x() + r);
    m_ys << float(c.y() - r) << float(c.y() + r);
    const double er = qDegreesToRadians(t + sweep);
    const QPointF e(c.x() + r * std::cos(er), c.y() - r * std::sin(er));
    // The radius from the arc's end to the centre, turned by 90 degrees and then reversed, is a
    // tangent arriving at the arc's end, from which the next record goes on.
    QLineF closing(e, c);
    closing.setAngle(closing.angle() - 90);
    arc.closing = QLineF(closing.p2(), closing.p1());
    arc.arcRect = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // drawArc() takes sixteenths of a degree, negative for clockwise: 90 and -89.95 become 1440
    // and -1439.
    arc.startAngle16 = int(t * 16);
    arc.span16 = int(std::trunc(sweep * 16));
    return arc;
}

void DynCurve::buildTwoChains()
{
    m_linesA.clear();
    m_linesB.clear();
    m_labelsA.clear();
    m_labelsB.clear();
    QLineF previous;
    // Both chains are laid from the last record back to the first, so the last one touches the
    // centre; labels keep the list order.
    for (int i = m_a.size() - 1; i >= 0; --i) {
        const Segment &s = m_a.at(i);
        previous = i == m_a.size() - 1 ? firstSegment(QPointF(0, 0), s.length, -(s.angle + m_rotation))
                                       : nextSegment(previous, s.length, previous.angle() - s.angle);
        m_linesA.append(previous);
        addExtent(previous);
        m_labelsA.append({ QPointF((previous.x1() + previous.x2()) * 0.5 - 3, (previous.y1() + previous.y2()) * 0.5),
                           QString::number(i + 1), QString::number(s.length) });
    }
    for (int i = m_b.size() - 1; i >= 0; --i) {
        const Segment &s = m_b.at(i);
        // Chain B mirrors chain A by starting from 180 degrees and adding its turns: with an angle
        // of 30 in both and no rotation, A heads down to the right at -30 and B down to the left
        // at 210.
        previous = i == m_b.size() - 1 ? firstSegment(QPointF(0, 0), s.length2, s.angle2 + 180 - m_rotation)
                                       : nextSegment(previous, s.length2, previous.angle() + s.angle2);
        m_linesB.append(previous);
        addExtent(previous);
        m_labelsB.append({ QPointF((previous.x1() + previous.x2()) * 0.5 - 3, (previous.y1() + previous.y2()) * 0.5),
                           QString::number(i + 1), QString::number(s.length2) });
    }
}

void DynCurve::fit(QPainter &painter)
{
    // A negative or tiny scale becomes 0, and a curve that fits is then drawn at 1.
    if (qAbs(m_curveScale) <= 1e-5f || m_curveScale < 0)
        m_curveScale = 0;
    // Saved before scaling so that drawLabels() can return to the unscaled painter; its restore
    // pairs with this save.
    m_labelsSaved = m_showNum && m_type != 1;
    if (m_labelsSaved)
        painter.save();
    // The extents start at 0, so the painter's zero point is inside them even when the curve is
    // not around it.
    const auto extent = [this](float *xmin, float *xmax, float *ymin, float *ymax) {
        *xmin = *xmax = *ymin = *ymax = 0;
        for (float x : qAsConst(m_xs)) {
            *xmin = qMin(*xmin, x);
            *xmax = qMax(*xmax, x);
        }
        for (float y : qAsConst(m_ys)) {
            *ymin = qMin(*ymin, y);
            *ymax = qMax(*ymax, y);
        }
    };
    float xmin, xmax, ymin, ymax;
    extent(&xmin, &xmax, &ymin, &ymax);
    if (m_curvePos == 1 && m_type != 2) {
        const float cx = xmin + std::trunc(xmax - xmin) * 0.5f;
        const float cy = ymin + std::trunc(ymax - ymin) * 0.5f;
        // Moves the origin back by the middle of the extents and builds again. Extents of 0 to 200
        // from origin 0 have their middle at 100, so the origin becomes -100; at the next paint
        // the middle is 0 and nothing moves.
        if (qAbs(cx) > 1e-5f || qAbs(cy) > 1e-5f) {
            m_origin = QPointF(m_origin.x() - cx, m_origin.y() - cy);
            m_baseOffset = m_origin;
            build();
            extent(&xmin, &xmax, &ymin, &ymax);
        }
    }
    // The farthest reach from the centre on each axis is compared with half the item's size less a
    // margin of 5: a width of 210 leaves 100.
    const float mx = qMax(qAbs(xmin), qAbs(xmax));
    const float my = qMax(qAbs(ymin), qAbs(ymax));
    const int hw = (int(geometry().width()) - 10) / 2;
    const int hh = (int(geometry().height()) - 10) / 2;
    float scale = 1;
    if (mx > hw || my > hh) {
        // The tighter axis decides: a reach of 400 where 100 is free gives 0.25.
        scale = qMin(mx > hw ? hw / mx : 1.0f, my > hh ? hh / my : 1.0f);
    } else {
        // A curve that fits takes the configured scale unless that makes it too large: a reach of
        // 50 at scale 4 is 200, so with 100 free the scale drops to 0.5 * 4 = 2.
        const float c = m_curveScale;
        const float x = c * mx;
        const float y = c * my;
        if (x > hw || y > hh)
            scale = qMin(x > 1 ? hw / x : 1.0f, y > 1 ? hh / y : 1.0f) * c;
        else if (x > 1e-5f || y > 1e-5f)
            scale = c;
    }
    if (qAbs(scale) <= 1e-5f)
        scale = 1;
    m_scale = scale;
    painter.scale(scale, scale);
    QPen pen = this->pen();
    // Cancels the painter's scale so the line keeps its thickness: width 3 at scale 0.5 becomes 6.
    pen.setWidthF(pen.widthF() / scale);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
}

void DynCurve::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF g = geometry();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (m_showBorder)
        painter->drawRect(QRectF(g.x() + 0.5, g.y() + 0.5, g.width() - 1, g.height() - 1));
    painter->setClipRect(g);
    painter->save();
    QPen pen = this->pen();
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->translate(g.x() + int(g.width()) * 0.5, g.y() + int(g.height()) * 0.5);
    // Before the first tag change no type has been worked out yet.
    if (m_type == -1)
        evaluateType();
    build();
    if (m_type >= 0 && m_type <= 2) {
        fit(*painter);
        if (m_type == 0 || m_type == 2)
            painter->drawLines(m_linesA.toVector());
        if (m_type == 2)
            painter->drawLines(m_linesB.toVector());
        if (m_type == 1) {
            painter->drawLines(m_linesArc.toVector());
            for (const Segment &arc : qAsConst(m_arcs))
                painter->drawArc(arc.arcRect, arc.startAngle16, arc.span16);
        }
        // Only when fit() left its extra save open, as drawLabels() closes it.
        if (m_labelsSaved) {
            drawLabels(*painter);
            m_labelsSaved = false;
        }
    }
    painter->restore();
}

QString DynCurve::labelText(const Label &label) const
{
    // Index 2 and value 150 read 2-150, 150 or 2(150), with spaces around; another format gives an
    // empty text.
    switch (m_format) {
    case 0:
        return QStringLiteral(" %1-%2  ").arg(label.index, label.value);
    case 1:
        return QStringLiteral(" %1 ").arg(label.value);
    case 2:
        return QStringLiteral(" %1(%2)  ").arg(label.index, label.value);
    default:
        return QString();
    }
}

QFont DynCurve::labelFont() const
{
    const auto it = m_fonts.constFind(HMIMetaInfo::currentI18n());
    if (it != m_fonts.cend())
        return *it;
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(10);
    return font;
}

void DynCurve::drawLabels(QPainter &painter)
{
    // Undoes fit()'s scale but keeps the zero point at the centre. The text keeps its own size,
    // and only the positions are multiplied by m_scale below.
    painter.restore();
    painter.setPen(m_numColor);
    const QFont font = labelFont();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int halfW = int(geometry().width()) / 2;
    const int halfH = int(geometry().height()) / 2;
    QList<Label> labels = m_labelsA;
    if (m_type == 2)
        labels += m_labelsB;
    for (const Label &label : qAsConst(labels)) {
        const QString text = labelText(label);
        const int w = metrics.horizontalAdvance(text);
        double x = label.pos.x() * m_scale;
        double y = label.pos.y() * m_scale;
        // Pulls back a label that would cross the right or bottom edge: half a width of 100 and a
        // text of 30 cap x at 70. A text as wide as half the item or wider stays where it is.
        if (x > halfW - w && halfW - w > 0)
            x = halfW - w;
        if (y > halfH - h && halfH - h > 0)
            y = halfH - h;
        painter.drawText(QRectF(x, y, w, h), Qt::AlignCenter, text);
    }
}
