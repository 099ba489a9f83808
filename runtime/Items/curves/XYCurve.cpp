/*
 * Feeds an XY curve with points from three sources: single-value tags sampled on tag changes while
 * running, array tags read under a control tag, and pages of a data log reached by the buttons.
 * Each source fills a channel's points in value units, and mapPoints turns them into plot pixels
 * with the channel's limits. A change to the plot sets m_needsRefresh; the next paint starts
 * m_refreshTimer, whose timeout rereads arrays, remaps the points and renders the cached image.
 * m_stopped gates live sampling and is written to the start tag, while m_positionTime carries the
 * place in the log from page to page.
 */
#include "XYCurve.h"

#include "ButtonItem.h"
#include "ItemSupport.h"
#include "TrendTags.h"
#include "XyManager.h"

#include <QDateTime>
#include <QIcon>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>

namespace {

const char *const kXyStartIcon = ":/images/item_right.png";
const char *const kXyPauseIcon = ":/images/item_pause.png";
const QString kXyTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

bool xyNoValue(const QVariant &value)
{
    return value.toString() == QLatin1String("#####");
}

// Text that is no number, NaN and infinity all become 0.0, so a bad sample or log row still gives
// a point with finite coordinates.
double xyNumberOf(const QVariant &value)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

XYCurve::XYCurve(QGraphicsItem *parent)
    : AbstractItem(parent)
    , m_refreshTimer(new QTimer(this))
{
    // The qualified call skips this class's override, which would also request a repaint;
    // m_needsRefresh already starts out true.
    AbstractShapeItem::setBackgroundColor(QColor(255, 255, 150));
    // Single shot, because each paint that finds the plot outdated starts it again; a start while
    // it is pending restarts the 100 ms wait.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(RefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &XYCurve::delayUpdateChannelDatas);
    static const char *const kNames[] = { "Start", "Left", "Right" };
    static const char *const kIcons[] = { kXyStartIcon, ":/images/item_page_left.png", ":/images/item_page_right.png" };
    // The order is fixed: index 0 is Start, 1 is Left and 2 is Right, and showRunning,
    // updatePageButtons and page address the buttons by these numbers.
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new ButtonItem(this);
        m_buttons[i]->setObjectName(QLatin1String(kNames[i]));
        m_buttons[i]->setIcon(QIcon(QLatin1String(kIcons[i])));
        m_buttons[i]->setIconSize(QSizeF(80, 40));
        m_buttons[i]->setVisible(false);
    }
    connect(m_buttons[0], &ButtonItem::clicked, this, &XYCurve::slot_startTrend);
    // Left runs slot_goNext, which pages backward to older rows; Right runs slot_goPrevious, which
    // pages forward to newer ones.
    connect(m_buttons[1], &ButtonItem::clicked, this, &XYCurve::slot_goNext);
    connect(m_buttons[2], &ButtonItem::clicked, this, &XYCurve::slot_goPrevious);
}

XYCurve::~XYCurve()
{
    if (XyManager *manager = XyManager::instance())
        manager->removeItem(this);
}

TrendTags *XYCurve::tags() const
{
    return XyManager::curveTags();
}

// Only raises the flag and asks for a repaint. The paint clears the flag and starts the timer, so
// several changes before one paint cost a single rendering.
void XYCurve::markForRefresh()
{
    m_needsRefresh = true;
    updateIfVisible();
}

void XYCurve::setPen(const QPen &pen)
{
    AbstractShapeItem::setPen(pen);
    markForRefresh();
}

void XYCurve::setFillStyle(int style)
{
    AbstractShapeItem::setFillStyle(style);
    markForRefresh();
}

void XYCurve::setBackgroundColor(const QColor &color)
{
    AbstractShapeItem::setBackgroundColor(color);
    markForRefresh();
}

