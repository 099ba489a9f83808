/*
 * Finds the visible soft keyboard among the application's widgets and works out which part of one
 * widget it hides. look() picks the keyboard and moves the event filter to it; from then on the
 * filter turns its moves, resizes and hiding into changed(). covered() computes afresh at each
 * call, so nothing is stored but the keyboard pointer, which clears itself when the keyboard is
 * deleted.
 */
#include "KeyboardCover.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QWidget>

namespace {

QGraphicsProxyWidget *proxyOf(const QWidget *widget)
{
    return widget->window()->graphicsProxyWidget();
}

} // namespace

KeyboardCover::KeyboardCover(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
}

void KeyboardCover::look()
{
    QWidget *shown = nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (widget->isVisible() && widget->inherits("BaseInputPanel")) {
            shown = widget;
            break;
        }
    }
    // The filter leaves the former keyboard first, or its moves would go on being reported.
    if (shown != m_keyboard) {
        if (m_keyboard)
            m_keyboard->removeEventFilter(this);
        m_keyboard = shown;
        if (shown)
            shown->installEventFilter(this);
    }
    emit changed();
}

// The keyboard's rectangle in the widget's coordinates: through the scene
// when both are shown on one, else through the screen.
QRect KeyboardCover::keyboardRect() const
{
    const QRect own(QPoint(0, 0), m_keyboard->size());
    QGraphicsProxyWidget *keys = proxyOf(m_keyboard);
    QGraphicsProxyWidget *here = proxyOf(m_widget);
    if (keys || here) {
        // Coordinates of two scenes, or of a scene and the screen, cannot be compared, so this
        // counts as not covered.
        if (!keys || !here || keys->scene() != here->scene())
            return QRect();
        const QRectF inScene = keys->mapRectToScene(QRectF(m_keyboard->mapTo(m_keyboard->window(), QPoint()), own.size()));
        // Rounded outwards, so a partly covered pixel counts as covered.
        const QRect inWindow = here->mapRectFromScene(inScene).toAlignedRect();
        return inWindow.translated(-m_widget->mapTo(m_widget->window(), QPoint()));
    }
    return own.translated(m_widget->mapFromGlobal(m_keyboard->mapToGlobal(QPoint())));
}

QRect KeyboardCover::covered() const
{
    if (!m_keyboard || !m_keyboard->isVisible())
        return QRect();
    return keyboardRect() & m_widget->rect();
}

bool KeyboardCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keyboard) {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            emit changed();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
