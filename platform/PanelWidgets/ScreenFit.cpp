#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

ScreenFit::ScreenFit(QWidget *panel)
    : QObject(panel), m_panel(panel)
{
}

void ScreenFit::install(QWidget *panel)
{
    if (!panel || !qApp || panel->findChild<ScreenFit *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ScreenFit(panel));
}

QRect ScreenFit::fitted(const QRect &window, const QRect &area, const QSize &minimum)
{
    if (area.isEmpty())
        return window;
    const QSize size = window.size().boundedTo(area.size()).expandedTo(minimum);
    QPoint at = window.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    return QRect(at, size);
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType() || !m_panel)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const QWidget *panel = m_panel->window();
    // The soft keyboard places itself beside its editor, as a tool-tip window
    // or, on the supervisor's screen, proxied into the turned scene, where
    // window coordinates are not the screen's; the panel's window is the
    // screen itself.
    if (!widget->isWindow() || widget == panel || widget->windowType() == Qt::ToolTip
        || widget->windowType() == Qt::Desktop || !panel->isVisible() || widget->inherits("BaseInputPanel"))
        return false;
    const QRect area(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    // The frame counts: a window's frame is on the screen too, and move()
    // places the frame's corner.
    const QRect now = widget->frameGeometry();
    const QSize frame = now.size() - widget->size();
    const QSize minimum = widget->minimumSizeHint().expandedTo(widget->minimumSize()).expandedTo(QSize(0, 0)) + frame;
    const QRect inside = fitted(now, area, minimum);
    if (inside.size() != now.size())
        widget->resize(inside.size() - frame);
    if (inside.topLeft() != now.topLeft())
        widget->move(inside.topLeft());
    return false;
}
