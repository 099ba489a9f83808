/*
 * Runs the Wayland display for the panel's clients and lays their windows out in a graphics scene.
 * start() opens the socket and creates the two shells, whose signals bring in new surfaces.
 * itemFor() gives each surface one scene item, and the shell handlers then set its role, position
 * and stacking. For xdg windows that decision sits in placeToplevel(), which runs again whenever
 * the parent, the full-screen state or the panel size changes. Items can vanish while callbacks
 * wait, hence the guarded pointers.
 */
#include "PanelCompositor.h"

#include "ClientSurfaceItem.h"
#include "PanelDebug.h"

#include <QtCore/QTimer>
#include <QtWaylandCompositor/QWaylandClient>
#include <QtWaylandCompositor/QWaylandOutput>
#include <QtWaylandCompositor/QWaylandSeat>
#include <QtWaylandCompositor/QWaylandSurface>
#include <QtWaylandCompositor/QWaylandWlShell>
#include <QtWaylandCompositor/QWaylandXdgShell>
#include <QtWidgets/QGraphicsScene>

namespace {

constexpr int kRefreshMilliHertz = 60000;
// Reported to clients so that they compute 96 dots per inch, as on a desktop.
constexpr qreal kMillimetresPerPixel = 25.4 / 96.0;

} // namespace

PanelCompositor::PanelCompositor(QGraphicsScene *scene, QObject *parent)
    : QWaylandCompositor(parent), m_scene(scene)
{
    // Clients draw into shared memory; the compositor never touches a GPU.
    setUseHardwareIntegrationExtension(false);
}

PanelCompositor::~PanelCompositor()
{
    // Destroying the display does not close its clients' connections: they
    // are closed here, so that every client learns that its display is gone.
    const QList<QWaylandClient *> connected = clients();
    // The loop walks its own copy of the list, because closing a client can change what clients()
    // returns.
    for (QWaylandClient *client : connected)
        client->close();
    // The items' views refer to surfaces and the output: they go first.
    for (const QPointer<ClientSurfaceItem> &item : qAsConst(m_items))
        delete item.data();
    m_items.clear();
}

bool PanelCompositor::start(QWindow *window, const QSize &logicalSize, const QString &socketName)
{
    m_logicalSize = logicalSize;
    m_output = new QWaylandOutput(this, window);
    // The output keeps the logical size given here, whatever size the window has.
    m_output->setSizeFollowsWindow(false);
    const QWaylandOutputMode mode(logicalSize, kRefreshMilliHertz);
    m_output->addMode(mode, true);
    // 800 by 480 pixels become 212 by 127 millimetres after rounding.
    m_output->setPhysicalSize((QSizeF(logicalSize) * kMillimetresPerPixel).toSize());
    // The name has to be set before create(), which opens the socket.
    setSocketName(socketName.toUtf8());
    create();
    if (!isCreated())
        return false;
    m_output->setCurrentMode(mode);

    m_xdgShell = new QWaylandXdgShell(this);
    connect(m_xdgShell, &QWaylandXdgShell::toplevelCreated, this, &PanelCompositor::onToplevelCreated);
    connect(m_xdgShell, &QWaylandXdgShell::popupCreated, this, &PanelCompositor::onPopupCreated);
    m_wlShell = new QWaylandWlShell(this);
    connect(m_wlShell, &QWaylandWlShell::wlShellSurfaceCreated, this, &PanelCompositor::onWlShellSurfaceCreated);
    return true;
}

QList<ClientSurfaceItem *> PanelCompositor::items() const
{
    QList<ClientSurfaceItem *> list;
    for (const QPointer<ClientSurfaceItem> &item : m_items) {
        if (item)
            list.append(item.data());
    }
    return list;
}

// Returns the surface's item, making it on the first call. A new item is already in the scene and
// in m_items when itemAdded is emitted, but its role is still Pending, since the callers set it
// afterwards.
ClientSurfaceItem *PanelCompositor::itemFor(QWaylandSurface *surface)
{
    if (ClientSurfaceItem *existing = m_items.value(surface))
        return existing;
    auto *item = new ClientSurfaceItem(surface, m_output, defaultSeat());
    m_scene->addItem(item);
    m_items.insert(surface, item);
    // The surface's entries leave all three containers at once, so no later lookup finds a dead
    // key. The item itself goes by deleteLater() because its own view is emitting this signal.
    connect(item->view(), &QWaylandView::surfaceDestroyed, this, [this, surface, item] {
        m_items.remove(surface);
        m_toplevels.remove(surface);
        m_fullScreen.remove(surface);
        item->deleteLater();
    });
    emit itemAdded(item);
    return item;
}

