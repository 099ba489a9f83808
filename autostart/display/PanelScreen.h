#ifndef PANELSCREEN_H
#define PANELSCREEN_H

#include <QtCore/QProcessEnvironment>
#include <QtCore/QSize>
#include <QtWidgets/QGraphicsView>

class ClientSurfaceItem;
class PanelCompositor;
class QGraphicsProxyWidget;

// The supervisor's screen: a QGraphicsView of a scene at the logical
// (rotated) screen size, turned by the project's rotation, which also maps
// input back. Client surfaces of the compositor lie at the bottom, the
// supervisor's own windows (main widget, dialogs) above them in proxies.
// Drawing is QPainter only; each paint presents a frame to the clients.
//
// It runs on whatever Qt platform is there: full screen on a panel (linuxfb,
// eglfs), one panel-sized window on a desktop, offscreen in tests (grab()
// gives the picture).
class PanelScreen : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr qreal kSupervisorLayer = 1000;
    static constexpr int kDesktopWidth = 800;
    static constexpr int kDesktopHeight = 480;

    explicit PanelScreen(const QSize &physicalSize, QWidget *parent = nullptr);
    ~PanelScreen() override;

    // The physical size of this platform: the whole screen on a panel's
    // framebuffer, kDesktopWidth x kDesktopHeight elsewhere.
    static QSize platformScreenSize();
    // Where the display's socket lives: the board's "/tmp/qtembedded-0"
    // (mode 0700), which the temporary-file wipe leaves alone.
    static QString runtimeDirectory();
    static QString socketName();

    // Starts the compositor on this view's window (the view is shown first)
    // in runtimeDirectory().
    bool startCompositor();
    // Ends it: every client loses its display (tests).
    void stopCompositor();
    PanelCompositor *compositor() const { return m_compositor; }
    // What a client needs to show itself here.
    QProcessEnvironment clientEnvironment() const;

    // Quarter turns clockwise, 0 to 3 (1 and 3 portrait).
    void setRotation(int quarterTurns);
    int rotation() const { return m_rotation; }
    QSize physicalSize() const { return m_physical; }
    QSize logicalSize() const;

    // Makes the display's runtime folder (mode 0700) and points
    // XDG_RUNTIME_DIR of this process at it; before the application exists.
    // Only a real folder owned by this user is used: a link, a file or a
    // folder of another user there is moved aside (a folder) or removed and
    // the folder made anew. False when no such folder could be had: the
    // display must not start then.
    static bool prepareRuntimeDirectory();

    // Puts a supervisor window into the scene above the clients, in a proxy
    // of its own. A dialog is made with Qt::BypassGraphicsProxyWidget: Qt
    // would otherwise put it into its parent's proxy, hidden with the parent.
    QGraphicsProxyWidget *embed(QWidget *window);
    QList<ClientSurfaceItem *> clientItems() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTransform();

    QGraphicsScene *m_scene;
    PanelCompositor *m_compositor = nullptr;
    QSize m_physical;
    int m_rotation = 0;
};

#endif
