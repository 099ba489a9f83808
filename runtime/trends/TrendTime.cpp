#include "TrendTime.h"

#include <QDateTime>

#include <limits>

namespace TrendTime {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

qint64 parseMs(const QString &text)
{
    const qint64 seconds = parseLogSeconds(text.constData(), text.size());
    if (seconds < 0)
        return -1;
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const int ms = dot > 0 ? text.midRef(dot + 1, 3).toInt() : 0;
    return seconds * 1000 + ms;
}

qint64 parseLogSeconds(const QChar *text, int length)
{
    // yyyy-MM-dd hh:mm:ss, fields of any width, as the log tables hold them.
    int fields[6] = {};
    int field = 0;
    bool digits = false;
    for (int i = 0; i < length && field < 6; ++i) {
        const ushort c = text[i].unicode();
        if (c >= '0' && c <= '9') {
            if (fields[field] > 100000)
                return -1;
            fields[field] = fields[field] * 10 + (c - '0');
            digits = true;
        } else if (digits) {
            ++field;
            digits = false;
            if (c == '.' && field == 6)
                break;
        } else {
            return -1;
        }
    }
    if (digits)
        ++field;
    if (field < 6)
        return -1;
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!date.isValid() || !time.isValid())
        return -1;
    // Each local-time conversion asks the C library, which looks at the zone
    // file again: once per row it was most of a log query's time. Zone
    // offsets change on whole hours, so a thread keeps its last hour's start.
    thread_local qint64 cachedHour = -1;
    thread_local qint64 cachedHourStart = 0;
    const qint64 hour = date.toJulianDay() * 24 + fields[3];
    if (hour != cachedHour) {
        cachedHourStart = QDateTime(date, QTime(fields[3], 0), Qt::LocalTime).toSecsSinceEpoch();
        cachedHour = hour;
    }
    return cachedHourStart + fields[4] * 60 + fields[5];
}

QString format(qint64 ms)
{
    // A local time from the C library takes its zone lock and looks at the
    // zone file again (a query formats a column bound per pixel, on two
    // threads at once, beside the GUI thread). Zone offsets change on quarter
    // hours of UTC at most, so a thread keeps its last quarter's offset and
    // formats the shifted time as UTC, which asks the C library nothing.
    constexpr qint64 kQuarterMs = 15 * 60 * 1000;
    thread_local qint64 cachedQuarter = std::numeric_limits<qint64>::min();
    thread_local qint64 cachedOffsetMs = 0;
    const qint64 quarter = ms >= 0 ? ms / kQuarterMs : -((-ms + kQuarterMs - 1) / kQuarterMs);
    if (quarter != cachedQuarter) {
        cachedOffsetMs = qint64(QDateTime::fromMSecsSinceEpoch(quarter * kQuarterMs).offsetFromUtc()) * 1000;
        cachedQuarter = quarter;
    }
    return QDateTime::fromMSecsSinceEpoch(ms + cachedOffsetMs, Qt::UTC).toString(kFormat);
}

} // namespace TrendTime
