#include "BoundChildProcess.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "PacketCapture.h"
#include "PanelRootDir.h"
#include "RuntimeProject.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = scaledMs(10000);

// The stand-in capture tool: notes its arguments and its own and its
// child's process ids beside itself, then waits for the child (a capture
// that runs until it is ended).
const QByteArray HoldingTool = "#!/bin/sh\n"
                               "sleep 600 &\n"
                               "echo \"$*\" > \"$0.args\"\n"
                               "echo \"$$ $!\" > \"$0.pids\"\n"
                               "wait\n";

QJsonObject statusTag(int id)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("S%1").arg(id) }, { "type", "int16" },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(100 + id) },
                        { "initial", "0" } };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process that runs (a zombie waiting for its parent counts as ended).
bool running(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

} // namespace

// The traffic capture of JS_GetTCPData: the board's tool by argument vector
// for the capture's time, the status tag (2, then 4, or 12), one capture at
// a time, the arguments it refuses, the file held to its bound, and a tool
// (and what it started) that never outlives the window.
class tst_PacketCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void capturesOnePortAtATime();
    void endsWithTheWindow();
    void fileHeldToItsBound();
    void refused_data();
    void refused();

private:
    int tagInt(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }
    bool installTool(const QByteArray &script);
    // The tool's process and its child, once it noted them.
    QList<qint64> toolProcesses() const;

    PanelRootDir m_root;
    RuntimeProject m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_PacketCapture::initTestCase()
{
    QVERIFY(m_root.isValid());
    QJsonObject description = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    description.insert("tags", QJsonObject{ { "records", QJsonArray{ statusTag(9), statusTag(10) } } });
    QVERIFY(m_project.write(description));
}

bool tst_PacketCapture::installTool(const QByteArray &script)
{
    const QString tool = PacketCapture::toolPath();
    QDir().mkpath(QFileInfo(tool).path());
    for (const char *note : { ".args", ".pids" })
        QFile::remove(tool + QLatin1String(note));
    QFile file(tool);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QList<qint64> tst_PacketCapture::toolProcesses() const
{
    QList<qint64> pids;
    for (const QByteArray &pid : readFile(PacketCapture::toolPath() + QStringLiteral(".pids")).trimmed().split(' ')) {
        if (pid.toLongLong() > 0)
            pids << pid.toLongLong();
    }
    return pids;
}

void tst_PacketCapture::init()
{
    QVERIFY(installTool(HoldingTool));
    HMIMetaInfo::setProjectPath(m_project.path());
    m_window = std::make_unique<MainWindow>(m_project.path(), "test", -1, false, true);
}

void tst_PacketCapture::cleanup()
{
    m_window.reset();
}

// JS_GetTCPData(502, 2, 9): 2 at once, the tool for two minutes, a second
// capture refused meanwhile (12), 4 at its end (what its time limit does),
// with the tool and its child gone, then allowed again.
void tst_PacketCapture::capturesOnePortAtATime()
{
    m_window->JS_GetTCPData(502, 2, 9);
    QCOMPARE(tagInt(9), 2);
    QTRY_COMPARE_WITH_TIMEOUT(toolProcesses().size(), 2, WaitMs);
    const QList<qint64> first = toolProcesses();
    QCOMPARE(readFile(PacketCapture::toolPath() + QStringLiteral(".args")).trimmed(),
             ("-U port 502 -w " + m_project.path() + "/tcpData.cap").toLocal8Bit());
    QCOMPARE(m_window->packetCapture()->timeLimitMs(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(BoundChildProcess::noteFolder() + QStringLiteral("/packet-capture.note")),
                             WaitMs);
    m_window->JS_GetTCPData(80, 1, 10);
    QCOMPARE(tagInt(10), 12);
    m_window->slot_setGetTcpDataFlag();   // the flag comes back only at the end
    m_window->JS_GetTCPData(80, 1, 10);
    QCOMPARE(tagInt(10), 12);
    QVERIFY(m_window->packetCapture()->isRunning());
    m_window->packetCapture()->stop();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(9), 4, WaitMs);
    for (qint64 pid : first)
        QTRY_VERIFY_WITH_TIMEOUT(!running(pid), WaitMs);
    QVERIFY(!QFile::exists(BoundChildProcess::noteFolder() + QStringLiteral("/packet-capture.note")));
    QVERIFY(m_window->packetCapture()->isAllowed());
    QVERIFY(QFile::remove(PacketCapture::toolPath() + QStringLiteral(".pids")));
    m_window->JS_GetTCPData(80, 1440, 10);
    QCOMPARE(tagInt(10), 2);
    QCOMPARE(m_window->packetCapture()->timeLimitMs(), 1440 * 60000);
    QTRY_COMPARE_WITH_TIMEOUT(toolProcesses().size(), 2, WaitMs);
    QVERIFY(toolProcesses() != first);
}

// Quitting, restarting, Reboot and Shutdown all tear the window down: the
// tool and what it started end with it.
void tst_PacketCapture::endsWithTheWindow()
{
    m_window->JS_GetTCPData(502, 60, 9);
    QTRY_COMPARE_WITH_TIMEOUT(toolProcesses().size(), 2, WaitMs);
    const QList<qint64> pids = toolProcesses();
    m_window.reset();
    for (qint64 pid : pids)
        QTRY_VERIFY2_WITH_TIMEOUT(!running(pid), qPrintable(QString::number(pid)), WaitMs);
    QVERIFY(!QFile::exists(BoundChildProcess::noteFolder() + QStringLiteral("/packet-capture.note")));
}

// A tool that would write more than the bound is ended there by the kernel;
// the capture still counts as run.
void tst_PacketCapture::fileHeldToItsBound()
{
    QVERIFY(installTool("#!/bin/sh\nexec head -c " + QByteArray::number(PacketCapture::kMaxFileBytes + 4096)
                        + " /dev/zero > \"$5\"\n"));
    m_window->JS_GetTCPData(502, 60, 9);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(9), 4, WaitMs);
    QCOMPARE(QFileInfo(PacketCapture::captureFile()).size(), PacketCapture::kMaxFileBytes);
    QVERIFY(m_window->packetCapture()->isAllowed());
    QVERIFY(QFile::remove(PacketCapture::captureFile()));
}

void tst_PacketCapture::refused_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("tool");
    QTest::newRow("port 0") << 0 << 2 << true;
    QTest::newRow("port 70000") << 70000 << 2 << true;
    QTest::newRow("0 minutes") << 502 << 0 << true;
    QTest::newRow("100000 minutes") << 502 << 100000 << true;
    QTest::newRow("no tool") << 502 << 2 << false;
}

void tst_PacketCapture::refused()
{
    QFETCH(int, port);
    QFETCH(int, minutes);
    QFETCH(bool, tool);
    if (!tool)
        QVERIFY(QFile::remove(PacketCapture::toolPath()));
    m_window->JS_GetTCPData(port, minutes, 9);
    QCOMPARE(tagInt(9), 12);
    QTest::qWait(200);
    QVERIFY(toolProcesses().isEmpty());
    QVERIFY(m_window->packetCapture()->isAllowed());
}

QTEST_MAIN(tst_PacketCapture)
#include "tst_PacketCapture.moc"
