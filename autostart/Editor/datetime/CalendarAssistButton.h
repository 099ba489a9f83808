#ifndef SUPERVISOR_CALENDARASSISTBUTTON_H
#define SUPERVISOR_CALENDARASSISTBUTTON_H

#include <QtWidgets/QPushButton>

namespace Supervisor {

// A neighbour value of a calendar wheel: touching it selects that value.
// Under a pointer it takes its entering style, while it is enabled.
class CalendarAssistButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CalendarAssistButton(QWidget *parent = nullptr);

    void setStyles(const QString &enterStyle, const QString &normalStyle);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_enterStyle;
    QString m_normalStyle;
};

} // namespace Supervisor

#endif
