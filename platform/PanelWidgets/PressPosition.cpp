/*
 * Keeps the global position of the last press in one variable. track installs an application-wide
 * event filter that passes each event to record, which picks out presses and touch begins. Before
 * storing, record asks ignoredAt which widget lies under the point and whether it or a parent was
 * marked by ignorePressesOn.
 */
#include "PressPosition.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>

namespace {

// Stays at (0, 0) until a first press is taken.
QPoint g_lastPress;
const char kIgnored[] = "pressPositionIgnored";

bool ignoredWidget(const QWidget *widget)
{
    // The walk up the parents lets one mark on a container cover all its children.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kIgnored).toBool())
            return true;
    }
    return false;
}

// The widget a press lands on, also under a window or a graphics view.
bool ignoredAt(const QObject *receiver, const QPoint &global)
{
    const QWidget *widget = qobject_cast<const QWidget *>(receiver);
    // The application filter also sees events sent to the native window, which is no widget; its
    // top-level widget is found by the window handle.
    if (!widget && receiver->isWindowType()) {
        for (const QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == receiver) {
                const QPoint local = top->mapFromGlobal(global);
                widget = top->childAt(local);
                if (!widget)
                    widget = top;
                break;
            }
        }
    }
    // An unknown receiver counts as not ignored, so record still takes its position.
    if (!widget)
        return false;
    // A press a child left unhandled reaches its parents too: judge the child.
    if (const QWidget *hit = widget->childAt(widget->mapFromGlobal(global)))
        widget = hit;
    if (ignoredWidget(widget))
        return true;
    // A view's viewport is its direct child, so a hit on the scene shows as a widget whose parent
    // is the view.
    if (const auto *view = qobject_cast<const QGraphicsView *>(widget->parentWidget())) {
        const QGraphicsItem *item = view->itemAt(view->viewport()->mapFromGlobal(global));
        for (; item; item = item->parentItem()) {
            // isWidget makes the first cast valid and the inherits test the second; not every
            // graphics widget is a proxy.
            if (item->isWidget() && static_cast<const QGraphicsWidget *>(item)->inherits("QGraphicsProxyWidget")) {
                const auto *proxy = static_cast<const QGraphicsProxyWidget *>(item);
                if (proxy->widget() && ignoredWidget(proxy->widget()))
                    return true;
            }
        }
    }
    return false;
}

class PressWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        PressPosition::record(watched, event);
        // The base returns false, so the event still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace PressPosition {

QPoint lastGlobal()
{
    return g_lastPress;
}

void record(const QObject *receiver, const QEvent *event)
{
    QPoint global;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        global = static_cast<const QMouseEvent *>(event)->globalPos();
        break;
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        // Without a touch point there is no position; the previous one stays.
        if (touch->touchPoints().isEmpty())
            return;
        global = touch->touchPoints().first().screenPos().toPoint();
        break;
    }
    default:
        return;
    }
    if (receiver && !ignoredAt(receiver, global))
        g_lastPress = global;
}

void ignorePressesOn(QWidget *widget)
{
    if (widget)
        widget->setProperty(kIgnored, true);
}

void track()
{
    // The watcher is a child of the application and dies with it, which clears the pointer; until
    // then further calls do nothing.
    static QPointer<QObject> watcher;
    QCoreApplication *app = QCoreApplication::instance();
    if (watcher || !app)
        return;
    watcher = new PressWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace PressPosition
