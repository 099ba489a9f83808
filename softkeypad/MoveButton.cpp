/*
 * Turns a left-button drag into moveDistance steps, measured in global coordinates because the
 * handle's own shift as the panel follows.
 */
#include "MoveButton.h"

#include <QMouseEvent>

MoveButton::MoveButton(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
}

void MoveButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_lastGlobalPos = event->globalPos();
    // Accepted so that the following moves come to this label, not its parent.
    event->accept();
}

void MoveButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    emit moveDistance(event->globalPos() - m_lastGlobalPos);
    m_lastGlobalPos = event->globalPos();
}
