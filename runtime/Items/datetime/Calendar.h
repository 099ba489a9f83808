#ifndef CALENDAR_H
#define CALENDAR_H

#include <QDateTime>
#include <QFrame>

class CalendarItem;

// A row of picker columns: year (2010-2099), month, day (as many as the
// month has), hour, minute, second; only the date or the time columns when
// asked so.
class Calendar : public QFrame
{
    Q_OBJECT

public:
    enum Column { Year, Month, Day, Hour, Minute, Second, ColumnCount };

    Calendar(bool showDate, bool showTime, QWidget *parent = nullptr);

    // Moments before 2010-01-01 00:00:00 open at it (the columns' first year).
    void setDateTime(const QDateTime &dateTime);
    QDateTime dateTime() const;
    // Null for a column not shown.
    CalendarItem *column(Column which) const { return m_columns[which]; }

public slots:
    void slot_yearChanged(int year);
    void slot_monthChanged(int month);
    void slot_dayChanged(int day);
    void slot_hourChanged(int hour);
    void slot_minuteChanged(int minute);
    void slot_secondChanged(int second);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void fitDays();
    int valueOf(Column which) const;

    bool m_showDate;
    bool m_showTime;
    CalendarItem *m_columns[ColumnCount] = {};
    int m_year = 2010;
    int m_month = 1;
};

#endif