void XYCurve::setXyChannelData(const QByteArray &bytes)
{
    m_channelData = bytes;
    m_channels.clear();
    for (const XyChannelRecord &record : XyChannelStream::read(bytes)) {
        XyChannel channel;
        channel.record = record;
        // Start writes its tag from the first press, before any sample refreshed the channels.
        if (record.startTagId >= 0)
            m_startTagId = record.startTagId;
        m_channels.append(channel);
        for (int id : { record.xTagId, record.yTagId, record.controlTagId, record.pointCountTagId,
                        record.xMinTagId, record.xMaxTagId, record.yMinTagId, record.yMaxTagId,
                        record.startTagId })
            tags()->addXyManageTag(id);
    }
    XyManager *manager = XyManager::instance();
    // m_registered keeps a second assignment of channel data from adding the same item to the
    // manager again.
    if (manager && !m_registered) {
        manager->addItem(this);
        m_registered = true;
    }
    m_needsRefresh = true;
}

void XYCurve::setXGuidesNumber(int n)
{
    m_xGuides = n;
    buildGuides();
    markForRefresh();
}

void XYCurve::setYGuidesNumber(int n)
{
    m_yGuides = n;
    buildGuides();
    markForRefresh();
}

void XYCurve::setGuidesColor(const QColor &color)
{
    m_guidesColor = color;
    markForRefresh();
}

void XYCurve::setShowMarkLabels(bool on)
{
    m_showMarkLabels = on;
    buildGuides();
    markForRefresh();
}

void XYCurve::setShowButtons(bool on)
{
    // Must come before m_showButtons changes, because boundingRect reads that flag and the scene
    // has to be told while the old rectangle still holds.
    prepareGeometryChange();
    m_showButtons = on;
    relayoutButtons();
    updateIfVisible();
}

bool XYCurve::usesTag(int tagId) const
{
    for (const XyChannel &c : m_channels) {
        const XyChannelRecord &r = c.record;
        for (int id : { r.xTagId, r.yTagId, r.controlTagId, r.pointCountTagId, r.xMinTagId, r.xMaxTagId,
                        r.yMinTagId, r.yMaxTagId, r.startTagId }) {
            if (id == tagId)
                return true;
        }
    }
    return false;
}

void XYCurve::refreshLimits(XyChannel &channel, bool adoptStartTag)
{
    XyChannelRecord &r = channel.record;
    // A limit that is no finite number is ignored: the scales would never end.
    const auto limitFrom = [this](int tagId, double *limit) {
        // A tag id of 0 or below means the limit has no tag, and the value stored in the record
        // stays in force.
        if (tagId <= 0)
            return;
        const double v = tags()->value(tagId).toDouble();
        if (std::isfinite(v))
            *limit = v;
    };
    limitFrom(r.xMinTagId, &r.xMin);
    limitFrom(r.xMaxTagId, &r.xMax);
    limitFrom(r.yMinTagId, &r.yMin);
    limitFrom(r.yMaxTagId, &r.yMax);
    if (r.pointCountTagId > 0)
        r.pointCount = qBound(0, tags()->value(r.pointCountTagId).toInt(), 1000);
    // An empty or inverted range is widened to 1 by moving one end. With both limits at 5, a
    // maximum without a tag gives 4 to 5, and a maximum with a tag gives 5 to 6. The Y range
    // follows the same rule.
    if (r.xMax <= r.xMin) {
        if (r.xMaxTagId < 1)
            r.xMin = r.xMax - 1;
        else
            r.xMax = r.xMin + 1;
    }
    if (r.yMax <= r.yMin) {
        if (r.yMaxTagId < 1)
            r.yMin = r.yMax - 1;
        else
            r.yMax = r.yMin + 1;
    }
    if (adoptStartTag)
        m_startTagId = r.startTagId;
}