void PanelCompositor::onToplevelCreated(QWaylandXdgToplevel *toplevel, QWaylandXdgSurface *xdgSurface)
{
    QWaylandSurface *surface = xdgSurface->surface();
    ClientSurfaceItem *item = itemFor(surface);
    // The counter only grows, so the newest window lies on top.
    item->setZValue(++m_nextZ);
    m_toplevels.insert(surface, toplevel);
    QPointer<ClientSurfaceItem> guarded(item);
    connect(toplevel, &QWaylandXdgToplevel::parentToplevelChanged, item,
            [this, toplevel, guarded] { placeToplevel(toplevel, guarded); });
    // A window asking for the whole screen (the runtime's saver view) covers
    // everything, dialog or not.
    connect(toplevel, &QWaylandXdgToplevel::setFullscreen, item, [this, surface, toplevel, guarded] {
        // Recorded before placeToplevel() runs, which reads the set to let full screen win over a
        // parent.
        m_fullScreen.insert(surface);
        if (guarded)
            guarded->setZValue(++m_nextZ);
        placeToplevel(toplevel, guarded);
    });
    // A window with a parent goes back to being a centred dialog; a client's only window goes on
    // filling the screen.
    connect(toplevel, &QWaylandXdgToplevel::unsetFullscreen, item, [this, surface, toplevel, guarded] {
        m_fullScreen.remove(surface);
        placeToplevel(toplevel, guarded);
    });
    // A dialog's size may arrive or change after it was placed, so it is centred again each time.
    connect(item, &ClientSurfaceItem::sizeChanged, item, [this, guarded] {
        if (guarded && guarded->role() == ClientSurfaceItem::Dialog)
            centre(guarded);
    });
    // The client names a dialog's parent right after making the toplevel:
    // decided once the requests that came with it are handled.
    QTimer::singleShot(0, toplevel, [this, toplevel, guarded] { placeToplevel(toplevel, guarded); });
}

// Makes the window either a dialog, centred at the size it chose itself, or a main window at the
// origin that is told to fill the panel. It can be called repeatedly and decides from the current
// state each time.
void PanelCompositor::placeToplevel(QWaylandXdgToplevel *toplevel, ClientSurfaceItem *item)
{
    if (!item)
        return;
    // A second parentless window of a client that shows its main window
    // already (a tip Qt made while none of its windows had the focus) is
    // laid out as a dialog: only the main window fills the screen.
    const bool secondWindow = !toplevel->parentToplevel() && hasOtherMainWindow(item);
    if ((toplevel->parentToplevel() || secondWindow) && !m_fullScreen.contains(item->surface())) {
        item->setRole(ClientSurfaceItem::Dialog);
        centre(item);
        return;
    }
    item->setRole(ClientSurfaceItem::MainWindow);
    item->setPos(0, 0);
    toplevel->sendFullscreen(m_logicalSize);
}

bool PanelCompositor::hasOtherMainWindow(const ClientSurfaceItem *item) const
{
    const QWaylandClient *client = item->surface()->client();
    for (const QPointer<ClientSurfaceItem> &other : m_items) {
        // The item itself is skipped, so a main window placed again stays one. Windows still
        // Pending do not count: of two parentless windows of one client, the one placed first
        // becomes the main window.
        if (other && other != item && other->role() == ClientSurfaceItem::MainWindow
            && other->surface()->client() == client)
            return true;
    }
    return false;
}

void PanelCompositor::centre(ClientSurfaceItem *item)
{
    const QSize size = item->surfaceSize();
    // A 300 by 200 dialog on an 800 by 480 panel goes to (250, 140); one larger than the panel
    // gets a negative position and overhangs equally on both sides.
    item->setPos((m_logicalSize.width() - size.width()) / 2, (m_logicalSize.height() - size.height()) / 2);
}

