#ifndef RECORDTIME_H
#define RECORDTIME_H

#include "PanelSharedGlobal.h"
#include <QtCore/QDateTime>
#include <QtCore/QString>

// The instant of a row in the panel's local records (data-log and alarm-log
// tables). Their text columns hold the wall-clock time of the zone the panel
// ran in when the row was written, without that zone; beside them the column
// "UtcMs" holds the instant itself, milliseconds since the epoch in UTC.
// Readers order and filter by that key and show it in the panel's current
// zone; rows written before the key existed (NULL there) are older than any
// keyed row and keep their stored text.
//
// The SQL pieces below are built from numbers and formats of this class only.
class PANELSHARED_EXPORT RecordTime
{
public:
    RecordTime() = delete;

    static QString column() { return QStringLiteral("UtcMs"); }
    static qint64 key(const QDateTime &at) { return at.toMSecsSinceEpoch(); }
    // The key of a wall-clock text of the current zone; 0 when it does not read.
    static qint64 keyOfLocalText(const QString &text, const QString &format);

    // The panel's offset east of UTC now, in seconds.
    static int zoneOffsetNow();
    // "UTC+08:00", "UTC-05:30", "UTC+00:00".
    static QString zoneText(int offsetSeconds);
    static QString zoneTextNow() { return zoneText(zoneOffsetNow()); }

    // The row's time as `strftimeFormat` (SQLite's strftime) gives it in the
    // zone `offsetSeconds`; the stored column `stored` where the row has no key.
    static QString shownSql(const QString &stored, const char *strftimeFormat, int offsetSeconds);
    // "yyyy-MM-dd hh:mm:ss.zzz" of a data row, "hh:mm:ss" and "yyyy-MM-dd" of an alarm row.
    static QString shownDateTimeSql(int offsetSeconds)
    {
        return shownSql(QStringLiteral("DateTime"), "%Y-%m-%d %H:%M:%f", offsetSeconds);
    }
    static QString shownTimeSql(int offsetSeconds) { return shownSql(QStringLiteral("Time"), "%H:%M:%S", offsetSeconds); }
    static QString shownDateSql(int offsetSeconds) { return shownSql(QStringLiteral("Date"), "%Y-%m-%d", offsetSeconds); }

    // The exported columns of a data row (RowCount, TagName, Value, Validity,
    // DateTime, ValId) and of an alarm row (RowCount, Text, Number, Time,
    // Date, State, Category, ClassId, GroupId, ConnectName), times shown.
    static QString dataRowColumns(int offsetSeconds)
    {
        return QStringLiteral("RowCount,TagName,Value,Validity,%1,ValId").arg(shownDateTimeSql(offsetSeconds));
    }
    static QString alarmRowColumns(int offsetSeconds)
    {
        return QStringLiteral("RowCount,Text,Number,%1,%2,State,Category,ClassId,GroupId,ConnectName")
            .arg(shownTimeSql(offsetSeconds), shownDateSql(offsetSeconds));
    }

    // The key a stored wall-clock text `storedText` (an SQL expression
    // giving "yyyy-MM-dd hh:mm:ss[.zzz]") stands for when read as a time of
    // the zone `offsetSeconds`; NULL when it does not read.
    static QString textKeySql(const QString &storedText, int offsetSeconds);
    // The key of a date-time text of the current zone, with or without
    // ".zzz"; 0 when it does not read.
    static qint64 keyOfShownText(const QString &text);

    // ORDER BY terms, oldest first or newest first: keyed rows by their key,
    // rows without one (older) by `storedTerms`, e.g. "Date,Time".
    static QString orderSql(const QString &storedTerms, bool newestFirst);
    // Rows from `fromKey` to `toKey` (both included; 0 leaves that side open),
    // rows without a key by the stored condition `storedCondition`.
    static QString rangeSql(qint64 fromKey, qint64 toKey, const QString &storedCondition);
};

#endif