// Scales values linearly and flips Y, since pixel rows grow downward. With a 200 by 100 plot, X
// from 0 to 10 and Y from 0 to 50, the point (2.5, 10) lands at 2.5 * 20 = 50 and 100 - 10 * 2 =
// 80. The result is relative to the plot's own corner, as the cached image needs.
void XYCurve::mapPoints(XyChannel &channel) const
{
    const XyChannelRecord &r = channel.record;
    const double w = geometry().width();
    const double h = geometry().height();
    const double sx = r.xMax > r.xMin ? w / (r.xMax - r.xMin) : 1;
    const double sy = r.yMax > r.yMin ? h / (r.yMax - r.yMin) : 1;
    channel.pixelPoints.clear();
    channel.pixelPoints.reserve(channel.points.size());
    for (const QPointF &p : qAsConst(channel.points))
        channel.pixelPoints.append(QPointF(float((p.x() - r.xMin) * sx), float(h - (p.y() - r.yMin) * sy)));
}

void XYCurve::slot_tagIdChanged(const QVariant &, int, int tagId)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    // Runs before the m_stopped test, so a stopped curve is still redrawn when one of its limit
    // tags changes.
    for (const XyChannel &c : qAsConst(m_channels)) {
        const XyChannelRecord &r = c.record;
        if (r.xMinTagId == tagId || r.xMaxTagId == tagId || r.yMinTagId == tagId || r.yMaxTagId == tagId) {
            markForRefresh();
            break;
        }
    }
    if (m_stopped)
        return;
    for (XyChannel &c : m_channels) {
        refreshLimits(c);
        const int xTag = c.record.xTagId;
        // An interleaved channel keeps both coordinates in its X tag, so there is no separate Y
        // tag to check or read.
        const int yTag = c.record.interleaved ? xTag : c.record.yTagId;
        // Only tags holding exactly one value are sampled here; longer arrays are read by
        // updateArrayChannel instead.
        if (tags()->arrayCount(xTag) != 1 || tags()->arrayCount(yTag) != 1)
            continue;
        const QPointF point(xyNumberOf(tags()->value(xTag)), xyNumberOf(tags()->value(yTag)));
        // The trace starts over once it is full. With pointCount 3 the list grows to four points,
        // and the following sample empties it.
        if (c.points.size() <= c.record.pointCount) {
            c.points.append(point);
            mapPoints(c);
        } else {
            c.points.clear();
            c.pixelPoints.clear();
        }
    }
    markForRefresh();
}

void XYCurve::slot_xyContorTagIdChanged(const QVariant &value, int, int tagId)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    const int c = value.toInt();
    // A repeated value of 0 or less is dropped at once. A repeated positive value goes on, but
    // asks for a refresh only if it changes some channel's mode.
    if (c == m_lastControlValue && c <= 0)
        return;
    m_lastControlValue = c;
    bool changed = false;
    for (XyChannel &channel : m_channels) {
        if (channel.record.controlTagId != tagId)
            continue;
        // 1 selects rereading the arrays at each refresh and 2 selects clearing the points; other
        // values leave the mode as it was. The mode persists, so an array channel keeps being
        // reread until a 2 arrives.
        const int mode = c == 1 ? XyChannel::ArrayRefresh : (c == 2 ? XyChannel::Clear : channel.mode);
        changed = changed || mode != channel.mode;
        channel.mode = mode;
    }
    if (changed)
        markForRefresh();
}

