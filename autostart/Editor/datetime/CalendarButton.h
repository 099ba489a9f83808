#ifndef SUPERVISOR_CALENDARBUTTON_H
#define SUPERVISOR_CALENDARBUTTON_H

#include <QtWidgets/QPushButton>

class QLabel;

namespace Supervisor {

// The middle of a calendar wheel: its value large, the wheel's title small
// at the right edge.
class CalendarButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CalendarButton(const QString &title, QWidget *parent = nullptr);

    void setValue(int value);
    void setTitle(const QString &title);
    QString valueText() const;
    QString titleText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_valueLabel;
    QLabel *m_titleLabel;
};

} // namespace Supervisor

#endif
