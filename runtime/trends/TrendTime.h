#ifndef TRENDTIME_H
#define TRENDTIME_H

#include <QString>
#include <QtGlobal>

// The time texts of the trend code ("yyyy-MM-dd hh:mm:ss.zzz", local time
// with its summer time) and the one conversion each direction.
namespace TrendTime {

extern const QString kFormat;

// ms since the epoch; -1 for a text that is not such a time.
qint64 parseMs(const QString &text);
// Seconds since the epoch of a log row's DateTime (milliseconds dropped);
// -1 when it does not parse. Reads the digits without building a QString.
qint64 parseLogSeconds(const QChar *text, int length);
QString format(qint64 ms);

} // namespace TrendTime

#endif
