/*
 * Lays out six value wheels as a date and time picker and turns them into a QDateTime and back.
 * The year and month are also kept as members, because together they decide how far the day wheel
 * runs. A change of either wheel goes through its slot to fitDays; the other four slots do
 * nothing. Sizes come from the screen's scale factors and rotation, with adjustLayout fixing the
 * picker's size and placeWheels dividing it up.
 */
#include "Calendar.h"

#include "CalendarItem.h"
#include "HMIMetaInfo.h"
#include "UtilsHelper.h"

#include <QtCore/QEvent>

namespace Supervisor {

namespace {

bool calendarIsPortrait()
{
    const int rotation = HMIMetaInfo::rotateX();
    return rotation == 1 || rotation == 3;
}

// Before a month is known the day wheel keeps its widest range.
int calendarDaysOf(int year, int month)
{
    // Year and month start at 0, which makes no valid date and so gives 31. February gives 29 for
    // 2024 and 28 for 2023.
    const QDate first(year, month, 1);
    return first.isValid() ? first.daysInMonth() : 31;
}

} // namespace

Calendar::Calendar(QWidget *parent)
    : QLabel(parent)
{
    // The rows follow the order of the Wheel enum, which is also the index into m_wheels.
    static const int ranges[WheelCount][2] = { { 2010, 2099 }, { 1, 12 }, { 1, 31 },
                                               { 0, 23 },      { 0, 59 }, { 0, 59 } };
    for (int i = 0; i < WheelCount; ++i)
        m_wheels[i] = new CalendarItem(QString(), this);
    // The wheels were created with empty titles, so this gives them their first ones.
    retranslateUi();
    connect(m_wheels[Year], &CalendarItem::sig_value, this, &Calendar::slot_yearChange);
    connect(m_wheels[Month], &CalendarItem::sig_value, this, &Calendar::slot_monthChange);
    connect(m_wheels[Day], &CalendarItem::sig_value, this, &Calendar::slot_dayChange);
    connect(m_wheels[Hour], &CalendarItem::sig_value, this, &Calendar::slot_hourChange);
    connect(m_wheels[Minute], &CalendarItem::sig_value, this, &Calendar::slot_minuteChange);
    connect(m_wheels[Second], &CalendarItem::sig_value, this, &Calendar::slot_secondChange);
    for (int i = 0; i < WheelCount; ++i)
        m_wheels[i]->setWheelRange(ranges[i][0], ranges[i][1]);
    adjustLayout();
    setCalendarDateTime(UtilsHelper::getCurrentDateTime());
}

void Calendar::retranslateUi()
{
    m_wheels[Year]->setTitle(tr("Y"));
    m_wheels[Month]->setTitle(tr("M"));
    m_wheels[Day]->setTitle(tr("D"));
    m_wheels[Hour]->setTitle(tr("H"));
    m_wheels[Minute]->setTitle(tr("Min"));
    m_wheels[Second]->setTitle(tr("S"));
}

void Calendar::setCalendarDateTime(const QDateTime &dateTime)
{
    static const QDateTime earliest =
        QDateTime::fromString(QStringLiteral("2010-01-01 00:00:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // An invalid moment is replaced by the earliest one too, so the year wheel is not handed a
    // year below its range.
    const QDateTime shown = dateTime.isValid() && dateTime >= earliest ? dateTime : earliest;
    const QDate date = shown.date();
    const QTime time = shown.time();
    m_wheels[Year]->setWheelValue(date.year());
    m_wheels[Month]->setWheelValue(date.month());
    m_wheels[Day]->setWheelValue(date.day());
    m_wheels[Hour]->setWheelValue(time.hour());
    m_wheels[Minute]->setWheelValue(time.minute());
    m_wheels[Second]->setWheelValue(time.second());
    // Set here directly, so that fitDays counts the days of the new month without relying on the
    // wheels' signals.
    m_yearValue = date.year();
    m_monthValue = date.month();
    fitDays();
}

QDateTime Calendar::calendarDateTime() const
{
    // Built without a time spec, which Qt takes as local time; the milliseconds are 0.
    return QDateTime(QDate(m_wheels[Year]->wheelValue(), m_wheels[Month]->wheelValue(), m_wheels[Day]->wheelValue()),
                     QTime(m_wheels[Hour]->wheelValue(), m_wheels[Minute]->wheelValue(),
                           m_wheels[Second]->wheelValue(), 0));
}

void Calendar::fitDays()
{
    m_wheels[Day]->setWheelRange(1, calendarDaysOf(m_yearValue, m_monthValue));
}

void Calendar::slot_yearChange(int value)
{
    m_yearValue = value;
    fitDays();
}

void Calendar::slot_monthChange(int value)
{
    m_monthValue = value;
    fitDays();
}

// The time wheels stand alone: no other wheel follows them.
void Calendar::slot_dayChange(int) {}
void Calendar::slot_hourChange(int) {}
void Calendar::slot_minuteChange(int) {}
void Calendar::slot_secondChange(int) {}

// The width factor belongs to the long 685 side in both orientations, so on a portrait screen it
// scales the height. With both factors at 1 the picker is 685 by 280, or 395 by 685 in portrait.
void Calendar::adjustLayout()
{
    const float s = HMIMetaInfo::wScaleFactor();
    const float t = HMIMetaInfo::hScaleFactor();
    if (calendarIsPortrait())
        setFixedSize(int(395 * t), int(685 * s));
    else
        setFixedSize(int(685 * s), int(kLandscapeHeight * t));
    // Called directly because a resize event does not come when the size is unchanged, or not
    // until a hidden widget is shown.
    placeWheels();
}

void Calendar::placeWheels()
{
    const float s = HMIMetaInfo::wScaleFactor();
    const int h = height();
    const int narrow = int(95 * s);
    if (!calendarIsPortrait()) {
        m_wheels[Year]->setGeometry(int(10 * s), 0, int(150 * s), h);
        // Left edges from Month to Second, before scaling. Wheels are 95 wide, so Day ends at 360
        // and Hour starts at 380: a gap of 20 sets date and time apart, against 5 within a group.
        // Second ends at 675 of 685.
        const int xs[] = { 165, 265, 380, 480, 580 };
        for (int i = Month; i < WheelCount; ++i)
            m_wheels[i]->setGeometry(int(xs[i - Month] * s), 0, narrow, h);
        return;
    }
    const int half = h / 2;
    // The lower row takes the rest of the height, so an odd pixel is not lost: 685 splits into 342
    // and 343.
    const int rows[2][2] = { { 0, half }, { half, h - half } };
    for (int row = 0; row < 2; ++row) {
        // Relies on the enum order: Year, Month, Day fill the upper row and Hour, Minute, Second
        // the lower.
        const int first = row == 0 ? Year : Hour;
        const int y = rows[row][0];
        const int rowHeight = rows[row][1];
        m_wheels[first]->setGeometry(int(10 * s), y, int(150 * s), rowHeight);
        m_wheels[first + 1]->setGeometry(int(170 * s), y, narrow, rowHeight);
        m_wheels[first + 2]->setGeometry(int(275 * s), y, narrow, rowHeight);
    }
}

void Calendar::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    placeWheels();
}

void Calendar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QLabel::changeEvent(event);
}

} // namespace Supervisor
