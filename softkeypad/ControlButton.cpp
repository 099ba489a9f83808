/*
 * Lets a control key choose, once at construction, between HPushButton's mouse handling and plain
 * QPushButton handling. The choice is const, so a press and its release take the same path.
 */
#include "ControlButton.h"

ControlButton::ControlButton(QWidget *parent, bool plainPress)
    : HPushButton(parent)
    , m_plainPress(plainPress)
{
}

ControlButton::ControlButton(const QString &text, QWidget *parent, bool plainPress)
    : HPushButton(text, parent)
    , m_plainPress(plainPress)
{
}

void ControlButton::mousePressEvent(QMouseEvent *event)
{
    if (m_plainPress)
        QPushButton::mousePressEvent(event);
    else
        HPushButton::mousePressEvent(event);
}

void ControlButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_plainPress)
        QPushButton::mouseReleaseEvent(event);
    else
        HPushButton::mouseReleaseEvent(event);
}
