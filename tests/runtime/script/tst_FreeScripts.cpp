/*
 * Sends bytes built by scripts over two pseudo-terminals and a loopback TCP socket, then checks
 * what arrives at the far ends and what the scripts report. initTestCase sets up the far ends
 * first, since the project description needs the TCP port, and then builds a MainWindow on that
 * project. Each test starts a script with execScript and polls; results come back in internal tags
 * 20 to 25, read through tagInt. Both tests share the window, which cleanupTestCase takes down
 * before the project and the terminal.
 */
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "PtyPair.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int FreeScriptWaitMs = 8000;
// The scripts below write these ids as plain numbers (JS_FreeOut(4, f) is RtuLine), so a change
// here has to be made in their text too.
enum Connection { RtuLine = 4, TcpLine = 5, ModbusLine = 6, BareLine = 7 };

// Ids one apart get addresses four apart: 20 gives 1#580#-1, 21 gives 1#584#-1. Tags start at 0, a
// value no test expects, so a wait cannot succeed before the script has written.
QJsonObject internalTag(int id, const char *type)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", type }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(500 + 4 * id) }, { "initial", "0" } };
}

QJsonObject serialPort(const char *port)
{
    return QJsonObject{ { "kind", "physical" }, { "port", port }, { "type", "SerialPort" },
                        { "properties", QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                    pair("timeout", 300) } } };
}

} // namespace

// Scripts talking raw bytes: a read frame built and checked in a script and
// answered by the Modbus RTU test server through a pseudo-terminal; bytes
// to a bare terminal and to a loopback TCP peer; refusals.
class tst_FreeScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void frameToTheController();
    void bytesAndRefusals();