void PanelCompositor::onPopupCreated(QWaylandXdgPopup *popup, QWaylandXdgSurface *xdgSurface)
{
    ClientSurfaceItem *item = itemFor(xdgSurface->surface());
    item->setRole(ClientSurfaceItem::Popup);
    item->setZValue(++m_nextZ);
    QPointer<ClientSurfaceItem> guarded(item);
    QPointer<QWaylandXdgSurface> guardedSurface(xdgSurface);
    auto place = [this, popup, guarded, guardedSurface] {
        QWaylandXdgSurface *parent = popup->parentXdgSurface();
        ClientSurfaceItem *parentItem = parent ? m_items.value(parent->surface()).data() : nullptr;
        if (!guarded || !guardedSurface || !parentItem)
            return;
        // Item positions refer to the surface's corner, popup offsets to the window geometry
        // inside it, which may leave out a shadow margin. With the parent at (100, 50), its
        // geometry at (10, 10), an offset of (20, 30) and the popup's own geometry at (5, 5), the
        // result is (125, 85).
        guarded->setPos(parentItem->pos() + parent->windowGeometry().topLeft() + popup->unconstrainedPosition()
                        - guardedSurface->windowGeometry().topLeft());
    };
    // The popup's own margin is part of the sum, so a change of its geometry moves the item.
    connect(xdgSurface, &QWaylandXdgSurface::windowGeometryChanged, item, place);
    place();
}

// With wl_shell the client's request names the kind of window, so the item stays Pending until one
// of the handlers below runs.
void PanelCompositor::onWlShellSurfaceCreated(QWaylandWlShellSurface *shellSurface)
{
    ClientSurfaceItem *item = itemFor(shellSurface->surface());
    item->setZValue(++m_nextZ);
    QPointer<ClientSurfaceItem> guarded(item);
    connect(shellSurface, &QWaylandWlShellSurface::setDefaultToplevel, item, [this, shellSurface, guarded] {
        guarded->setRole(ClientSurfaceItem::MainWindow);
        guarded->setPos(0, 0);
        shellSurface->sendConfigure(m_logicalSize, QWaylandWlShellSurface::NoneEdge);
    });
    connect(shellSurface, &QWaylandWlShellSurface::setFullScreen, item,
            [this, shellSurface, guarded](QWaylandWlShellSurface::FullScreenMethod, uint, QWaylandOutput *) {
                guarded->setRole(ClientSurfaceItem::MainWindow);
                guarded->setZValue(++m_nextZ);
                guarded->setPos(0, 0);
                shellSurface->sendConfigure(m_logicalSize, QWaylandWlShellSurface::NoneEdge);
            });
    // The parent and offset the client sends are not used: the dialog is centred on the panel like
    // an xdg one.
    connect(shellSurface, &QWaylandWlShellSurface::setTransient, item,
            [this, guarded](QWaylandSurface *, const QPoint &, bool) {
                guarded->setRole(ClientSurfaceItem::Dialog);
                centre(guarded);
            });
    connect(shellSurface, &QWaylandWlShellSurface::setPopup, item,
            [this, guarded](QWaylandSeat *, QWaylandSurface *parent, const QPoint &relative) {
                guarded->setRole(ClientSurfaceItem::Popup);
                // The offset counts from the parent surface's corner, with no window geometry to
                // allow for. If the parent has no item, the popup keeps its position.
                if (ClientSurfaceItem *parentItem = m_items.value(parent).data())
                    guarded->setPos(parentItem->pos() + relative);
            });
    connect(item, &ClientSurfaceItem::sizeChanged, item, [this, guarded] {
        if (guarded->role() == ClientSurfaceItem::Dialog)
            centre(guarded);
    });
}

// Does nothing before start() has made the output, or when the size is unchanged.
void PanelCompositor::setLogicalSize(const QSize &size)
{
    if (size == m_logicalSize || !m_output)
        return;
    m_logicalSize = size;
    const QWaylandOutputMode mode(size, kRefreshMilliHertz);
    // A mode has to be among the output's modes before it can become the current one.
    m_output->addMode(mode);
    m_output->setCurrentMode(mode);
    m_output->setPhysicalSize((QSizeF(size) * kMillimetresPerPixel).toSize());
    // Placing each xdg window again sends main windows the new size and centres dialogs on the new
    // area.
    for (auto it = m_toplevels.cbegin(); it != m_toplevels.cend(); ++it) {
        if (it.value())
            placeToplevel(it.value(), m_items.value(it.key()));
    }
}
