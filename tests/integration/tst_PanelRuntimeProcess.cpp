#include "ClientRemoteCall.h"
#include "FreePort.h"
#include "PanelChannel.h"
#include "RemoteCallRecords.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "TcpServer.h"
#include "TestTimeScale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Grows with the run's time scale (an instrumented build runs slower).
const int WaitMs = scaledMs(20000);

// Reads holding registers of the panel's Modbus TCP slave: one line
// "<start register> <count> v1 v2 ..." per request on the command line.
const char *const ReaderScript = R"PY(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    print("connect failed"); sys.exit(2)
for spec in sys.argv[2:]:
    start, count = (int(v) for v in spec.split(":"))
    r = c.read_holding_registers(start, count, slave=1)
    if r.isError():
        print("read error", start); sys.exit(3)
    print(start, count, *r.registers)
c.close()
)PY";

// Register words hold the text's bytes in memory order, low byte first.
QByteArray textOf(const QStringList &words)
{
    QByteArray text;
    for (const QString &word : words) {
        const int v = word.toInt();
        text.append(char(v & 0xFF)).append(char(v >> 8));
    }
    return text;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// PanelRuntime run as the supervisor runs it, on a builder-made project: the
// test is the supervisor on the local channel and with its remote calls, and a
// Modbus master on the panel's own Modbus TCP slave, and ends the program with
// SIGTERM.
class tst_PanelRuntimeProcess : public QObject
{
    Q_OBJECT

private slots:
    void startsServesAndStopsOnTerm();
    void debugOutputStreamsWithTcpLog();

private:
    QStringList readRegisters(quint16 port, const QString &spec);

    QString m_readerOutput;
};

QStringList tst_PanelRuntimeProcess::readRegisters(quint16 port, const QString &spec)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start("/usr/bin/python3", { "-c", ReaderScript, QString::number(port), spec });
    const bool done = reader.waitForFinished(scaledMs(15000));
    m_readerOutput = QString::fromLatin1(reader.readAll()).simplified();
    if (!done || reader.exitCode() != 0)
        return {};
    return m_readerOutput.split(' ', Qt::SkipEmptyParts).mid(2);
}

void tst_PanelRuntimeProcess::startsServesAndStopsOnTerm()
{
    PanelRootDir root;
    QTemporaryDir projectDir;
    const quint16 slavePort = freePort();
    // Built element by element: braces around a single QJsonArray copy it
    // (under clang) instead of nesting it.
    QJsonArray properties;
    properties.append(QJsonArray{ "Port", slavePort });
    const QJsonArray records{ QJsonObject{ { "id", 1 }, { "name", "Panel slave" }, { "port", "Ethernet" },
                                           { "driver", "Velantra MODBUS TCP Slave" },
                                           { "properties", properties } } };
    const QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", records } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonArray{ "NewVersion", "1.4.0.76" },
                                                            QJsonArray{ "DeviceType", 1 } } },
                                  { "screens", QJsonArray{ 7, 3 } } } },
        { "runtimeIni", QJsonObject{ { "OperationRecordEnable", true } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, projectDir.path(), &error), qPrintable(error));

    TcpServer supervisor;
    QVERIFY2(supervisor.listen(PanelChannel::socketPath()), qPrintable(supervisor.errorString()));
    QList<QPair<QString, QByteArray>> messages;
    connect(&supervisor, &TcpServer::received,
            [&messages](const QString &name, const QByteArray &payload) { messages.append({ name, payload }); });

    QProcess runtime;
    runtime.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const quint16 serverPort = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(serverPort));
    runtime.setProcessEnvironment(env);
    runtime.start(PeerProcess::testProgram("PanelRuntime"), { "-d1", "-l2", projectDir.path(), "line" });
    QVERIFY2(runtime.waitForStarted(), qPrintable(runtime.errorString()));

    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), WaitMs);
    QCOMPARE(messages.first(), qMakePair(QStringLiteral("hide_dlgLoader"), QByteArray()));

    // The start screen, then (written once the channel is up) the version text.
    QStringList version;
    QDeadlineTimer deadline(WaitMs);
    while (!textOf(version = readRegisters(slavePort, "9162:12")).startsWith("1.4.0.76") && !deadline.hasExpired())
        QTest::qWait(200);
    QVERIFY2(version.size() == 12, qPrintable(m_readerOutput));
    QCOMPARE(textOf(version), QByteArray("1.4.0.76").leftJustified(24, '\0'));
    QCOMPARE(readRegisters(slavePort, "9104:1"), QStringList{ "7" });
    const QString userLog = root.filePath("/logs/PanelRuntime/RuntimeUser.txt");
    QTRY_VERIFY_WITH_TIMEOUT(readFile(userLog).contains("PanelRuntime Start"), WaitMs);

    // The supervisor's remote calls: "mountStatus" delivers its record (its
    // words 3 to 6 land at register 9193), a pass-through for a port that is
    // no serial port is refused.
    const ClientRemoteCall client(serverPort, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(client.checkRuntimeStatus(), WaitMs);
    tagMountStatus mount;
    mount.w[3] = 11;
    mount.w[4] = 22;
    mount.w[5] = 33;
    mount.w[6] = 44;
    const QByteArray record = mount.toBytes();
    QCOMPARE(record.size(), 18);
    QCOMPARE(client.remoteCall("mountStatus", record.constData(), record.size(), false, nullptr, 0), 0);
    QStringList words;
    deadline.setRemainingTime(WaitMs);
    while ((words = readRegisters(slavePort, "9193:4")) != QStringList{ "11", "22", "33", "44" } && !deadline.hasExpired())
        QTest::qWait(200);
    QCOMPARE(words, (QStringList{ "11", "22", "33", "44" }));
    QCOMPARE(client.passthroughRequest(4, true), 4);

    QElapsedTimer stopping;
    stopping.start();
    runtime.terminate();
    QVERIFY(runtime.waitForFinished(scaledMs(10000)));
    QVERIFY(stopping.elapsed() < scaledMs(10000));
    QCOMPARE(runtime.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runtime.exitCode(), 0);   // the sanitizers end a dirty run with another code
    QVERIFY(QFile::exists(root.filePath("/logs/PanelRuntime/PanelRuntime.txt")));
}