private:
    int tagInt(int tagId) const { return HMIService::getHMIService()->tagValue(tagId).toInt(); }
    QByteArray bytesFromThePeer();

    PanelRootDir m_root;
    PtyPair m_rtuPty;
    PtyPair m_barePty;
    int m_bareFd = -1;
    ModbusTestServer m_server;
    QTcpServer m_tcpPeer;
    QList<QTcpSocket *> m_peerSockets;   // owned by m_tcpPeer
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_FreeScripts::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_rtuPty.start(), qPrintable(m_rtuPty.errorString()));
    QVERIFY2(m_barePty.start(), qPrintable(m_barePty.errorString()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_rtuPty.first()));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS2"), m_barePty.first()));
    // Non-blocking, so a read with nothing waiting returns at once; O_NOCTTY keeps the terminal
    // from becoming the test's controlling one.
    m_bareFd = ::open(QFile::encodeName(m_barePty.second()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(m_bareFd >= 0);
    const QStringList presets{ ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 0, { 1234 }) };
    QVERIFY2(m_server.startRtu(m_rtuPty.second(), 115200, 'N', 1, presets), qPrintable(m_server.errorString()));
    // Port 0 lets the system pick a free port, which serverPort() below can give only after
    // listen().
    QVERIFY(m_tcpPeer.listen(QHostAddress::LocalHost, 0));

    const QJsonArray connections{
        serialPort("COM1"), serialPort("COM2"),
        QJsonObject{ { "id", RtuLine }, { "name", "Frames" }, { "port", "COM1" }, { "driver", "Free UART protocol" },
                     { "properties", (QJsonArray() << pair("timeout", 300)) } },
        QJsonObject{ { "id", BareLine }, { "name", "Bare" }, { "port", "COM2" }, { "driver", "Free UART protocol" },
                     { "properties", (QJsonArray() << pair("timeout", 100)) } },
        QJsonObject{ { "id", TcpLine }, { "name", "Raw TCP" }, { "port", "Ethernet" }, { "driver", "Free TCP protocol" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                 pair("Port", m_tcpPeer.serverPort()), pair("timeout", 200) } } },
        QJsonObject{ { "id", ModbusLine }, { "name", "PLC" }, { "port", "Ethernet" }, { "driver", "MODBUS TCP/IP" },
                     { "properties", QJsonArray{ pair("IP_Address", QStringLiteral("127.0.0.1")),
                                                 pair("Port", m_tcpPeer.serverPort()) } } },
    };
    // Tag 22 needs 32 bits for 132010, and tag 24 a signed type for -1.
    const QJsonArray tags{ internalTag(20, "uint16"), internalTag(21, "uint16"), internalTag(22, "uint32"),
                           internalTag(23, "int16"), internalTag(24, "int16"), internalTag(25, "int16") };
    // The reply to a one-register read has 7 bytes: address, function, byte count, two of data,
    // two of CRC. So a[3] * 256 + a[4] is 4 * 256 + 210 = 1234. f[6] and f[7] are the CRC bytes
    // JS_AddCRC16 appended, 132 and 10, giving 132010. In bare, the 100 added to the length tells
    // an empty answer from a tag never written.
    const QJsonObject scripts{
        { "frame", "function frame() {\n var p = Panelruntime;\n var f = [1, 3, 0, 0, 0, 1];\n p.JS_AddCRC16(f);\n"
                   " p.JS_FreeOut(4, f);\n var a = p.JS_FreeIn(4, 7);\n p.JS_SetValue(20, a[3] * 256 + a[4]);\n"
                   " p.JS_SetValue(21, a.length);\n p.JS_SetValue(22, f[6] * 1000 + f[7]);\n}" },
        { "bare", "function bare() {\n var p = Panelruntime;\n p.JS_SetValue(23, p.JS_FreeOut(7, [1, 2, 'x', 3]));\n"
                  " p.JS_SetValue(24, p.JS_FreeOut(7, 'abc'));\n p.JS_SetValue(25, p.JS_FreeIn(6).length + 100);\n"
                  " p.JS_FreeOut(5, [65, 66]);\n}" },
    };
    const QJsonObject description{
        { "connections", QJsonObject{ { "version", 2 }, { "records", connections } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "scripts", scripts },
        { "project", QJsonObject{ { "settings", QJsonArray() }, { "scriptEngines", QJsonObject{ { "frame", 1 } } },
                                  { "alwaysActiveTags", QJsonArray{ 20, 21, 22, 23, 24, 25 } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, FreeScriptWaitMs);
}

void tst_FreeScripts::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
    if (m_bareFd >= 0)
        ::close(m_bareFd);
}

void tst_FreeScripts::frameToTheController()
{
    // The server answers only a frame whose CRC holds: register 0 comes back.
    m_window->execScript("frame");
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(22), 132010, FreeScriptWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(20), 1234, FreeScriptWaitMs);
    // No wait is needed: the script sets tag 21 before tag 22, which has already arrived.
    QCOMPARE(tagInt(21), 7);
}

void tst_FreeScripts::bytesAndRefusals()
{
    m_window->execScript("bare");
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Bytes may come in pieces, so they are gathered until two are in or the time is up. No Qt
    // events run in this loop, so the script's output has to reach the terminal without the GUI
    // thread's help.
    while (received.size() < 2 && clock.elapsed() < FreeScriptWaitMs) {
        pollfd p{ m_bareFd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char chunk[16];
        const ssize_t n = ::read(m_bareFd, chunk, sizeof chunk);
        if (n > 0)
            received.append(chunk, int(n));
    }
    QCOMPARE(received, QByteArray("\x01\x02", 2));
    // Sending stops at the text 'x': 1 and 2 go out, 3 does not, and the call returns the count
    // sent.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(23), 2, FreeScriptWaitMs);
    // A string in place of an array is refused with -1.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(24), -1, FreeScriptWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(25), 100, FreeScriptWaitMs);   // a Modbus connection gives no bytes
    // The Modbus line watches its link on the same peer, so the raw line's
    // socket is the one the bytes come on, whichever connected first.
    QTRY_COMPARE_WITH_TIMEOUT(bytesFromThePeer(), QByteArray("AB"), FreeScriptWaitMs);
}

QByteArray tst_FreeScripts::bytesFromThePeer()
{
    // The wait calls this again on each try, so accepted sockets are kept in m_peerSockets between
    // calls.
    while (m_tcpPeer.hasPendingConnections())
        m_peerSockets.push_back(m_tcpPeer.nextPendingConnection());
    QByteArrayList seen;
    for (QTcpSocket *socket : m_peerSockets) {
        // peek leaves the bytes in the socket: if A comes first and B later, a later try still
        // sees AB whole, where a read would have left just B.
        seen << socket->peek(socket->bytesAvailable());
        if (seen.constLast() == "AB")
            return seen.constLast();
    }
    return seen.join('|');   // what did come, for the failure's message
}

// The moc output is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(tst_FreeScripts)
#include "tst_FreeScripts.moc"
