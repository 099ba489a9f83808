#include "HPushButton.h"

#include <QMouseEvent>

HPushButton::HPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(false);
}

HPushButton::HPushButton(const QString &text, QWidget *parent)
    : HPushButton(parent)
{
    setText(text);
}

void HPushButton::releaseKey()
{
    setDown(false);
    m_pressLock = false;
}

void HPushButton::mousePressEvent(QMouseEvent *event)
{
    if (m_pressLock) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
    m_pressLock = true;
}

void HPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    m_pressLock = false;
}

void HPushButton::enterEvent(QEvent *event)
{
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(event);
}

void HPushButton::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(event);
}
