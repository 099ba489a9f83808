/*
 * Lays out one CalendarItem for each date or time part asked for, and turns a QDateTime into
 * column values and back. setDateTime pushes a moment into the columns; dateTime reads them when
 * asked. In between, a year or month signal stores the new value in m_year or m_month and calls
 * fitDays, which gives the day column that month's length. A half that is not shown has null
 * column pointers, so the code here tests the pointer or the show flag before using a column.
 */
#include "Calendar.h"

#include "CalendarItem.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>

namespace {

const QDateTime &firstPickable()
{
    static const QDateTime first(QDate(2010, 1, 1), QTime(0, 0, 0));
    return first;
}

struct CalendarColumnSpec
{
    const char *title;
    int minimum;
    int maximum;
};

// Indexed by Calendar::Column, so the rows must stay in the enum's order. The titles are kept
// untranslated; retranslate() looks them up under the same "Calendar" context.
const CalendarColumnSpec kCalendarColumns[Calendar::ColumnCount] = {
    { QT_TRANSLATE_NOOP("Calendar", "Year"), 2010, 2099 }, { QT_TRANSLATE_NOOP("Calendar", "Mon"), 1, 12 },
    { QT_TRANSLATE_NOOP("Calendar", "Day"), 1, 31 },       { QT_TRANSLATE_NOOP("Calendar", "Hour"), 0, 23 },
    { QT_TRANSLATE_NOOP("Calendar", "Min"), 0, 59 },       { QT_TRANSLATE_NOOP("Calendar", "Sec"), 0, 59 },
};

} // namespace

Calendar::Calendar(bool showDate, bool showTime, QWidget *parent)
    : QFrame(parent)
    , m_showDate(showDate)
    , m_showTime(showTime)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    void (Calendar::*handlers[ColumnCount])(int) = { &Calendar::slot_yearChanged,   &Calendar::slot_monthChanged,
                                                  &Calendar::slot_dayChanged,    &Calendar::slot_hourChanged,
                                                  &Calendar::slot_minuteChanged, &Calendar::slot_secondChanged };
    for (int i = 0; i < ColumnCount; ++i) {
        const bool shown = i < Hour ? showDate : showTime;
        if (!shown)
            continue;
        auto *column = new CalendarItem(this);
        // The range is set before connect: setRange emits valueChanged, and the handlers would
        // otherwise run on a half-built row.
        column->setRange(kCalendarColumns[i].minimum, kCalendarColumns[i].maximum);
        layout->addWidget(column);
        connect(column, &CalendarItem::valueChanged, this, handlers[i]);
        m_columns[i] = column;
    }
    retranslate();
    setDateTime(UtilsHelper::getCurrentDateTime());
}

void Calendar::retranslate()
{
    for (int i = 0; i < ColumnCount; ++i) {
        if (m_columns[i])
            m_columns[i]->setTitle(QCoreApplication::translate("Calendar", kCalendarColumns[i].title));
    }
}

void Calendar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void Calendar::fitDays()
{
    // setRange pulls down a day that is too large: going from 31 January to February 2025 leaves
    // 28.
    if (m_columns[Day])
        m_columns[Day]->setRange(1, QDate(m_year, m_month, 1).daysInMonth());
}

void Calendar::slot_yearChanged(int year)
{
    m_year = year;
    fitDays();
}

void Calendar::slot_monthChanged(int month)
{
    m_month = month;
    fitDays();
}

void Calendar::slot_dayChanged(int) {}
void Calendar::slot_hourChanged(int) {}
void Calendar::slot_minuteChanged(int) {}
void Calendar::slot_secondChanged(int) {}

void Calendar::setDateTime(const QDateTime &given)
{
    QDateTime dt = given.isValid() ? given : UtilsHelper::getCurrentDateTime();
    if (m_showDate) {
        if (dt < firstPickable())
            dt = firstPickable();
        // Quietly: a year or month signal would fit the days to the month shown before.
        m_columns[Year]->setValue(dt.date().year(), true);
        m_columns[Month]->setValue(dt.date().month(), true);
    }
    m_year = dt.date().year();
    m_month = dt.date().month();
    if (m_showDate) {
        // The day follows fitDays, so that its neighbours wrap at the new month's end: 31 March
        // shows 29, 30, 31, 1, 2.
        fitDays();
        m_columns[Day]->setValue(dt.date().day(), true);
    }
    if (m_showTime) {
        m_columns[Hour]->setValue(dt.time().hour(), true);
        m_columns[Minute]->setValue(dt.time().minute(), true);
        m_columns[Second]->setValue(dt.time().second(), true);
    }
}

int Calendar::valueOf(Column which) const
{
    return m_columns[which] ? m_columns[which]->value() : 0;
}

QDateTime Calendar::dateTime() const
{
    // A half without columns gets a fixed value: a time-only row at 08:15:00 gives 2010-01-01
    // 08:15:00, and a date-only row gives midnight.
    const QDate date = m_showDate ? QDate(valueOf(Year), valueOf(Month), valueOf(Day)) : firstPickable().date();
    const QTime time = m_showTime ? QTime(valueOf(Hour), valueOf(Minute), valueOf(Second)) : QTime(0, 0, 0);
    return QDateTime(date, time);
}
