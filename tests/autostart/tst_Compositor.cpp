#include "ClientSurfaceItem.h"
#include "HMILoader.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "PanelCompositor.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PanelScreen.h"
#include "ProjectBuilder.h"
#include "RuntimeRestart.h"
#include "RuntimeSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// An upper limit only: the polling macros return as soon as their condition holds, so the long
// time is spent only when a client does not come up.
constexpr int ClientWaitMs = 30000;
// A pixel still in this colour counts as not covered by a client in runtimeOnDemoProject().
const QColor Background(19, 20, 24);
// The physical size. Grabs keep it in either rotation, while the logical size becomes 480x800
// after a quarter turn.
const QSize Panel(800, 480);

// A file that cannot be opened gives an empty list, so a test can start polling before the client
// has created its log.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The supervisor's display, offscreen: clients started by the loader show
// in the grabbed view, placed, rotated and reached by taps as on a panel.
class tst_Compositor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void standInFillsThePanel();
    void runtimeOnDemoProject();
    void rotatedRuntimeLaysOutPortrait();
    void rotatedTapReachesMappedPoint();
    void dialogCentredAtNaturalSize();
    void fullScreenChildCoversThePanel();
    void secondParentlessWindowKeepsItsSize();
    void runtimeComesBackWithTheDisplay();

private:
    void installStandIn();
    void installRuntime(const QString &projectFolder);
    void startScreen(int rotation);
    bool startLoader(const QProcessEnvironment &extra = QProcessEnvironment());
    ClientSurfaceItem *item(ClientSurfaceItem::Role role, const QSize &size = QSize()) const;
    // Pixels are in physical panel coordinates, also when the scene is rotated.
    QImage grab() { return m_screen->grab().toImage(); }

    // Declared in order of dependence: members are destroyed in reverse, so the loader goes before
    // the screen and the install before the root, as in cleanup().
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<PanelScreen> m_screen;
    std::unique_ptr<HMILoader> m_loader;
    // Handed to the client as STANDIN_LOG. The tests look there for lines such as "size 800x480"
    // or "press 100 100".
    QString m_standInLog;
};

// QtTest calls this before every test function. The log lies in the new root, so lines from an
// earlier test cannot satisfy a later one.
void tst_Compositor::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    m_standInLog = m_root->filePath(QStringLiteral("/standin.log"));
    cancelRuntimeRestart();
}

// The test object outlives the single tests, so the members are reset by hand. The loader goes
// while the screen its clients draw on still exists, and the install before the root it was built
// on.
void tst_Compositor::cleanup()
{
    m_loader.reset();
    m_screen.reset();
    PanelAutostartMetaDate::release();
    cancelRuntimeRestart();
    m_install.reset();
    m_root.reset();
}

void tst_Compositor::installStandIn()
{
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
    // Opening for writing is enough to create the file; it stays empty.
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
}

void tst_Compositor::installRuntime(const QString &projectFolder)
{
    QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntime")));
    QVERIFY(m_install->linkPlugin(QStringLiteral("libVelantraUDRuntime.so")));
    QVERIFY(m_install->installProject(projectFolder));
}

// The rotation is set before the compositor starts, so no client can connect while the screen
// still has its unturned size.
void tst_Compositor::startScreen(int rotation)
{
    PanelScreen::prepareRuntimeDirectory();
    m_screen = std::make_unique<PanelScreen>(Panel);
    PanelAutostartMetaDate::setPanelScreen(m_screen.get());
    m_screen->setRotation(rotation);
    QVERIFY(m_screen->startCompositor());
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
}

// Needs startScreen() first, as the client environment comes from m_screen.
bool tst_Compositor::startLoader(const QProcessEnvironment &extra)
{
    m_loader = std::make_unique<HMILoader>();
    PanelAutostartMetaDate::setHmiLoader(m_loader.get());
    m_loader->setProgramFolder(m_install->programFolder());
    QProcessEnvironment env = m_screen->clientEnvironment();
    env.insert(QStringLiteral("STANDIN_LOG"), m_standInLog);
    env.insert(QStringLiteral("STANDIN_COLOR"), QStringLiteral("#00ff00"));
    // Inserted last, so a test's own value replaces a default of the same name, for instance
    // STANDIN_COLOR.
    env.insert(extra);
    m_loader->setEnvironment(env);
    return m_loader->start(false, false);
}

// Gives the first visible item of the role, or null, which lets callers poll it. The default
// QSize() is empty and so matches any size.
ClientSurfaceItem *tst_Compositor::item(ClientSurfaceItem::Role role, const QSize &size) const
{
    for (ClientSurfaceItem *candidate : m_screen->clientItems()) {
        if (candidate->role() == role && candidate->isVisible() && (size.isEmpty() || candidate->surfaceSize() == size))
            return candidate;
    }
    return nullptr;
}

