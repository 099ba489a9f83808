/*
 * Draws a pie with a raised edge from the values of tags. setPieData decodes the slices from a
 * byte stream and signs the chart up with the pie manager; new values are stored in the slices,
 * and updateSlices turns them into spans, colours, shades and labels. Those lists run in parallel
 * and hold only slices with a positive value, so their index is not an index into m_slices. paint
 * reads only the derived lists and layers base, sides and top, so they must be rebuilt after a
 * value changes.
 */
#include "PieChart.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "PieManager.h"
#include "TagValueConverter.h"

#include <QDataStream>
#include <QtMath>
#include <QGraphicsScene>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Angles are in sixteenths of a degree, as QPainter::drawPie takes them: 360 * 16 = 5760 and 180 *
// 16 = 2880. kDepth is the height of the edge in item units, kShade a step in HSV value.
constexpr int kStartAngle = 0;
constexpr int kDepth = 25;
constexpr int kFullCircle = 5760;
constexpr int kHalfCircle = 2880;
constexpr int kShade = 30;

QColor shadeOf(const QColor &colour)
{
    int h = 0, s = 0, v = 0;
    colour.getHsv(&h, &s, &v);
    // Darkens by 30, but lightens colours too dark for that so that the edge still stands out: a
    // value of 200 gives 170, while 30 gives 60. The shade is opaque whatever the slice's alpha.
    return QColor::fromHsv(h, s, v < kShade + 1 ? v + kShade : v - kShade, 255);
}

// A slice value as the integer the pie divides; values that are no number
// or not yet read count as 0.
qint64 sliceValue(const QVariant &value)
{
    bool ok = false;
    // Tried first because a double cannot hold large whole numbers exactly. Text such as "2.7"
    // fails here and is cut to 2 below.
    const qint64 whole = value.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = value.toDouble(&ok);
    // Converting NaN, an infinity or a number beyond the 64-bit range to qint64 is undefined; 9e18
    // lies just inside that range.
    return ok && std::isfinite(number) && std::fabs(number) < 9e18 ? qint64(number) : 0;
}

} // namespace

PieChart::PieChart(QGraphicsItem *parent)
    : AbstractItem(parent)
{
    // The item's pen is used for the labels; the slices themselves are painted without an outline.
    QPen white = pen();
    white.setColor(Qt::white);
    setPen(white);
    updateSlices();
}

PieChart::~PieChart()
{
    // The manager must not keep a pointer to a destroyed chart, and may itself be gone by now.
    if (PieManager *manager = PieManager::instance())
        manager->removeChart(this);
}

void PieChart::setValueStyle(int style)
{
    m_valueStyle = style;
    // The style changes only the label text, so the spans can stay.
    updateLabels();
    updateIfVisible();
}

void PieChart::setChannelCount(int count)
{
    m_channelCount = count;
    updateSlices();
}

void PieChart::setPieData(const QByteArray &data)
{
    m_pieData = data;
    m_slices.clear();
    QDataStream in(data);
    // Fixes the encoding of the strings and colours; writePieData must use the same version, field
    // order and integer width.
    in.setVersion(QDataStream::Qt_4_8);
    HMIService *service = HMIService::getHMIService();
    while (!in.atEnd()) {
        // There is more data than the chart takes: the stored bytes are rewritten from the slices
        // kept so that both agree.
        if (m_slices.size() == MaxSlices) {
            writePieData();
            break;
        }
        PieSlice slice;
        qint32 tagId = -1;
        in >> slice.name >> tagId >> slice.color;
        // An incomplete record is dropped, while the slices read before it stay.
        if (in.status() != QDataStream::Ok)
            break;
        slice.tagId = tagId;
        m_slices.append(slice);
        // -1 marks a slice without a tag.
        if (tagId != -1 && service)
            service->addPieManageTag(tagId);
    }
    if (PieManager *manager = PieManager::instance()) {
        // Removed first so that setting the data again does not sign the chart up on top of its
        // earlier entry.
        manager->removeChart(this);
        manager->addChart(this);
    }
}

void PieChart::writePieData()
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    for (const PieSlice &slice : qAsConst(m_slices))
        out << slice.name << qint32(slice.tagId) << slice.color;
    m_pieData = data;
}

bool PieChart::containsTag(int tagId) const
{
    for (const PieSlice &slice : m_slices)
        if (slice.tagId == tagId)
            return true;
    return false;
}

