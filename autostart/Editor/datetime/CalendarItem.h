#ifndef SUPERVISOR_CALENDARITEM_H
#define SUPERVISOR_CALENDARITEM_H

#include <QtWidgets/QFrame>

class QAbstractButton;

namespace Supervisor {

class CalendarAssistButton;
class CalendarButton;

// One touch wheel of the calendar: its value in the middle, two neighbours
// above and two below, wrapping around the ends of the range. Touching a
// neighbour or turning a mouse wheel selects another value.
class CalendarItem : public QFrame
{
    Q_OBJECT

public:
    explicit CalendarItem(const QString &title, QWidget *parent = nullptr);

    void setWheelValue(int value);
    // A value above the new maximum drops to it.
    void setWheelRange(int minimum, int maximum);
    void setTitle(const QString &title);
    int wheelValue() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    CalendarButton *middleButton() const { return m_middle; }
    // The neighbour `offset` (-2, -1, 1 or 2) away from the value.
    CalendarAssistButton *neighbour(int offset) const;

signals:
    void sig_value(int value);

private slots:
    void slot_buttonClicked(QAbstractButton *button);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Once around the range: what passes one end continues at the other.
    int wrapped(int value) const;

    CalendarAssistButton *m_minus2;
    CalendarAssistButton *m_minus1;
    CalendarButton *m_middle;
    CalendarAssistButton *m_plus1;
    CalendarAssistButton *m_plus2;
    int m_value = 0;
    int m_maximum = 0;
    int m_minimum = 0;
};

} // namespace Supervisor

#endif
