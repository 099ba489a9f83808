#ifndef CSVFORMAT_H
#define CSVFORMAT_H

#include <QDateTime>
#include <QString>
#include <QVariant>

// The field and text rules shared by every exported CSV file.
class CsvFormat
{
public:
    CsvFormat() = delete;

    // Appends `field` to `line`: double quotes doubled, a field that is not
    // empty enclosed in double quotes, an empty one left empty.
    static void quoteCsvField(QString &line, const QString &field);
    static QString quoteCsvField(const QString &field);

    // The date and time of a stored value as "yyyy-MM-dd HH:mm:ss"; empty when
    // it does not read as one. The stored form ("yyyy-MM-dd hh:mm:ss", with
    // or without ".zzz") is checked without building a QDateTime.
    static QString dateTimeField(const QString &stored);
    // The day key "yyyy-MM-dd" of a stored date (and time); empty when it
    // does not read.
    static QString dayKey(const QString &stored);

    // An alarm-log `Text` as the operator reads it: references written by the
    // alarm log ("A@POUND" parts) looked up in the current language.
    static QString decodeAlarmText(const QString &text);

    // A header or title text through the application's translation ("QObject").
    static QString title(const char *text);

    // "_local_", "_sd_" or "_udisk_" for storage location 0, 1 or 2.
    static QString locationMark(int location);

    // A name part the caller puts into a file name: no folder separators, no
    // characters that FAT refuses.
    static bool isSafeNamePart(const QString &name);
};

// The optional lower and upper bound of exported rows, given as
// "yyyy-MM-dd HH:mm:ss"; an empty or unreadable bound is none. Rows are
// compared by their date-time field (as dateTimeField gives it).
class ExportTimeBounds
{
public:
    ExportTimeBounds() = default;
    ExportTimeBounds(const QString &startTime, const QString &endTime);

    bool isEmpty() const { return m_start.isEmpty() && m_end.isEmpty(); }
    // `field`: a date-time field; an empty one lies outside any bound.
    bool contains(const QString &field) const;
    bool contains(QLatin1String field) const;

private:
    QString m_start;
    QString m_end;
};

#endif
