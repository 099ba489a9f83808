#ifndef PANELHOST_H
#define PANELHOST_H

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPointer>
#include <QRect>


// Where a panel shows: a raised child of the editor's top-level window, or,
// when that window is a graphics view (or a window proxied into one), a proxy
// above every item of the view's scene, so that the panel turns with the view.
// The host's coordinates are the ones the context places panels and checks
// presses in. The panel stays the context's: it is handed back before its
// host goes away. A window keeps its hidden panel: taking a styled panel out
// of a window and putting it back re-polishes every key, which made each
// opening several times slower than showing it. A scene keeps the panel's
// proxy in the same way: the proxy leaves the scene as soon as the panel
// hides (and the scene's focus is as it was before the panel showed), and
// enters it again with the panel still in it at the next opening; building
// a proxy around the panel cost an opening about a tenth of its time.
//
// A window too small to hold the panel beside its editor (a small dialog)
// gets it as a window of its own instead: a frameless tool-tip window that
// belongs to the editor's window (so a modal dialog does not block it), never
// takes the focus, and lies wherever the program's screen has room. Its
// coordinates stay the editor window's; only its move goes through global ones.
class PanelHost : public QObject
{
    Q_OBJECT

public:
    explicit PanelHost(QObject *parent = nullptr);
    ~PanelHost() override;

    // Chooses the host for an editor widget; false when there is none.
    bool chooseFor(QWidget *editorWidget);
    bool isScene() const { return !m_view.isNull(); }
    QGraphicsView *view() const { return m_view; }
    QWidget *window() const { return m_window; }

    QPointF fromWidget(const QWidget *widget, const QPointF &point) const;
    QPointF fromGlobal(const QPoint &global) const;
    QRect rectOf(const QWidget *widget) const;
    // The whole host area.
    QRect area() const;
    // Where a panel of its own may lie: the program's main widget (when it is
    // shown) within the window's screen, in host coordinates.
    QRect screenArea(const QWidget *mainWidget) const;

    // Whether the next adopted panel becomes a window of its own; a window
    // host only.
    void setFloating(bool floating) { m_floating = floating && !isScene(); }
    bool isFloating() const { return m_floating; }
    // Moves a held panel to `at`, and gives its geometry, in host coordinates.
    void movePanel(QWidget *panel, const QPoint &at) const;
    QRect panelRect(const QWidget *panel) const;
    // A host rectangle in the coordinates of the panel's parent.
    QRect toPanelCoordinates(const QRect &rect) const;

    // Takes the panel in; true when it changed its parent or kind for that.
    bool adopt(QWidget *panel);
    // Shows a held panel; a proxy enters its scene then, sized and placed.
    void showPanel(QWidget *panel);
    // Gives the panel back (top-level, hidden) if this host holds it.
    void release(QWidget *panel);
    // A hidden panel's proxy leaves its scene at once, the panel still in
    // it; a window keeps it as a hidden child. Both until the window hides
    // or another host is chosen.
    void panelHidden(QWidget *panel);
    bool holds(const QWidget *panel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseAll();
    // A tap on a key must not take the focus from the editor's proxy.
    void holdStickyFocus(QGraphicsScene *scene);
    void restoreStickyFocus();
    // Drops the repaints posted to the widgets within `parent`.
    static void dropPostedRepaints(QObject *parent);
    static bool isWaylandClient();

    QPointer<QWidget> m_window;
    QPointer<QGraphicsView> m_view;
    QPointer<QGraphicsProxyWidget> m_proxy;
    // The scene the proxy is made for; it is in that scene only while its
    // panel shows, and the host's own outside it.
    QPointer<QGraphicsScene> m_proxyScene;
    // The scene whose focus the shown panel made sticky, and how it was before.
    QPointer<QGraphicsScene> m_stickyScene;
    QPointer<QWidget> m_panel;
    bool m_stickyFocusBefore = false;
    bool m_floating = false;
};

#endif