// With runtime.ini "tcpLog" the debug output goes to the debug-log stream,
// on the address "tcpLogAddress" names (here 127.0.0.2, not 127.0.0.1); the
// end of the program closes the stream's clients.
void tst_PanelRuntimeProcess::debugOutputStreamsWithTcpLog()
{
    PanelRootDir root;
    QTemporaryDir projectDir;
    const QJsonObject description{
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(QJsonArray{ "NewVersion", "1.4.0.76" }) } },
                                  { "screens", QJsonArray{ 1 } } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
        { "runtimeIni", QJsonObject{ { "tcpLog", true }, { "tcpLogAddress", "127.0.0.2" } } },
    };
    QString error;
    QVERIFY2(ProjectBuilder().build(description, projectDir.path(), &error), qPrintable(error));
    const quint16 streamPort = freePort();
    QProcess runtime;
    runtime.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANEL_RUNTIME_SERVER_PORT"), QString::number(freePort()));
    env.insert(QStringLiteral("PANEL_TCPLOG_PORT"), QString::number(streamPort));
    runtime.setProcessEnvironment(env);
    runtime.start(PeerProcess::testProgram("PanelRuntime"), { "-d1", "-l2", projectDir.path(), "line" });
    QVERIFY2(runtime.waitForStarted(), qPrintable(runtime.errorString()));

    const auto client = [streamPort](const char *host) {
        return std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList{ QStringLiteral(PANEL_DEBUGLOG_CLIENT),
                                                          QString::fromLatin1(host), QString::number(streamPort) });
    };
    std::unique_ptr<PeerProcess> stream;
    QDeadlineTimer deadline(WaitMs);
    QString first;
    for (;;) {   // until the runtime listens
        stream = client("127.0.0.2");
        QVERIFY(stream->start(QString()));
        first = stream->readLine(WaitMs);
        if (first == QLatin1String("ready") || deadline.hasExpired())
            break;
        QTest::qWait(200);
    }
    QCOMPARE(first, QStringLiteral("ready"));
    const auto loopback = client("127.0.0.1");
    QVERIFY(loopback->start(QString()));
    QVERIFY(loopback->readLine(WaitMs).startsWith(QLatin1String("refused")));

    // The heartbeat at once, then the runtime's own debug lines as they come.
    QCOMPARE(QJsonDocument::fromJson(stream->readLine(WaitMs).toUtf8()).object().value("type").toInt(), 101);
    QString line;
    bool loaded = false;
    deadline.setRemainingTime(WaitMs);
    while (!loaded && !deadline.hasExpired() && !(line = stream->readLine(WaitMs)).isNull())
        loaded = line.contains(QStringLiteral("the PanelRuntime load line"));
    QVERIFY2(loaded, qPrintable(line));

    runtime.terminate();
    bool closed = false;
    deadline.setRemainingTime(WaitMs);
    while (!closed && !deadline.hasExpired() && !(line = stream->readLine(WaitMs)).isNull())
        closed = line.startsWith(QLatin1String("closed"));
    QVERIFY(closed);
    QVERIFY(runtime.waitForFinished(scaledMs(10000)));
    QCOMPARE(runtime.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_PanelRuntimeProcess)
#include "tst_PanelRuntimeProcess.moc"
