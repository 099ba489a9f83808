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
    dropHover();
}

void HPushButton::dropHover()
{
    if (!testAttribute(Qt::WA_UnderMouse))
        return;
    setAttribute(Qt::WA_UnderMouse, false);
    update();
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
    // A finger leaves no leave event behind (nor does a panel that a scene
    // held and handed back): the key it touches now is the only one lit.
    QWidget *panel = parentWidget();
    while (panel && !panel->inherits("BaseInputPanel"))
        panel = panel->parentWidget();
    if (panel) {
        for (HPushButton *key : panel->findChildren<HPushButton *>()) {
            if (key != this)
                key->dropHover();
        }
    }
    setCursor(Qt::PointingHandCursor);
    QPushButton::enterEvent(event);
}

void HPushButton::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QPushButton::leaveEvent(event);
}
