#include "DamagedProject.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "PanelChannel.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "RuntimeSettings.h"
#include "TcpServer.h"
#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// The runtime must have decided by then: refused projects end after the
// self-closing notice, sound ones are up (the margin grows with the run's
// time scale: an instrumented build starts slower).
const int kBoundMs = DamagedProject::kNoticeMs + scaledMs(25000);
constexpr int kNodeBytes = 22;
constexpr int kAnyOutcome = -1;

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

// Offsets of the fields the table damages, read from the builder's file.
struct Layout
{
    int tree = 0;
    int payloads = 0;
    int names = 0;
    int firstChild = 0;      // file offset of the root's first child node
    int fileNode = 0;        // file offset of the first plain file node
};

Layout layoutOf(const QByteArray &bin)
{
    Layout layout;
    layout.tree = int(be32(bin, 8));
    layout.payloads = int(be32(bin, 12));
    layout.names = int(be32(bin, 16));
    layout.firstChild = layout.tree + int(be32(bin, layout.tree + 10)) * kNodeBytes;
    for (int node = layout.firstChild; node + kNodeBytes <= bin.size(); node += kNodeBytes) {
        if (!(qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bin.constData()) + node + 4) & 0x02)) {
            layout.fileNode = node;
            break;
        }
    }
    return layout;
}

} // namespace

// A builder-made runtime.bin with single bytes flipped across its header, tree,
// names and data entries, and cut at several lengths: the runtime (offscreen)
// and the supervisor's project read refuse it or run, never end by a signal,
// and are done within their bound.
class tst_DamagedProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void damagedResourceFile_data();
    void damagedResourceFile();

private:
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    QByteArray m_sound;
};

void tst_DamagedProject::initTestCase()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    const QJsonObject description{
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonArray{ "NewVersion", "1.4.0.76" },
                                                            QJsonArray{ "DeviceType", 1 },
                                                            QJsonArray{ "IsRotate", 1 } } },
                                  { "screens", QJsonArray{ 1 } } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, m_install->projectFolder(), &error), qPrintable(error));
    QFile bin(m_install->projectFolder() + QStringLiteral("/runtime.bin"));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    m_sound = bin.readAll();
    QVERIFY(m_sound.startsWith("qres"));
    QVERIFY(layoutOf(m_sound).fileNode > 0);
}

void tst_DamagedProject::cleanupTestCase()
{
    RuntimeSettings::releaseSystemSettings();
    m_install.reset();
    m_root.reset();
}

void tst_DamagedProject::damagedResourceFile_data()
{
    QTest::addColumn<int>("at");          // byte to flip; -1: none
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("length");      // bytes kept; -1: all
    QTest::addColumn<int>("exitCode");    // kAnyOutcome: refused or running

    const QByteArray &bin = m_sound;
    const Layout l = layoutOf(bin);
    const int refused = DamagedProject::kExitCode;
    const int nameOfChild = l.names + int(be32(bin, l.firstChild));
    const int dataOfFile = l.payloads + int(be32(bin, l.fileNode + 10));

    QTest::newRow("sound") << -1 << 0 << -1 << kAnyOutcome;
    QTest::newRow("magic") << 0 << 0x01 << -1 << refused;
    QTest::newRow("version") << 7 << 0x04 << -1 << refused;
    QTest::newRow("tree offset") << 8 << 0x80 << -1 << refused;
    QTest::newRow("data offset negative") << 12 << 0x80 << -1 << refused;
    QTest::newRow("name offset low byte") << 19 << 0x40 << -1 << kAnyOutcome;
    QTest::newRow("root child count") << l.tree + 6 << 0x7f << -1 << refused;
    QTest::newRow("root first child") << l.tree + 10 << 0x10 << -1 << refused;
    QTest::newRow("root no directory") << l.tree + 5 << 0x02 << -1 << refused;
    QTest::newRow("child name offset") << l.firstChild << 0x20 << -1 << refused;
    QTest::newRow("child name hash") << nameOfChild + 3 << 0xff << -1 << kAnyOutcome;
    QTest::newRow("name length") << nameOfChild << 0x7f << -1 << refused;
    QTest::newRow("file data offset") << l.fileNode + 10 << 0x40 << -1 << refused;
    QTest::newRow("file data length") << dataOfFile << 0x10 << -1 << refused;
    QTest::newRow("file flags compressed") << l.fileNode + 5 << 0x01 << -1 << kAnyOutcome;
    QTest::newRow("file payload") << dataOfFile + 5 << 0xff << -1 << kAnyOutcome;
    QTest::newRow("empty") << -1 << 0 << 0 << refused;
    QTest::newRow("inside the header") << -1 << 0 << 12 << refused;
    QTest::newRow("after the header") << -1 << 0 << 24 << refused;
    QTest::newRow("half") << -1 << 0 << bin.size() / 2 << refused;
    QTest::newRow("last byte cut") << -1 << 0 << bin.size() - 1 << refused;
}

void tst_DamagedProject::damagedResourceFile()
{
    QFETCH(int, at);
    QFETCH(int, mask);
    QFETCH(int, length);
    QFETCH(int, exitCode);
    QByteArray damaged = length < 0 ? m_sound : m_sound.left(length);
    if (at >= 0) {
        QVERIFY(at < damaged.size());
        damaged[at] = char(damaged.at(at) ^ mask);
    }
    QFile bin(m_install->projectFolder() + QStringLiteral("/runtime.bin"));
    QVERIFY(bin.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(bin.write(damaged), qint64(damaged.size()));
    bin.close();

    // The supervisor reads the rotation out of the project before each start.
    const int rotation = HMILoader::readRotation();
    QVERIFY(rotation == 0 || rotation == 1);
    if (damaged == m_sound)
        QCOMPARE(rotation, 1);
    if (exitCode == DamagedProject::kExitCode)
        QCOMPARE(rotation, 0);

    // The test is the supervisor on the channel: a runtime that comes up says so.
    TcpServer supervisor;
    QVERIFY2(supervisor.listen(PanelChannel::socketPath()), qPrintable(supervisor.errorString()));
    bool up = false;
    connect(&supervisor, &TcpServer::received, this, [&up](const QString &name, const QByteArray &) {
        up = up || name == QLatin1String("hide_dlgLoader");
    });
    QProcess runtime;
    runtime.setProcessChannelMode(QProcess::ForwardedChannels);
    runtime.start(PeerProcess::testProgram("PanelRuntime"), { "-d1", "-l2", m_install->projectFolder(), "damaged" });
    QVERIFY2(runtime.waitForStarted(), qPrintable(runtime.errorString()));
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_VERIFY_WITH_TIMEOUT(up || runtime.state() == QProcess::NotRunning, kBoundMs);
    const bool ended = runtime.state() == QProcess::NotRunning
        || runtime.waitForFinished(exitCode == kAnyOutcome ? 1000 : kBoundMs);
    if (!ended) {
        QCOMPARE(exitCode, kAnyOutcome);
        runtime.terminate();
        QVERIFY2(runtime.waitForFinished(kBoundMs), "the runtime does not end on SIGTERM");
    }
    QCOMPARE(runtime.exitStatus(), QProcess::NormalExit);
    if (exitCode != kAnyOutcome)
        QCOMPARE(runtime.exitCode(), exitCode);
    else if (ended)
        QVERIFY2(runtime.exitCode() == 0 || runtime.exitCode() == DamagedProject::kExitCode,
                 qPrintable(QString::number(runtime.exitCode())));
    QVERIFY(elapsed.elapsed() < 2 * kBoundMs);
}

QTEST_MAIN(tst_DamagedProject)
#include "tst_DamagedProject.moc"
