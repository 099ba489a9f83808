#include "PanelHost.h"

#include "BaseInputPanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

constexpr qreal kAboveEverything = 1e9;

// A tool tip is the one kind of window that every platform puts where its
// program says, above its parent, without activating it: an override-redirect
// window on X, a popup without a grab on Wayland, which the compositor places
// beside its parent.
constexpr Qt::WindowFlags kFloatingFlags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

// A proxy that never takes its widget down with it: the panel belongs to the
// input context, not to the scene the proxy lives in.
class PanelProxy : public QGraphicsProxyWidget
{
public:
    using QGraphicsProxyWidget::QGraphicsProxyWidget;
    ~PanelProxy() override
    {
        if (QWidget *panel = widget()) {
            setWidget(nullptr);
            panel->hide();
        }
    }
};

// Takes the panel out of its parent as a hidden top-level. A panel that was a
// window of its own lets its native window go too: a top-level keeps it
// through a change of parent, stale, and would go on mapping positions
// through wherever that window lay when the panel is a child again.
void detach(QWidget *panel)
{
    const bool ownWindow = panel->isWindow();
    panel->hide();
    panel->setParent(nullptr, Qt::Widget);
    if (auto *base = qobject_cast<BaseInputPanel *>(panel); base && ownWindow)
        base->dropNativeWindow();
}

QGraphicsProxyWidget *proxyOf(const QWidget *widget)
{
    const QWidget *top = widget ? widget->window() : nullptr;
    return top ? top->graphicsProxyWidget() : nullptr;
}

} // namespace

PanelHost::PanelHost(QObject *parent)
    : QObject(parent)
{
}

PanelHost::~PanelHost()
{
    releaseAll();
    // A proxy outside its scene is the host's, even without a panel in it.
    delete m_proxy;
}