void XYCurve::updateArrayChannel(XyChannel &c)
{
    // False leaves m_startTagId alone, so reading arrays does not change which tag the Start
    // button writes.
    refreshLimits(c, false);
    const XyChannelRecord &r = c.record;
    if (r.interleaved) {
        const int n = tags()->arrayCount(r.xTagId);
        // A single value is not an array; the points gathered by slot_tagIdChanged are kept.
        if (n == 1)
            return;
        // Values come in X, Y pairs, so pointCount points need twice as many values. With
        // pointCount 3 and five values, k is 5, a 0.0 is appended for the missing Y, and (5 + 1) /
        // 2 = 3 points result.
        const int k = qMin(n, 2 * r.pointCount);
        QList<double> values;
        if (k > 0)
            tags()->arrayDoubles(r.xTagId, &values);
        values = values.mid(0, qMax(0, k));
        c.points.clear();
        if (k % 2)
            values.append(0.0);
        for (int i = 0; i < (k + 1) / 2; ++i)
            c.points.append(QPointF(values.value(2 * i), values.value(2 * i + 1)));
    } else {
        QList<double> xs;
        QList<double> ys;
        for (int i = 0; i < r.pointCount; ++i) {
            xs.append(0.0);
            ys.append(0.0);
        }
        const int xCount = tags()->arrayCount(r.xTagId);
        if (xCount == 1)
            return;
        const int yCount = tags()->arrayCount(r.yTagId);
        if (qMin(xCount, r.pointCount) > 0)
            tags()->arrayDoubles(r.xTagId, &xs);
        if (qMin(yCount, r.pointCount) > 0)
            tags()->arrayDoubles(r.yTagId, &ys);
        c.points.clear();
        // The Y array and pointCount decide how many points there are; value(i) gives 0.0 for an
        // index past the end of either list.
        for (int i = 0; i < qMin(yCount, r.pointCount); ++i)
            c.points.append(QPointF(xs.value(i), ys.value(i)));
    }
    mapPoints(c);
}

void XYCurve::delayUpdateChannelDatas()
{
    for (XyChannel &c : m_channels) {
        if (c.mode == XyChannel::ArrayRefresh) {
            updateArrayChannel(c);
        } else if (c.mode == XyChannel::Clear) {
            c.points.clear();
            c.pixelPoints.clear();
        }
    }
    // Remaps every channel, not just the array ones, because sampled and logged points also have
    // to follow a new size or new limits.
    for (XyChannel &c : m_channels)
        mapPoints(c);
    renderPlot();
}

void XYCurve::showRunning()
{
    m_buttons[0]->setIcon(QIcon(QLatin1String(m_stopped ? kXyStartIcon : kXyPauseIcon)));
}

void XYCurve::slot_startTrend()
{
    m_stopped = !m_stopped;
    showRunning();
    // The tag holds the running state, the inverse of m_stopped. slot_startTagIdChanged inverts it
    // again, so reading back the written value leaves the state unchanged.
    if (m_startTagId >= 0)
        tags()->write(m_startTagId, QVariant(!m_stopped));
    updatePageButtons();
}

void XYCurve::slot_startTagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this) || xyNoValue(value))
        return;
    m_stopped = !value.toBool();
    showRunning();
    updatePageButtons();
    markForRefresh();
}

void XYCurve::updatePageButtons()
{
    // Paging needs both a log time tag and a data log; -1 marks either one as not set.
    const bool paging = m_logTimeId != -1 && m_dataLogTagId != -1;
    m_buttons[1]->setEnabled(paging);
    m_buttons[2]->setEnabled(paging);
}

void XYCurve::slot_datalogTimeTagValueChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this) || xyNoValue(value))
        return;
    m_positionTime = value.toString();
}

void XYCurve::slot_goNext()
{
    page(true);
}

void XYCurve::slot_goPrevious()
{
    page(false);
}

// Stops live sampling first, so that new samples do not mix with the logged points, then empties
// the channels and loads a page for each. A direction that yields nothing has its button disabled,
// while a successful page enables the opposite one.
void XYCurve::page(bool backward)
{
    ButtonItem *pressed = m_buttons[backward ? 1 : 2];
    ButtonItem *opposite = m_buttons[backward ? 2 : 1];
    m_stopped = true;
    showRunning();
    if (m_startTagId >= 0)
        tags()->write(m_startTagId, QVariant(false));
    for (XyChannel &c : m_channels) {
        c.points.clear();
        c.pixelPoints.clear();
    }
    markForRefresh();
    bool any = false;
    for (XyChannel &c : m_channels) {
        // The time is accepted with or without milliseconds; the shorter format is tried first.
        QDateTime position = QDateTime::fromString(m_positionTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!position.isValid())
            position = QDateTime::fromString(m_positionTime, kXyTimeFormat);
        if (!position.isValid()) {
            pressed->setEnabled(false);
            continue;
        }
        if (queryLog(c, backward)) {
            opposite->setEnabled(true);
            mapPoints(c);
            any = true;
        } else {
            pressed->setEnabled(false);
        }
        // Moves on to the last time read. After a backward page from 12:00:03 to 12:00:01 the
        // position is 12:00:01, and the next backward query takes only older rows.
        if (!m_pageEndTime.isEmpty())
            m_positionTime = m_pageEndTime;
    }
    if (any)
        markForRefresh();
}

