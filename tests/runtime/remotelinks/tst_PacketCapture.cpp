#include "CommandRunner.h"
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
#include <QSemaphore>
#include <QtTest>

#include <memory>

namespace {

const int WaitMs = scaledMs(10000);

// Records each command with its time limit and holds it until released:
// a capture that runs until the test ends it.
class HoldingRunner : public CommandRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        int timeoutMs = 0;
    };

    CommandResult run(const QString &program, const QStringList &arguments, int timeoutMs) override
    {
        {
            const QMutexLocker lock(&m_lock);
            m_calls.append({ program, arguments, timeoutMs });
        }
        m_release.acquire();
        CommandResult result;
        result.started = true;
        result.recorded = true;
        return result;
    }
    CommandResult runToFile(const QString &program, const QStringList &arguments, const QString &,
                            int timeoutMs) override
    {
        return run(program, arguments, timeoutMs);
    }
    void release() { m_release.release(); }
    QList<Call> calls() const
    {
        const QMutexLocker lock(&m_lock);
        return m_calls;
    }

private:
    mutable QMutex m_lock;
    QList<Call> m_calls;
    QSemaphore m_release;
};

QJsonObject statusTag(int id)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("S%1").arg(id) }, { "type", "int16" },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(100 + id) },
                        { "initial", "0" } };
}

} // namespace

// The traffic capture of JS_GetTCPData: the board's tool by argument vector
// for the capture's time, the status tag (2, then 4, or 12), one capture at
// a time, and the arguments it refuses.
class tst_PacketCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void capturesOnePortAtATime();
    void refused_data();
    void refused();

private:
    int tagInt(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }

    PanelRootDir m_root;
    RuntimeProject m_project;
    std::unique_ptr<MainWindow> m_window;
    HoldingRunner m_runner;
};

void tst_PacketCapture::initTestCase()
{
    QVERIFY(m_root.isValid());
    QJsonObject description = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    description.insert("tags", QJsonObject{ { "records", QJsonArray{ statusTag(9), statusTag(10) } } });
    QVERIFY(m_project.write(description));
    CommandRunner::setInstance(&m_runner);
}

void tst_PacketCapture::init()
{
    const QString tool = PacketCapture::toolPath();
    QDir().mkpath(QFileInfo(tool).path());
    QFile file(tool);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    HMIMetaInfo::setProjectPath(m_project.path());
    m_window = std::make_unique<MainWindow>(m_project.path(), "test", -1, false, true);
}

void tst_PacketCapture::cleanup()
{
    m_window.reset();
}

// JS_GetTCPData(502, 2, 9): 2 at once, the tool for two minutes, a second
// capture refused meanwhile (12), 4 at its end, then allowed again.
void tst_PacketCapture::capturesOnePortAtATime()
{
    m_window->JS_GetTCPData(502, 2, 9);
    QCOMPARE(tagInt(9), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_runner.calls().size(), 1, WaitMs);
    const HoldingRunner::Call call = m_runner.calls().first();
    QCOMPARE(call.program, UtilsHelper::boardPath(QStringLiteral("/home/velantra/tcpdump")));
    QCOMPARE(call.arguments, (QStringList{ "-U", "port", "502", "-w", m_project.path() + "/tcpData.cap" }));
    QCOMPARE(call.timeoutMs, 120000);
    m_window->JS_GetTCPData(80, 1, 10);
    QCOMPARE(tagInt(10), 12);
    m_window->slot_setGetTcpDataFlag();   // the flag comes back only at the end
    m_window->JS_GetTCPData(80, 1, 10);
    QCOMPARE(tagInt(10), 12);
    QCOMPARE(m_runner.calls().size(), 1);
    m_runner.release();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(9), 4, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->packetCapture()->isAllowed(), WaitMs);
    m_window->JS_GetTCPData(80, 1440, 10);
    QCOMPARE(tagInt(10), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_runner.calls().size(), 2, WaitMs);
    QCOMPARE(m_runner.calls().at(1).timeoutMs, 1440 * 60000);
    m_runner.release();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(10), 4, WaitMs);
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
    const int calls = m_runner.calls().size();
    m_window->JS_GetTCPData(port, minutes, 9);
    QCOMPARE(tagInt(9), 12);
    QTest::qWait(200);
    QCOMPARE(m_runner.calls().size(), calls);
    QVERIFY(m_window->packetCapture()->isAllowed());
}

QTEST_MAIN(tst_PacketCapture)
#include "tst_PacketCapture.moc"
