/*
 * Shows one graphics scene on the device, turned in quarter steps, and runs the Wayland compositor
 * that puts client windows into it. startCompositor() prepares the socket folder, shows the view
 * and only then starts the compositor, which needs the view's native window; clientEnvironment()
 * hands clients the same folder and socket name. A rotation passes the new logical size to the
 * scene, the embedded windows and the compositor. While a compositor output exists, painting is
 * bracketed by its frame calls.
 */
#include "PanelScreen.h"

#include "ClientSurfaceItem.h"
#include "PanelCompositor.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWaylandCompositor/QWaylandOutput>
#include <QtWidgets/QGraphicsProxyWidget>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QColor kBackground(19, 20, 24);

bool isPanelPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("linuxfb") || platform == QLatin1String("eglfs");
}

} // namespace

PanelScreen::PanelScreen(const QSize &physicalSize, QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_physical(physicalSize)
{
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(kBackground);
    setWindowTitle(QStringLiteral("PanelAutoStart"));
    setFixedSize(m_physical);
    // Needed even at rotation 0: setRotation(0) returns early on a fresh view, so the scene
    // rectangle would stay unset without this call.
    applyTransform();
}

PanelScreen::~PanelScreen()
{
    // The compositor holds a pointer to the scene, a child of this view, so it goes first, while
    // the scene still exists.
    stopCompositor();
}

QSize PanelScreen::platformScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (isPanelPlatform() && screen)
        return screen->size();
    return QSize(kDesktopWidth, kDesktopHeight);
}

QString PanelScreen::runtimeDirectory()
{
    return UtilsHelper::boardPath(QStringLiteral("/tmp/qtembedded-0"));
}

namespace {

bool isOurDirectory(const QByteArray &path, struct stat *info)
{
    // lstat() does not follow a link, so a link to a folder of ours fails S_ISDIR and is refused.
    // On success `info` also carries the mode that the caller checks next.
    return ::lstat(path.constData(), info) == 0 && S_ISDIR(info->st_mode) && info->st_uid == ::geteuid();
}

// Whatever else sits at the folder's place (a link, a file, a folder of another
// user) could hand our display socket to someone else: moved aside, or
// removed when it is no folder.
bool clearPlace(const QByteArray &path)
{
    struct stat info {};
    // A missing entry counts as success, because the place is already free; any other lstat()
    // error stops the caller.
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    // unlink() on a link removes the link itself and leaves its target alone.
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0;
    // Renaming works whatever the folder holds, where a plain removal needs it empty. With process
    // id 1234 the name gains ".foreign-1234".
    const QByteArray aside = path + ".foreign-" + QByteArray::number(qint64(::getpid()));
    return ::rename(path.constData(), aside.constData()) == 0;
}

} // namespace

bool PanelScreen::prepareRuntimeDirectory()
{
    const QString folder = runtimeDirectory();
    const QByteArray path = QFile::encodeName(folder);
    // mkdir() below makes one level only, so the parents have to exist first.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    struct stat info {};
    if (!isOurDirectory(path, &info)) {
        if (::lstat(path.constData(), &info) == 0)
            PANEL_WARNING << "display folder" << folder << "is not a folder of ours: replaced";
        // The steps run in this order and stop at the first failure. The ownership test is
        // repeated after mkdir() to look at what really stands there now, and it refills `info`
        // for the mode test below.
        if (!clearPlace(path) || ::mkdir(path.constData(), 0700) != 0 || !isOurDirectory(path, &info)) {
            PANEL_WARNING << "display folder" << folder << "cannot be made safely:" << ::strerror(errno);
            return false;
        }
    }
    // A folder of ours that was already there may have a wider mode, for example 0755, and is
    // narrowed to 0700 before it is used.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    qputenv("XDG_RUNTIME_DIR", path);
    return true;
}

QString PanelScreen::socketName()
{
    return QStringLiteral("wayland-panel");
}

bool PanelScreen::startCompositor()
{
    if (m_compositor)
        return true;
    // No GPU path: Qt's hardware-integration probe has nothing to say here.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.waylandcompositor.hardwareintegration.warning=false"));
    const QString folder = runtimeDirectory();
    if (!prepareRuntimeDirectory()) {
        PANEL_WARNING << "display server not started: no safe folder" << folder;
        return false;
    }
    if (isPanelPlatform())
        showFullScreen();
    else
        show();
    // windowHandle() is null until the view has a native window, which is why the view is shown
    // above before the compositor starts.
    m_compositor = new PanelCompositor(m_scene, this);
    if (!m_compositor->start(windowHandle(), logicalSize(), socketName())) {
        PANEL_WARNING << "display server not started in" << folder;
        delete m_compositor;
        // Reset so that a later call tries again; a pointer left set would make the check at the
        // top report success.
        m_compositor = nullptr;
        return false;
    }
    return true;
}

void PanelScreen::stopCompositor()
{
    delete m_compositor;
    m_compositor = nullptr;
}

QProcessEnvironment PanelScreen::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory());
    // Widgets draw in software: no GPU client buffers (tens of MB saved).
    env.insert(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), QStringLiteral("none"));
    // The panel draws no title bars: dialogs are placed by the compositor.
    env.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    return env;
}

QSize PanelScreen::logicalSize() const
{
    // Odd quarter turns swap the sides: 800 x 480 becomes 480 x 800 at rotation 1 or 3.
    return (m_rotation % 2) ? m_physical.transposed() : m_physical;
}

void PanelScreen::setRotation(int quarterTurns)
{
    // The % operator keeps the sign of a negative value, hence the added 4: -1 gives 3, and 5
    // gives 1.
    const int rotation = ((quarterTurns % 4) + 4) % 4;
    if (rotation == m_rotation)
        return;
    m_rotation = rotation;
    applyTransform();
    if (m_compositor)
        m_compositor->setLogicalSize(logicalSize());
}

void PanelScreen::applyTransform()
{
    m_scene->setSceneRect(QRectF(QPointF(0, 0), logicalSize()));
    setTransform(QTransform().rotate(90.0 * m_rotation));
    for (QGraphicsItem *item : m_scene->items()) {
        auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item);
        // Only windows without a parent fill the screen; an embedded dialog still has its parent
        // widget and keeps its size.
        if (proxy && proxy->widget() && !proxy->widget()->parentWidget())
            proxy->widget()->resize(logicalSize());
    }
}

QGraphicsProxyWidget *PanelScreen::embed(QWidget *window)
{
    if (!window)
        return nullptr;
    // A proxy shows a widget that was never explicitly hidden.
    if (window->isHidden())
        window->hide();
    QGraphicsProxyWidget *proxy = m_scene->addWidget(window);
    if (proxy)
        proxy->setZValue(kSupervisorLayer);
    return proxy;
}

QList<ClientSurfaceItem *> PanelScreen::clientItems() const
{
    return m_compositor ? m_compositor->items() : QList<ClientSurfaceItem *>();
}

void PanelScreen::paintEvent(QPaintEvent *event)
{
    // Without a compositor this is a plain repaint. The callbacks go out after the drawing, so
    // clients are told to prepare their next frame once this one has been painted.
    QWaylandOutput *output = m_compositor ? m_compositor->output() : nullptr;
    if (output)
        output->frameStarted();
    QGraphicsView::paintEvent(event);
    if (output)
        output->sendFrameCallbacks();
}