// A page of X and Y rows: the rows of one DateTime make one point, the X
// and Y value told apart by ValId; a time with only one of them reads 0.0
// for the other.
bool XYCurve::queryLog(XyChannel &c, bool backward)
{
    QSqlDatabase db = tags()->logDatabase(m_dataLogTagId);
    if (!db.isValid() || (!db.isOpen() && !db.open()))
        return false;
    const XyChannelRecord &r = c.record;
    QDateTime position = QDateTime::fromString(m_positionTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!position.isValid())
        position = QDateTime::fromString(m_positionTime, kXyTimeFormat);
    QSqlQuery query(db);
    // Rows are read once from first to last, so the driver need not cache them; this has to be set
    // before the query is prepared.
    query.setForwardOnly(true);
    // The table name, the comparison and the sort direction cannot be bound as parameters, so they
    // are inserted into the text. Ordering by DateTime keeps the rows of one point next to each
    // other, which the grouping loop relies on.
    const QString statement =
        QStringLiteral("select Value,DateTime,ValId from datalog_%1 where TagName != '######' and (valId = :x or"
                       " valId = :y) and DateTime %2 :position order by DateTime %3, ValId limit :limit")
            .arg(m_dataLogTagId)
            .arg(backward ? QLatin1String("<") : QLatin1String(">"))
            .arg(backward ? QLatin1String("DESC") : QLatin1String("ASC"));
    if (!query.prepare(statement))
        return false;
    query.bindValue(QStringLiteral(":x"), r.xTagId);
    query.bindValue(QStringLiteral(":y"), r.yTagId);
    query.bindValue(QStringLiteral(":position"), position.toString(kXyTimeFormat));
    // A point takes up to two rows, one for X and one for Y, so a pointCount of 50 reads at most
    // 100 rows.
    query.bindValue(QStringLiteral(":limit"), 2 * qMax(0, r.pointCount));
    if (!query.exec())
        return false;
    QString currentTime;
    QPointF point;
    bool open = false;
    int pairs = 0;
    // Stores the point being assembled, if there is one. The first point's time goes to
    // m_positionTime and later ones overwrite m_pageEndTime: for 12:00:03, 12:00:02 and 12:00:01
    // these end as 12:00:03 and 12:00:01.
    const auto close = [&]() {
        if (!open)
            return;
        c.points.append(point);
        const QString formatted =
            QDateTime::fromString(currentTime, kXyTimeFormat).toString(kXyTimeFormat);
        if (pairs++ == 0)
            m_positionTime = formatted;
        else
            m_pageEndTime = formatted;
        open = false;
    };
    while (query.next()) {
        const QString time = query.value(1).toString();
        const int valId = query.value(2).toInt();
        const double value = xyNumberOf(query.value(0));
        if (!open || time != currentTime) {
            close();
            currentTime = time;
            point = QPointF(0.0, 0.0);
            open = true;
        }
        // Two separate tests, so that a channel with the same tag for X and Y gets both
        // coordinates from one row.
        if (valId == r.xTagId)
            point.setX(value);
        if (valId == r.yTagId)
            point.setY(value);
    }
    // No later row closes the last point, so it has to be stored here.
    close();
    return pairs > 0;
}

void XYCurve::slot_setXYArrayTags(const QByteArray &bytes)
{
    if (XyManager *manager = XyManager::instance())
        manager->setArrayTags(bytes);
}
