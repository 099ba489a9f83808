/*
 * Swaps the button's style sheet as the pointer enters and leaves. setStyles stores both sheets
 * and applies the normal one at once; a disabled button keeps the sheet it has.
 */
#include "CalendarAssistButton.h"

namespace Supervisor {

CalendarAssistButton::CalendarAssistButton(QWidget *parent)
    : QPushButton(parent)
{
    // A touch leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void CalendarAssistButton::setStyles(const QString &enterStyle, const QString &normalStyle)
{
    m_enterStyle = enterStyle;
    m_normalStyle = normalStyle;
    setStyleSheet(m_normalStyle);
}

void CalendarAssistButton::enterEvent(QEvent *event)
{
    if (isEnabled())
        setStyleSheet(m_enterStyle);
    QPushButton::enterEvent(event);
}

void CalendarAssistButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        setStyleSheet(m_normalStyle);
    QPushButton::leaveEvent(event);
}

} // namespace Supervisor
