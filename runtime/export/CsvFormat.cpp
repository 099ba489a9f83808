/*
 * Turns stored log values into CSV text: quoted fields, uniform date-times, day keys, alarm texts
 * in the current language and parts of file names. Date-times already in the fixed form are cut
 * from the string; others are tried against several QDateTime formats. ExportTimeBounds relies on
 * dateTimeField() for its bounds and expects rows in the same form: zero-padded with the year
 * first, so comparing strings compares times.
 */
#include "CsvFormat.h"

#include "AlarmTranslate.h"
#include "SystemAlarmText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

const QLatin1String kAlarmMark("A@POUND");

// The caller must have checked that `text` reaches from + count. Only ASCII digits pass, and
// `value` is written only on success.
bool digitsAt(const QString &text, int from, int count, int *value)
{
    int result = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        result = result * 10 + (c.unicode() - '0');
    }
    *value = result;
    return true;
}

// "yyyy-MM-dd hh:mm:ss" at the start of `text`, checked field by field.
bool isStoredForm(const QString &text)
{
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || (text.at(10) != QLatin1Char(' ') && text.at(10) != QLatin1Char('T')) || text.at(13) != QLatin1Char(':')
        || text.at(16) != QLatin1Char(':'))
        return false;
    // A longer text must go on with a fraction, as in "2024-03-05 07:08:09.123"; anything else
    // after the seconds is left to readDateTime().
    if (text.size() > 19 && text.at(19) != QLatin1Char('.'))
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    return digitsAt(text, 0, 4, &y) && digitsAt(text, 5, 2, &mo) && digitsAt(text, 8, 2, &d)
        && digitsAt(text, 11, 2, &h) && digitsAt(text, 14, 2, &mi) && digitsAt(text, 17, 2, &s)
        && QDate::isValid(y, mo, d) && QTime::isValid(h, mi, s);
}

QDateTime readDateTime(const QString &text)
{
    // These formats accept fields without leading zeros, so "2024-3-5 7:8:9" becomes "2024-03-05
    // 07:08:09"; the last one also accepts a time without seconds.
    for (const char *format : { "yyyy-M-d H:m:s", "yyyy-M-d H:m:s.z", "yyyy-M-d H:m" }) {
        const QDateTime value = QDateTime::fromString(text, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

bool holdsTagReference(const QString &text)
{
    int from = 0;
    while ((from = text.indexOf(QLatin1String("<Tag:"), from)) >= 0) {
        // An opening "<Tag:" counts only when a '>' follows it: "<Tag:5>" is a reference, "<Tag:5"
        // is not.
        const int close = text.indexOf(QLatin1Char('>'), from);
        if (close > from + 3)
            return true;
        ++from;
    }
    return false;
}

QString lookUpAlarmText(const QString &key, const QString &number, bool system)
{
    return system ? composeSystemAlarmText(key, number.toInt()) : alarmTranslateText(key);
}

} // namespace

void CsvFormat::quoteCsvField(QString &line, const QString &field)
{
    if (field.isEmpty())
        return;
    line += QLatin1Char('"');
    if (field.contains(QLatin1Char('"'))) {
        for (const QChar c : field) {
            if (c == QLatin1Char('"'))
                line += QLatin1Char('"');
            line += c;
        }
    } else {
        line += field;
    }
    line += QLatin1Char('"');
}

QString CsvFormat::quoteCsvField(const QString &field)
{
    QString line;
    quoteCsvField(line, field);
    return line;
}

QString CsvFormat::dateTimeField(const QString &stored)
{
    if (isStoredForm(stored)) {
        QString field = stored.left(19);
        // Overwrites a 'T' separator, so "2024-03-05T07:08:09.123" gives "2024-03-05 07:08:09";
        // the fraction is cut, not rounded.
        field[10] = QLatin1Char(' ');
        return field;
    }
    const QDateTime value = readDateTime(stored.trimmed());
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString CsvFormat::dayKey(const QString &stored)
{
    if (isStoredForm(stored))
        return stored.left(10);
    const QString text = stored.trimmed();
    QDateTime value = readDateTime(text);
    if (value.isValid())
        return value.toString(QStringLiteral("yyyy-MM-dd"));
    // A date without a time, such as "2024-3-5", is still good for a day key; dateTimeField() has
    // no such step.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString CsvFormat::decodeAlarmText(const QString &text)
{
    if (!text.startsWith(kAlarmMark))
        return text;
    // The text starts with the mark, so the list begins with an empty part that counts in the
    // sizes below: type 1 with text, key and number makes 5 parts.
    const QStringList parts = text.split(kAlarmMark);
    // parts[0] is empty; p1 the type, p2 the stored text, p3 the key, p4 the
    // number, p5 the category, p6 the fixed-text flag
    const QString type = parts.value(1);
    const QString stored = parts.value(2);
    QString looked;
    if (type == QLatin1String("1") && parts.size() == 5) {
        looked = lookUpAlarmText(parts.at(3), parts.at(4), text.contains(QLatin1String("__#ARG#__")));
    } else if (type == QLatin1String("2") && parts.size() == 6) {
        looked = lookUpAlarmText(parts.at(3), parts.at(4), parts.at(5) == QLatin1String("3"));
    } else if (type == QLatin1String("3") && parts.size() == 7) {
        if (parts.at(6) != QLatin1String("0"))
            return stored;
        looked = lookUpAlarmText(parts.at(3), parts.at(4), parts.at(5) == QLatin1String("3"));
    } else {
        // An unknown type, or a part count that does not fit the type, returns the text unchanged,
        // marks included.
        return text;
    }
    // a lookup that knows nothing, or a text that would need live tag values,
    // leaves the text as the alarm stored it
    return looked.isEmpty() || holdsTagReference(looked) ? stored : looked;
}

QString CsvFormat::title(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString CsvFormat::locationMark(int location)
{
    switch (location) {
    case 1:
        return QStringLiteral("_sd_");
    case 2:
        return QStringLiteral("_udisk_");
    // Any location other than 1 and 2 is named as local.
    default:
        return QStringLiteral("_local_");
    }
}

bool CsvFormat::isSafeNamePart(const QString &name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    }
    // "." and ".." stand for folders and are refused; an empty name passes.
    return name != QLatin1String(".") && name != QLatin1String("..");
}

ExportTimeBounds::ExportTimeBounds(const QString &startTime, const QString &endTime)
    : m_start(CsvFormat::dateTimeField(startTime))
    , m_end(CsvFormat::dateTimeField(endTime))
{
}

bool ExportTimeBounds::contains(const QString &field) const
{
    if (isEmpty())
        return true;
    if (field.isEmpty())
        return false;
    // Both bounds are inclusive, and a missing one leaves its side open. A start given as
    // "2024-3-5 7:30" is held as "2024-03-05 07:30:00", so a row of exactly that second is
    // exported.
    return (m_start.isEmpty() || field >= m_start) && (m_end.isEmpty() || field <= m_end);
}

bool ExportTimeBounds::contains(QLatin1String field) const
{
    if (isEmpty())
        return true;
    if (field.isEmpty())
        return false;
    return (m_start.isEmpty() || field >= m_start) && (m_end.isEmpty() || field <= m_end);
}