bool PanelHost::chooseFor(QWidget *editorWidget)
{
    QGraphicsView *view = nullptr;
    QWidget *window = editorWidget ? editorWidget->window() : nullptr;
    if (QGraphicsProxyWidget *proxy = proxyOf(editorWidget)) {
        if (proxy->scene() && !proxy->scene()->views().isEmpty())
            view = proxy->scene()->views().first();
        window = view ? view->window() : nullptr;
    } else if (auto *topView = qobject_cast<QGraphicsView *>(window)) {
        if (topView->scene())
            view = topView;
    }
    if (m_panel && (m_window != window || m_view != view))
        releaseAll();
    if (m_window && m_window != window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_view = view;
    if (m_window)
        m_window->installEventFilter(this);
    return m_window;
}

QPointF PanelHost::fromWidget(const QWidget *widget, const QPointF &point) const
{
    if (!widget)
        return point;
    if (QGraphicsProxyWidget *proxy = proxyOf(widget); proxy && proxy->scene()) {
        const QPointF inScene = proxy->mapToScene(widget->mapTo(widget->window(), point.toPoint()));
        if (isScene())
            return inScene;
        const QGraphicsView *view = proxy->scene()->views().value(0);
        if (!view || !m_window)
            return inScene;
        return m_window->mapFromGlobal(view->viewport()->mapToGlobal(view->mapFromScene(inScene)));
    }
    if (isScene()) {
        const QPoint global = widget->mapToGlobal(point.toPoint());
        return m_view->mapToScene(m_view->viewport()->mapFromGlobal(global));
    }
    if (!m_window)
        return point;
    if (m_window == widget || m_window->isAncestorOf(widget))
        return widget->mapTo(m_window, point.toPoint());
    return m_window->mapFromGlobal(widget->mapToGlobal(point.toPoint()));
}

QPointF PanelHost::fromGlobal(const QPoint &global) const
{
    if (isScene())
        return m_view->mapToScene(m_view->viewport()->mapFromGlobal(global));
    return m_window ? QPointF(m_window->mapFromGlobal(global)) : QPointF(global);
}

QRect PanelHost::rectOf(const QWidget *widget) const
{
    if (!widget)
        return area();
    const QPointF topLeft = fromWidget(widget, QPointF(0, 0));
    const QPointF bottomRight = fromWidget(widget, QPointF(widget->width(), widget->height()));
    return QRectF(topLeft, bottomRight).normalized().toRect();
}

QRect PanelHost::area() const
{
    if (isScene())
        return m_view->scene()->sceneRect().toRect();
    return m_window ? m_window->rect() : QRect();
}

QRect PanelHost::screenArea(const QWidget *mainWidget) const
{
    if (!m_window)
        return QRect();
    const QScreen *on = m_window->screen();
    if (!on)
        return area();
    QRect screen = on->geometry();
    if (isWaylandClient()) {
        // Not told where its windows lie, a Wayland client takes the
        // compositor's rule: a window with a parent (a dialog) centred on the
        // screen, any other at its top-left corner, each at its frame's size.
        const QWindow *handle = m_window->windowHandle();
        const QRect frame = m_window->frameGeometry();
        QPoint origin = QPoint(0, 0) + (m_window->geometry().topLeft() - frame.topLeft());
        if (handle && handle->transientParent() && !m_window->isFullScreen())
            origin += QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
        return QRect(-origin, screen.size());
    }
    screen.translate(-m_window->mapToGlobal(QPoint(0, 0)));
    if (!mainWidget || !mainWidget->isVisible())
        return screen;
    const QRect main = rectOf(mainWidget);
    return screen.intersects(main) ? screen & main : main;
}

bool PanelHost::isWaylandClient()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void PanelHost::movePanel(QWidget *panel, const QPoint &at) const
{
    if (panel && panel->isWindow() && m_floating && m_window)
        panel->move(m_window->mapToGlobal(at));
    else if (panel)
        panel->move(at);
}

QRect PanelHost::panelRect(const QWidget *panel) const
{
    if (!panel)
        return QRect();
    if (panel->isWindow() && m_floating && m_window)
        return QRect(m_window->mapFromGlobal(panel->pos()), panel->size());
    return panel->geometry();
}

QRect PanelHost::toPanelCoordinates(const QRect &rect) const
{
    if (m_floating && m_window)
        return rect.translated(m_window->mapToGlobal(QPoint(0, 0)));
    return rect;
}

bool PanelHost::adopt(QWidget *panel)
{
    if (!panel || !m_window)
        return false;
    if (m_panel && m_panel != panel)
        release(m_panel);
    m_panel = panel;
    if (isScene()) {
        QGraphicsScene *scene = m_view->scene();
        holdStickyFocus(scene);
        if (!m_proxy || m_proxyScene != scene) {
            delete m_proxy;
            if (panel->parentWidget())
                detach(panel);
            m_proxyScene = scene;
            // The proxy enters the scene once the panel is shown (showPanel).
            m_proxy = new PanelProxy;
            m_proxy->setFocusPolicy(Qt::NoFocus);
            m_proxy->setZValue(kAboveEverything);
            // A screen view paints nothing of its scene's background beneath
            // an opaque panel it is told of.
            if (m_view->metaObject()->indexOfProperty("cover") >= 0)
                m_view->setProperty("cover", QVariant::fromValue<QGraphicsProxyWidget *>(m_proxy));
        }
        if (m_proxy->widget() == panel)
            return false;
        m_proxy->setWidget(panel);
        return true;
    }
    if (m_floating) {
        if (panel->parentWidget() == m_window && panel->windowFlags() == kFloatingFlags)
            return false;
        panel->setParent(m_window, kFloatingFlags);
        return true;
    }
    const bool moved = panel->parentWidget() != m_window || panel->isWindow();
    if (moved)
        panel->setParent(m_window, Qt::Widget);
    panel->raise();
    return moved;
}

// A proxy that entered the scene before its panel was sized and placed
// repainted, at each step of that (the panel's layout takes its size as it
// shows), the rectangle it had before: the first one the whole screen. At
// its final place and size it repaints that rectangle once. The show also
// marks the panel and each of its keys dirty (events posted to them), which
// reach the proxy only at the panel's update request, after the scene has
// painted it: a second paint of the whole panel. The keys' marks are
// dropped and the panel's request is spent while the proxy is still outside
// the scene (the request must run: until it does, the panel posts no other).
void PanelHost::showPanel(QWidget *panel)
{
    if (!panel)
        return;
    panel->show();
    if (isScene() && m_proxy && m_proxy->widget() == panel && !m_proxy->scene() && m_proxyScene) {
        dropPostedRepaints(panel);
        QCoreApplication::sendPostedEvents(panel, QEvent::UpdateRequest);
        m_proxyScene->addItem(m_proxy);
    }
}

void PanelHost::dropPostedRepaints(QObject *parent)
{
    for (QObject *child : parent->children()) {
        if (child->isWidgetType()) {
            QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
            dropPostedRepaints(child);
        }
    }
}

void PanelHost::release(QWidget *panel)
{
    if (!panel || panel != m_panel)
        return;
    m_panel = nullptr;
    restoreStickyFocus();
    delete m_proxy;
    m_proxyScene = nullptr;
    if (panel->parentWidget())
        detach(panel);
}

void PanelHost::holdStickyFocus(QGraphicsScene *scene)
{
    if (m_stickyScene == scene)
        return;
    restoreStickyFocus();
    m_stickyScene = scene;
    m_stickyFocusBefore = scene->stickyFocus();
    scene->setStickyFocus(true);
}

void PanelHost::restoreStickyFocus()
{
    if (m_stickyScene)
        m_stickyScene->setStickyFocus(m_stickyFocusBefore);
    m_stickyScene = nullptr;
}

void PanelHost::panelHidden(QWidget *panel)
{
    if (!panel || panel != m_panel || !m_proxy || m_proxy->widget() != panel)
        return;
    restoreStickyFocus();
    // Out of the scene, so that the next opening places and paints the panel
    // before its proxy enters the scene again (showPanel).
    if (QGraphicsScene *scene = m_proxy->scene())
        scene->removeItem(m_proxy);
}

bool PanelHost::holds(const QWidget *panel) const
{
    return panel && panel == m_panel;
}

void PanelHost::releaseAll()
{
    if (m_panel)
        release(m_panel);
}

bool PanelHost::eventFilter(QObject *watched, QEvent *event)
{
    // A window hides before it dies and before it deletes its children: the
    // panel leaves it then.
    if (watched == m_window && event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
        releaseAll();
    return QObject::eventFilter(watched, event);
}
