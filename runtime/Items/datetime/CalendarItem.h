#ifndef CALENDARITEM_H
#define CALENDARITEM_H

#include <QFrame>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

// One touch column of the date-time picker: a title and five buttons, the
// value in the middle with its two predecessors above and two successors
// below, wrapped into the column's range. Tapping a neighbour or turning the
// wheel makes a new value.
class CalendarItem : public QFrame
{
    Q_OBJECT

public:
    explicit CalendarItem(QWidget *parent = nullptr);

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // Shows `value` (no range test) with its wrapped neighbours.
    void setValue(int value, bool quiet = false);
    // A value above the new maximum drops to it; the value is then set again.
    void setRange(int minimum, int maximum);
    void setTitle(const QString &title);
    // The five numbers as shown, top to bottom.
    QStringList shownNumbers() const;
    QPushButton *button(int row) const { return m_buttons[row]; }

signals:
    void valueChanged(int value);

public slots:
    void slot_buttonClicked(QAbstractButton *button);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    int wrapped(int value) const;

    int m_value = 0;
    int m_maximum = 0;
    int m_minimum = 0;
    int m_neighbours[4] = { 0, 0, 0, 0 };
    QLabel *m_title;
    QPushButton *m_buttons[5];
    QButtonGroup *m_group;
};

#endif
