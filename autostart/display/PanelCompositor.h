#ifndef PANELCOMPOSITOR_H
#define PANELCOMPOSITOR_H

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QSize>
#include <QtWaylandCompositor/QWaylandCompositor>

class ClientSurfaceItem;
class QGraphicsScene;
class QWaylandOutput;
class QWaylandSurface;
class QWaylandWlShell;
class QWaylandWlShellSurface;
class QWaylandXdgPopup;
class QWaylandXdgShell;
class QWaylandXdgSurface;
class QWaylandXdgToplevel;

// The panel's display server: a Wayland compositor (xdg-shell, wl_shell as
// fallback) whose client surfaces become items of the supervisor's scene.
// Placement: a client's first toplevel without parent (the runtime's main
// window) full screen at the logical size; a toplevel with a parent (a
// dialog), or a further parentless one of a client whose main window shows,
// at its natural size, centred; a popup where the client puts it; any toplevel
// that asks for full screen (the runtime's saver view) at (0, 0), on top. Cursor and
// sub-surfaces get no item, so they are never drawn. Client items stack in
// the order they appear, from kClientLayer up.
class PanelCompositor : public QWaylandCompositor
{
    Q_OBJECT

public:
    static constexpr qreal kClientLayer = 0;

    explicit PanelCompositor(QGraphicsScene *scene, QObject *parent = nullptr);
    ~PanelCompositor() override;

    // Listens on `socketName` in $XDG_RUNTIME_DIR, with one output on
    // `window` whose mode is the logical screen size.
    bool start(QWindow *window, const QSize &logicalSize, const QString &socketName);
    QWaylandOutput *output() const { return m_output; }
    QSize logicalSize() const { return m_logicalSize; }
    // A new logical size (rotation): the output mode changes, main windows
    // are asked to fill it, dialogs are centred again.
    void setLogicalSize(const QSize &size);

    QList<ClientSurfaceItem *> items() const;

signals:
    void itemAdded(ClientSurfaceItem *item);

private:
    ClientSurfaceItem *itemFor(QWaylandSurface *surface);
    void onToplevelCreated(QWaylandXdgToplevel *toplevel, QWaylandXdgSurface *xdgSurface);
    void onPopupCreated(QWaylandXdgPopup *popup, QWaylandXdgSurface *xdgSurface);
    void onWlShellSurfaceCreated(QWaylandWlShellSurface *shellSurface);
    void placeToplevel(QWaylandXdgToplevel *toplevel, ClientSurfaceItem *item);
    bool hasOtherMainWindow(const ClientSurfaceItem *item) const;
    void centre(ClientSurfaceItem *item);

    QGraphicsScene *m_scene;
    QWaylandOutput *m_output = nullptr;
    QWaylandXdgShell *m_xdgShell = nullptr;
    QWaylandWlShell *m_wlShell = nullptr;
    QSize m_logicalSize;
    QHash<QWaylandSurface *, QPointer<ClientSurfaceItem>> m_items;
    QHash<QWaylandSurface *, QPointer<QWaylandXdgToplevel>> m_toplevels;
    QSet<QWaylandSurface *> m_fullScreen;   // toplevels that asked for the whole screen
    qreal m_nextZ = kClientLayer;
};

#endif