void PieChart::updateTagValue(int tagId)
{
    HMIService *service = HMIService::getHMIService();
    if (tagId == -1 || !service)
        return;
    storeTagValue(tagId, service->tagValue(tagId));
}

void PieChart::storeTagValue(int tagId, const QVariant &value)
{
    if (tagId == -1)
        return;
    // Goes through all the slices without stopping at a match, as several may show the same tag.
    for (PieSlice &slice : m_slices)
        if (slice.tagId == tagId)
            slice.value = value;
    // The slices reach the chart through the pie manager, not a relay.
    setTagOffline(tagId, TagValueConverter::isOfflineText(value));
    updateSlices();
    updateIfVisible();
}

void PieChart::readAllTags()
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    // Values are all stored before the single updateSlices below, where storeTagValue would
    // rebuild the lists once per tag.
    for (PieSlice &slice : m_slices) {
        if (slice.tagId == -1)
            continue;
        slice.value = service->tagValue(slice.tagId);
        setTagOffline(slice.tagId, TagValueConverter::isOfflineText(slice.value));
    }
    updateSlices();
    updateIfVisible();
}

QVector<qint64> PieChart::positiveValues(qint64 *sum) const
{
    QVector<qint64> values;
    *sum = 0;
    for (const PieSlice &slice : m_slices) {
        const qint64 v = sliceValue(slice.value);
        // Zero and negative values have no share of the circle. updateSlices applies the same test
        // when it collects colours, which keeps both lists in step.
        if (v > 0) {
            values.append(v);
            *sum += v;
        }
    }
    return values;
}

// Sums and products run in 64 bits: counters of several million would
// overflow the 32-bit value x 360.
void PieChart::updateSlices()
{
    m_spans.clear();
    m_labels.clear();
    m_colors.clear();
    m_shades.clear();
    m_values.clear();
    for (const PieSlice &slice : qAsConst(m_slices)) {
        if (sliceValue(slice.value) <= 0)
            continue;
        m_colors.append(slice.color);
        m_shades.append(shadeOf(slice.color));
    }
    qint64 sum = 0;
    m_values = positiveValues(&sum);
    m_channelCount = m_values.size();
    int used = 0;
    for (int k = 0; k < m_values.size(); ++k) {
        // Each slice but the last is cut to whole degrees, and the last takes the rest, so the
        // spans add up to exactly 5760. Values 1, 2, 4 give 51 and 102 degrees, or 816 and 1632,
        // leaving 3312. The sum cannot be 0 here, since each listed value is positive.
        const int span = k + 1 == m_values.size() ? kFullCircle - used : int(m_values[k] * 360 / sum) * 16;
        m_spans.append(span);
        used += span;
    }
    updateLabels();
}

void PieChart::updateLabels()
{
    m_labels.clear();
    qint64 sum = 0;
    const QVector<qint64> values = positiveValues(&sum);
    // No positive value means no labels, and avoids dividing by zero.
    if (sum == 0)
        return;
    int used = 0;
    for (int k = 0; k < values.size(); ++k) {
        // The last slice takes what is left so that the labels total 100: values 1, 2, 4 show 14,
        // 29 and 57.
        const int percent = k + 1 == values.size() ? 100 - used : int(std::round(double(values[k]) / sum * 100));
        used += percent;
        if (m_valueStyle == 1)
            m_labels.append(QString::number(values[k]));
        else if (m_valueStyle == 2)
            m_labels.append(QString::number(percent) + QLatin1Char('%'));
        else
            m_labels.append(QString());
    }
}

QVariant PieChart::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Reads the tags afresh when the chart is shown, so it does not appear with old values.
    if (change == ItemVisibleHasChanged && value.toBool() && scene())
        readAllTags();
    return AbstractItem::itemChange(change, value);
}

void PieChart::fillPie(QPainter *painter, const QRectF &rect, int start, int span, const QColor &colour) const
{
    painter->save();
    painter->setBrush(colour);
    painter->drawPie(rect, start, span);
    painter->restore();
}

