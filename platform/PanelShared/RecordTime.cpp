/*
 * Builds the SQL pieces and key conversions by which records are ordered, filtered and shown by
 * instant. The C++ conversions return 0 for a text that does not read, and rangeSql() takes 0 as
 * an open end. shownSql(), orderSql() and rangeSql() also provide for rows whose key is NULL.
 */
#include "RecordTime.h"

#include "UtilsHelper.h"

#include <QtCore/QStringList>

qint64 RecordTime::keyOfLocalText(const QString &text, const QString &format)
{
    const QDateTime at = QDateTime::fromString(text, format);
    return at.isValid() ? at.toMSecsSinceEpoch() : 0;
}

int RecordTime::zoneOffsetNow()
{
    return UtilsHelper::getCurrentDateTime().offsetFromUtc();
}

QString RecordTime::zoneText(int offsetSeconds)
{
    // The sign is written separately, so the digits come from the absolute value: -19800 gives 330
    // minutes and "UTC-05:30".
    const int minutes = qAbs(offsetSeconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString RecordTime::shownSql(const QString &stored, const char *strftimeFormat, int offsetSeconds)
{
    // strftime gives NULL for a NULL key, which makes coalesce fall back to `stored`. Dividing by
    // 1000.0 instead of 1000 keeps the milliseconds for %f. The format must not contain '%'
    // followed by a digit, or a later arg() would replace it.
    return QStringLiteral("coalesce(strftime('%1', %2/1000.0, 'unixepoch', '%3%4 seconds'), %5)")
        .arg(QLatin1String(strftimeFormat), column())
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(offsetSeconds))
        .arg(stored);
}

QString RecordTime::textKeySql(const QString &storedText, int offsetSeconds)
{
    // 2440587.5 is the Julian day of the Unix epoch and a day has 86400000 ms; round() removes the
    // floating-point error. With offset 28800, "1970-01-01 08:00:00" gives 28800000 - 28800000 =
    // 0.
    return QStringLiteral("(cast(round((julianday(%1) - 2440587.5) * 86400000.0) as integer) - %2)")
        .arg(storedText)
        .arg(qint64(offsetSeconds) * 1000);
}

qint64 RecordTime::keyOfShownText(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qint64 exact = keyOfLocalText(trimmed, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return exact != 0 ? exact : keyOfLocalText(trimmed, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString RecordTime::orderSql(const QString &storedTerms, bool newestFirst)
{
    // SQLite sorts NULL below every number: rows without a key come first
    // going up and last going down, as their age says.
    const QLatin1String way(newestFirst ? " Desc" : "");
    // Desc applies to a single term, so each one carries it: "Date,Time" newest first becomes
    // "UtcMs Desc,Date Desc,Time Desc".
    QStringList terms { column() + way };
    for (const QString &term : storedTerms.split(QLatin1Char(','), Qt::SkipEmptyParts))
        terms << term.trimmed() + way;
    return terms.join(QLatin1Char(','));
}

QString RecordTime::rangeSql(qint64 fromKey, qint64 toKey, const QString &storedCondition)
{
    QString keyed = column() + QStringLiteral(" is not null");
    if (fromKey > 0)
        keyed += QStringLiteral(" and %1 >= %2").arg(column()).arg(fromKey);
    if (toKey > 0)
        keyed += QStringLiteral(" and %1 <= %2").arg(column()).arg(toKey);
    // The inner parentheses keep an "or" inside storedCondition from reaching keyed rows.
    return QStringLiteral("((%1) or (%2 is null and (%3)))").arg(keyed, column(), storedCondition);
}
