/*
 * Runs a real HMI service against a Modbus TCP test server and checks when the background pre-read
 * counts as finished and which tags it fetches. Each data row writes a small project with one tag
 * on the shown page and one on a page bound to it, starts the service, then emits the window's
 * signals as a screen change would. The outcome is read back from an internal register, from
 * HMIMetaInfo and from the tag values. The cleanup takes the service and its static state down
 * before the next row.
 */
#include "FakeMainWindow.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"
#include "TagNode.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int TcpId = 1;
// Upper bound for a value to arrive from the server; the waits end as soon as it does.
constexpr int WaitMs = 8000;
// Internal register that goes from 0 to 1 once the pre-read is done.
constexpr int PreReadFinishedRegister = 9248;
constexpr int Shown = 2;
constexpr int Bound = 5;

// The ids start at 1 and follow the order of the project's tag list, because preRead() finds a
// tag's entry at id - 1.
enum TagIds { ScreenWord = 1, GuardedWord = 2 };

QJsonArray pair(const char *name, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(name), value };
}

} // namespace

// The background pre-reads, each row on a service of its own: the pre-read
// of all pages runs once per process.
class tst_PageTagsPreRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void preRead_data();
    void preRead();

private:
    int preReadRegister() const;
    int tagValue(int tagId) const { return m_service->tagValue(tagId).toInt(); }

    PanelRootDir m_root;
    ModbusTestServer m_tcp;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
    std::unique_ptr<ServiceProject> m_project;
    HMIService *m_service = nullptr;
};

int tst_PageTagsPreRead::preReadRegister() const
{
    quint16 word = 0;
    RegAddr addr;
    addr.area = 1;
    addr.address = PreReadFinishedRegister;
    addr.bit = -1;
    addr.count = 1;
    // One register is two bytes. Another count means the read failed and gives -1, which matches
    // neither of the expected states 0 and 1.
    return m_service->readInternalRegisters(addr, &word, 2) == 2 ? word : -1;
}

void tst_PageTagsPreRead::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Holding registers 20 and 21 get 201 and 501, matching the 20 and 21 in the two tags' address
    // texts.
    QVERIFY2(m_tcp.startTcp(1, { ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 20, { 201, 501 }) }),
             qPrintable(m_tcp.errorString()));
}

// Also runs after a row that failed early, so the project may still be null. The service is
// stopped before the resources it was started from are unregistered and deleted.
void tst_PageTagsPreRead::cleanup()
{
    HMIService::stop();
    HMIService::setClean();
    HMIMetaInfo::setClean();
    if (m_project)
        m_project->unregisterResources();
    m_project.reset();
    m_service = nullptr;
}

void tst_PageTagsPreRead::preRead_data()
{
    QTest::addColumn<int>("preReadType");
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<bool>("finishedAtOnce");
    // Nothing to pre-read: the first screen change reports the pre-read done.
    QTest::newRow("all pages, nothing guarded") << 1 << false << true;
    QTest::newRow("bound pages, nothing guarded") << 2 << false << true;
    // The guarded tag of a bound page is read before that page is shown.
    QTest::newRow("bound pages, guarded tag") << 2 << true << false;
    QTest::newRow("no pre-read") << 0 << true << false;
}

void tst_PageTagsPreRead::preRead()
{
    QFETCH(int, preReadType);
    QFETCH(bool, guarded);
    QFETCH(bool, finishedAtOnce);

    const QJsonArray properties{ pair("stationNum", 1), pair("IP_Address", QStringLiteral("127.0.0.1")),
                                 pair("Port", m_tcp.tcpPort()), pair("timeout", 300), pair("resendCounts", 0) };
    const QJsonArray records{ QJsonObject{ { "id", TcpId }, { "name", "TCP PLC" }, { "port", "Ethernet" },
                                           { "driver", "MODBUS TCP/IP" }, { "properties", properties } } };
    m_project.reset(new ServiceProject);
    m_project->tags = { ServiceProject::tag(ScreenWord, TagType_UInt16, TcpId, QStringLiteral("36#20#-1")),
                        ServiceProject::tag(GuardedWord, TagType_UInt16, TcpId, QStringLiteral("36#21#-1")) };
    m_project->tags[GuardedWord - 1].writeGuarded = guarded ? 1 : 0;
    QString error;
    QVERIFY2(m_project->write(QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", records } } } },
                              &error),
             qPrintable(error));
    QVERIFY(m_project->registerResources());

    HMIMetaInfo::setPreReadType(preReadType);
    QHash<int, QList<int>> screens;
    screens.insert(Shown, { ScreenWord });
    screens.insert(Bound, { GuardedWord });
    HMIService::createHMIService(false, m_project->path(), &m_window, &m_alarmManager, {}, screens);
    m_service = HMIService::getHMIService();
    QVERIFY(m_service);
    QCOMPARE(preReadRegister(), 0);

    // The binding is announced first, because the screen change is what sets off the pre-read and
    // must already know the bound page.
    emit m_window.setBindPagesOfPageId(Shown, { Bound });
    emit m_window.screenChanged(Shown, false);
    // Checked without running the event loop here, so with nothing to fetch the flag has to be set
    // while the signal is being emitted. With a guarded tag to fetch, or with type 0, it is still
    // 0 at this point.
    QCOMPARE(preReadRegister(), finishedAtOnce ? 1 : 0);
    QCOMPARE(HMIMetaInfo::preReadFinished(), finishedAtOnce);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(ScreenWord), 201, WaitMs);
    // The guarded tag sits on a page that is not shown, so only the pre-read can bring in its 501.
    // The wait for 201 above makes the negative check meaningful: the device has answered by then.
    if (guarded && preReadType == 2)
        QTRY_COMPARE_WITH_TIMEOUT(tagValue(GuardedWord), 501, WaitMs);
    else
        QVERIFY(tagValue(GuardedWord) != 501);
}

QTEST_MAIN(tst_PageTagsPreRead)
#include "tst_PageTagsPreRead.moc"
