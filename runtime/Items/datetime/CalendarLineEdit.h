#ifndef CALENDARLINEEDIT_H
#define CALENDARLINEEDIT_H

#include "QSSLineEdit.h"

#include <QDateTime>

class QCalendarWidget;
class QToolButton;

// A date-time field with a calendar button: the text shows the date-time as
// "yyyy-MM-dd hh:mm:ss"; picking a day in the calendar keeps the time.
class CalendarLineEdit : public QSSLineEdit
{
    Q_OBJECT

public:
    static constexpr const char *kFormat = "yyyy-MM-dd hh:mm:ss";

    explicit CalendarLineEdit(QWidget *parent = nullptr);

    void setDateTime(const QDateTime &dateTime);
    QDateTime dateTime() const { return m_dateTime; }
    QToolButton *calendarButton() const { return m_button; }

    static void releaseSharedObjects() {}
    // Puts the shared calendar into the language in use (none yet).
    static void retranslateCalendar() {}

signals:
    void alarmFilterTimeChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCalendar();
    void takeTypedText();

    QDateTime m_dateTime;
    QToolButton *m_button;
};

#endif
