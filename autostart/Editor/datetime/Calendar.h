#ifndef SUPERVISOR_CALENDAR_H
#define SUPERVISOR_CALENDAR_H

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

namespace Supervisor {

class CalendarItem;

// The settings panel's clock picker: six touch wheels for year (2010-2099),
// month, day (as many as the month has), hour, minute and second, in one
// row on a landscape screen and in two rows of three on a portrait one.
// (The runtime's date-time items have a picker of their own.)
class Calendar : public QLabel
{
    Q_OBJECT

public:
    enum Wheel { Year, Month, Day, Hour, Minute, Second, WheelCount };
    // Height of a landscape picker (unscaled): where the wheels' rows end,
    // so that the settings frame's title row, the tabs and Apply still fit
    // on a 480-line screen.
    static constexpr int kLandscapeHeight = 280;

    explicit Calendar(QWidget *parent = nullptr);

    // Moments before 2010-01-01 00:00:00 show as that moment.
    void setCalendarDateTime(const QDateTime &dateTime);
    // The six values as a local date-time.
    QDateTime calendarDateTime() const;
    // Fixed size and wheel places for the screen's orientation now.
    void adjustLayout();
    CalendarItem *wheel(Wheel which) const { return m_wheels[which]; }

private slots:
    void slot_yearChange(int value);
    void slot_monthChange(int value);
    void slot_dayChange(int value);
    void slot_hourChange(int value);
    void slot_minuteChange(int value);
    void slot_secondChange(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void placeWheels();
    void fitDays();

    CalendarItem *m_wheels[WheelCount];
    int m_yearValue = 0;
    int m_monthValue = 0;
};

} // namespace Supervisor

#endif