void tst_Compositor::standInFillsThePanel()
{
    installStandIn();
    startScreen(0);
    QVERIFY(startLoader());
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, Panel), ClientWaitMs);
    QCOMPARE(item(ClientSurfaceItem::MainWindow)->pos(), QPointF(0, 0));
    // The last frame may still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(QColor(grab().pixel(799, 479)), QColor(0, 255, 0), 5000);
    // One grab serves all the checks below, so they look at the same frame.
    const QImage picture = grab();
    QCOMPARE(picture.size(), Panel);
    QCOMPARE(QColor(picture.pixel(400, 240)), QColor(0, 255, 0));
    QCOMPARE(QColor(picture.pixel(50, 50)), QColor(0, 0, 255));
    QCOMPARE(QColor(picture.pixel(0, 479)), QColor(0, 255, 0));
    QVERIFY(readLines(m_standInLog).contains(QStringLiteral("size 800x480")));
}

void tst_Compositor::runtimeOnDemoProject()
{
    installRuntime(PanelInstall::demoProject());
    startScreen(0);
    QVERIFY(startLoader());
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, Panel), ClientWaitMs);
    // The item can have its full size before the runtime's picture is drawn, so the middle pixel
    // is polled too.
    QTRY_VERIFY_WITH_TIMEOUT(QColor(grab().pixel(400, 240)) != Background, 10000);
    const QImage picture = grab();
    for (const QPoint &at : { QPoint(2, 2), QPoint(797, 2), QPoint(2, 477), QPoint(797, 477) })
        QVERIFY2(QColor(picture.pixel(at)) != Background, qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    QVERIFY(m_loader->isRunning());
}

void tst_Compositor::rotatedRuntimeLaysOutPortrait()
{
    QTemporaryDir project;
    const QJsonObject description{
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonArray{ "NewVersion", "1.4.0.76" },
                                                            QJsonArray{ "DeviceType", 1 },
                                                            QJsonArray{ "IsRotate", 1 } } },
                                  { "screens", QJsonArray{ 1 } } } } };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, project.path(), &error), qPrintable(error));
    installRuntime(project.path());
    // The rotation is read back through the loader, not passed as a constant, so the project with
    // IsRotate 1 has to be installed before this.
    startScreen(HMILoader::readRotation());
    QCOMPARE(m_screen->rotation(), 1);
    QCOMPARE(m_screen->logicalSize(), QSize(480, 800));
    QVERIFY(startLoader());
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, QSize(480, 800)), ClientWaitMs);
    QCOMPARE(grab().size(), Panel);
}

void tst_Compositor::rotatedTapReachesMappedPoint()
{
    installStandIn();
    startScreen(1);
    QVERIFY(startLoader());
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, QSize(480, 800)), ClientWaitMs);
    QTRY_VERIFY(readLines(m_standInLog).contains(QStringLiteral("size 480x800")));
    // A quarter turn clockwise: the physical point (700, 100) is the logical (100, 100).
    QCOMPARE(m_screen->mapToScene(QPoint(700, 100)), QPointF(100, 100));
    // The view takes mouse input on its viewport, in physical pixels. The client must log the
    // point in its own turned coordinates.
    QTest::mouseClick(m_screen->viewport(), Qt::LeftButton, {}, QPoint(700, 100));
    QTRY_VERIFY_WITH_TIMEOUT(readLines(m_standInLog).contains(QStringLiteral("press 100 100")), 5000);
    // The client's blue corner is the logical top left: physically top right.
    QTRY_COMPARE_WITH_TIMEOUT(QColor(grab().pixel(750, 50)), QColor(0, 0, 255), 5000);
    // Logical (x, y) lies at physical (800 - y, x): logical (50, 50) is at (750, 50), while
    // physical (50, 50) is logical (50, 750), outside the blue corner.
    QCOMPARE(QColor(grab().pixel(50, 50)), QColor(0, 255, 0));
}