void PieChart::drawBase(QPainter *painter, const QRectF &top, const QRectF &base, int i180, int i360) const
{
    const QRectF r = geometry();
    int start = kStartAngle;
    for (int i = 0; i < m_spans.size(); ++i) {
        fillPie(painter, base, start, m_spans[i], m_shades[i]);
        const QPointF c = top.center();
        // Angle 180 is the left end of the ellipse and 360 the right. These two strips fill the
        // edge there, from the centre line of the top ellipse down to that of the base, in the
        // shade of the slice reaching each end.
        if (i == i180)
            painter->fillRect(QRectF(r.x(), c.y(), r.width() / 2, kDepth), m_shades[i]);
        if (i == i360)
            painter->fillRect(QRectF(r.x() + r.width() / 2, c.y(), r.width() / 2, kDepth + 1), m_shades[i]);
        start += m_spans[i];
    }
}

void PieChart::drawSides(QPainter *painter, const QRectF &top, int i180, int i360) const
{
    const QPointF c = top.center();
    const double rx = top.width() / 2;
    const double ry = top.height() / 2;
    int start = kStartAngle;
    for (int i = 0; i < m_spans.size(); ++i) {
        const int span = m_spans[i];
        // The division loses nothing, as the spans are multiples of 16.
        const double a = qDegreesToRadians(double(start / 16));
        const double b = qDegreesToRadians(double(start / 16 + span / 16));
        // The sine is subtracted because y points down: 270 degrees lands at the bottom of the
        // ellipse. Beyond half a circle, the line between a slice's two ends would run through its
        // neighbours, so the centre serves as the first corner.
        const QPointF p1 = span > kHalfCircle ? c : c + QPointF(rx * std::cos(a), -ry * std::sin(a));
        const QPointF p2 = c + QPointF(rx * std::cos(b), -ry * std::sin(b));
        // Only slices reaching into the lower half, from 180 to 360 degrees, show their edge to
        // the viewer.
        if (i180 <= i && i <= i360) {
            const QPointF down(0, kDepth + 0.5);
            painter->save();
            painter->setBrush(m_shades[i]);
            painter->drawPolygon(QPolygonF({ p1, p1 + down, p2 + down, p2 }), Qt::OddEvenFill);
            painter->restore();
        }
        start += span;
    }
}

void PieChart::drawTop(QPainter *painter, const QRectF &top) const
{
    const QPointF c = top.center();
    int start = kStartAngle;
    for (int i = 0; i < m_spans.size(); ++i) {
        fillPie(painter, top, start, m_spans[i], m_colors[i]);
        // The angle of the slice's middle: start 0 with span 1920 gives 960 / 16 = 60 degrees. The
        // label sits there at half the radius, a quarter of the ellipse's width and height.
        const double m = qDegreesToRadians(double((start + m_spans[i] / 2) / 16));
        painter->save();
        // paint has switched the pen off, and text drawn without one would not show.
        painter->setPen(pen());
        painter->setFont(font());
        painter->drawText(c + QPointF(top.width() / 4 * std::cos(m) - 3, -top.height() / 4 * std::sin(m) + 3),
                          m_labels.value(i));
        painter->restore();
        start += m_spans[i];
    }
}

void PieChart::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (m_spans.isEmpty())
        return;
    if (option)
        painter->setClipRect(option->exposedRect);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const QRectF r = geometry();
    // Both ellipses are kDepth shorter than the item so that the lowered base still fits: at a
    // height of 125 each is 100 high and the base starts 25 down.
    const QRectF top(r.x(), r.y(), r.width(), r.height() - kDepth);
    const QRectF base(r.x(), r.y() + kDepth, r.width(), r.height() - kDepth);
    int i180 = 0, i360 = 0;
    bool found180 = false, found360 = false;
    int end = kStartAngle;
    for (int i = 0; i < m_spans.size(); ++i) {
        end += m_spans[i];
        // Finds the first slice whose end reaches the half circle, and below it the one that
        // closes the circle. Four equal slices end at 1440, 2880, 4320 and 5760, giving i180 = 1
        // and i360 = 3. The flags stop later slices from replacing the first match.
        if (!found180 && end >= kHalfCircle) {
            i180 = i;
            found180 = true;
        }
        if (!found360 && end >= kFullCircle) {
            i360 = i;
            found360 = true;
        }
    }
    // Painted from back to front: the sides cover parts of the base, and the top covers both.
    drawBase(painter, top, base, i180, i360);
    drawSides(painter, top, i180, i360);
    drawTop(painter, top);
}
