#include "ClientRemoteCall.h"
#include "RemoteCallRecords.h"
#include "RuntimeServer.h"
#include "UtilsHelper.h"

#include <QtTest>

// The runtime server's calls on their own: the alarms of a mount record, the
// answers to pass-through requests, and the server on loopback without a
// service (it still answers and keeps the mount flags).
class tst_RuntimeServer : public QObject
{
    Q_OBJECT

private slots:
    void mountAlarms_data();
    void mountAlarms();
    void passthroughAnswers_data();
    void passthroughAnswers();
    void servesWithoutService();
    void callsWithoutAnswerAreServed();
};

void tst_RuntimeServer::mountAlarms_data()
{
    QTest::addColumn<QVector<int>>("words");
    QTest::addColumn<QVector<int>>("alarms");
    QTest::newRow("USB disk in") << QVector<int>{ 1, 0, 0 } << QVector<int>{ 100020 };
    QTest::newRow("SD card out") << QVector<int>{ 0, 2, 0 } << QVector<int>{ 100018 };
    QTest::newRow("SD in, USB out") << QVector<int>{ 2, 1, 0 } << QVector<int>{ 100017, 100021 };
    QTest::newRow("no change") << QVector<int>{ 0, 3, 7 } << QVector<int>{};
    // Word 2 is the input devices: a code reader is no disk.
    QTest::newRow("reader in") << QVector<int>{ 0, 0, 1 } << QVector<int>{};
    QTest::newRow("reader out") << QVector<int>{ 0, 0, 2 } << QVector<int>{};
}

void tst_RuntimeServer::mountAlarms()
{
    QFETCH(QVector<int>, words);
    QFETCH(QVector<int>, alarms);
    tagMountStatus status;
    for (int i = 0; i < words.size(); ++i)
        status.w[i] = quint16(words.at(i));
    QCOMPARE(RuntimeServer::mountAlarms(status), alarms);
}

void tst_RuntimeServer::passthroughAnswers_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("slaveRunning");
    QTest::addColumn<int>("switchResult");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("switched");
    QTest::newRow("lend COM2, no slave") << 0x0102 << false << 1 << 0 << true;
    QTest::newRow("lend COM2, switch fails") << 0x0102 << false << 0 << 4 << true;
    QTest::newRow("lend COM2, slave runs") << 0x0102 << true << 1 << 4 << false;
    QTest::newRow("take COM2 back, slave runs") << 0x0002 << true << 1 << 0 << false;
    QTest::newRow("Ethernet") << 0x0104 << false << 1 << 4 << false;
    QTest::newRow("port 0") << 0x0100 << false << 1 << 4 << false;
}

void tst_RuntimeServer::passthroughAnswers()
{
    QFETCH(int, word);
    QFETCH(bool, slaveRunning);
    QFETCH(int, switchResult);
    QFETCH(int, answer);
    QFETCH(bool, switched);
    PassthroughRequest request;
    request.word = quint16(word);
    bool called = false;
    QCOMPARE(RuntimeServer::passthroughAnswer(request, slaveRunning,
                                              [&] { called = true; return switchResult; }),
             answer);
    QCOMPARE(called, switched);
}

void tst_RuntimeServer::servesWithoutService()
{
    qputenv("PANEL_RUNTIME_SERVER_PORT", "0");
    RuntimeServer server(nullptr);
    QVERIFY(server.start());
    const ClientRemoteCall client(server.serverPort());
    QVERIFY(client.checkRuntimeStatus());
    QCOMPARE(client.passthroughRequest(4, true), 4);

    UtilsHelper::setMountedUdiskStatus(false);
    tagMountStatus status;
    status.w[0] = 1;
    const QByteArray bytes = status.toBytes();
    QCOMPARE(client.remoteCall("mountStatus", bytes.constData(), bytes.size(), false, nullptr, 0), 0);
    QTRY_COMPARE(UtilsHelper::mountedUdiskStatus(), 1);
    // An unknown call is ignored and answered with nothing.
    char reply[2];
    QCOMPARE(ClientRemoteCall(server.serverPort(), 300).remoteCall("noSuchCall", "ab", 2, true, reply, 2), -1);
    QVERIFY(client.checkRuntimeStatus());
    UtilsHelper::setMountedUdiskStatus(false);
}

// A call that wants no answer is served although its caller is gone at once:
// the server serves only a peer it finds held by the panel's user.
void tst_RuntimeServer::callsWithoutAnswerAreServed()
{
    qputenv("PANEL_RUNTIME_SERVER_PORT", "0");
    RuntimeServer server(nullptr);
    QVERIFY(server.start());
    const ClientRemoteCall client(server.serverPort());
    for (int i = 0; i < 30; ++i) {
        const bool in = i % 2 == 0;
        tagMountStatus status;
        status.w[0] = in ? 1 : 2;   // mounted, removed
        const QByteArray bytes = status.toBytes();
        QCOMPARE(client.remoteCall("mountStatus", bytes.constData(), bytes.size(), false, nullptr, 0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(UtilsHelper::mountedUdiskStatus(), in ? 1 : 0, 3000);
    }
    UtilsHelper::setMountedUdiskStatus(false);
}

QTEST_GUILESS_MAIN(tst_RuntimeServer)
#include "tst_RuntimeServer.moc"