void tst_Compositor::dialogCentredAtNaturalSize()
{
    installStandIn();
    startScreen(0);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("STANDIN_MESSAGEBOX"), QStringLiteral("1"));
    QVERIFY(startLoader(extra));
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::Dialog), ClientWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!readLines(m_standInLog).filter(QStringLiteral("box ")).isEmpty(), 10000);
    // mid(4) drops "box ": a line "box 300x120" leaves "300x120", which the split at "x" turns
    // into 300 and 120.
    const QString box = readLines(m_standInLog).filter(QStringLiteral("box ")).first().mid(4);
    const QSize natural(box.section(QLatin1Char('x'), 0, 0).toInt(), box.section(QLatin1Char('x'), 1, 1).toInt());
    QVERIFY(natural.width() < Panel.width() && natural.height() < Panel.height());
    ClientSurfaceItem *dialog = nullptr;
    // The assignment is meant: each polling round looks the item up again until its surface has
    // the logged size.
    QTRY_VERIFY((dialog = item(ClientSurfaceItem::Dialog, natural)));
    // Integer division drops a half pixel: a 300x121 box is expected at (250, 179).
    QCOMPARE(dialog->pos(), QPointF((Panel.width() - natural.width()) / 2, (Panel.height() - natural.height()) / 2));
    QVERIFY(dialog->zValue() > item(ClientSurfaceItem::MainWindow)->zValue());
}

void tst_Compositor::fullScreenChildCoversThePanel()
{
    installStandIn();
    startScreen(0);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("STANDIN_SAVER"), QStringLiteral("1"));
    QVERIFY(startLoader(extra));
    const QColor magenta(255, 0, 255);
    // The window may show before it grew to the full screen: wait for the far
    // corner as well as the middle.
    auto covered = [this, &magenta] {
        const QImage picture = grab();
        return QColor(picture.pixel(400, 240)) == magenta && QColor(picture.pixel(799, 479)) == magenta;
    };
    QTRY_VERIFY_WITH_TIMEOUT(covered(), ClientWaitMs);
    ClientSurfaceItem *top = nullptr;
    // Looks for the topmost item whatever its role; at equal z values the first one stays.
    for (ClientSurfaceItem *candidate : m_screen->clientItems()) {
        if (!top || candidate->zValue() > top->zValue())
            top = candidate;
    }
    QVERIFY(top);
    QCOMPARE(top->pos(), QPointF(0, 0));
    QCOMPARE(top->surfaceSize(), Panel);
}

void tst_Compositor::secondParentlessWindowKeepsItsSize()
{
    // A tip shown while the client had no focused window comes without a
    // parent: it must not be laid over the whole screen as a main window.
    installStandIn();
    startScreen(0);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("STANDIN_TIP"), QStringLiteral("1"));
    QVERIFY(startLoader(extra));
    QTRY_VERIFY_WITH_TIMEOUT(!readLines(m_standInLog).filter(QStringLiteral("tip ")).isEmpty(), ClientWaitMs);
    const QSize tipSize(200, 60);
    ClientSurfaceItem *tip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tip = item(ClientSurfaceItem::Dialog, tipSize)), ClientWaitMs);
    // For the 200x60 tip on the 800x480 panel this is (300, 210).
    QCOMPARE(tip->pos(), QPointF((Panel.width() - tipSize.width()) / 2, (Panel.height() - tipSize.height()) / 2));
    ClientSurfaceItem *main = item(ClientSurfaceItem::MainWindow, Panel);
    QVERIFY(main);
    QCOMPARE(main->pos(), QPointF(0, 0));
    // The main window's far corner is still its own green, not the tip's yellow.
    QTRY_COMPARE(QColor(grab().pixel(799, 479)), QColor(0, 255, 0));
}

void tst_Compositor::runtimeComesBackWithTheDisplay()
{
    installStandIn();
    startScreen(0);
    QVERIFY(startLoader());
    PRO_HMIServer server(nullptr);
    PanelAutostartMetaDate::setProHmiServer(&server);
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, Panel), ClientWaitMs);
    // Kept to tell a restarted runtime from one that merely went on running.
    const qint64 firstPid = m_loader->processId();

    // Without its display the runtime ends (it cannot reconnect) ...
    int finished = 0;
    QObject watch;   // the counter's connection ends with this test
    connect(m_loader.get(), &HMILoader::runtimeFinished, &watch, [&finished] { ++finished; });
    m_screen->stopCompositor();
    // At least one end is asked for, not exactly one, so further ends while the display is away do
    // no harm to the check.
    QTRY_VERIFY_WITH_TIMEOUT(finished >= 1, 10000);
    QVERIFY(m_screen->clientItems().isEmpty());
    // ... and once the display is back, the pull thread's restart brings it back.
    QVERIFY(m_screen->startCompositor());
    QTRY_VERIFY_WITH_TIMEOUT(item(ClientSurfaceItem::MainWindow, Panel), ClientWaitMs);
    QVERIFY(m_loader->isRunning());
    QVERIFY(m_loader->processId() != firstPid);
    // The server is a local object, so its registered pointer is withdrawn before it goes out of
    // scope.
    PanelAutostartMetaDate::setProHmiServer(nullptr);
}

QTEST_MAIN(tst_Compositor)
#include "tst_Compositor.moc"
