/*
 * Runs the snap7 server script under node and drives it by one-line requests. start() checks the
 * installed peers, launches the script and takes the port from its ready line. After that set(),
 * lock(), unlock(), mute() and unmute() go through expectOk(), while get() reads its answer itself
 * because it carries data. An answer that doesn't begin with "ok" is a failure and leaves its text
 * in m_error.
 */
#include "S7TestServer.h"

#include "RequirePeer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

S7TestServer::S7TestServer() = default;

S7TestServer::~S7TestServer()
{
    stop();
}

QString S7TestServer::nodeModules()
{
    return QStringLiteral(PANEL_S7PEER_DIR "/node_modules");
}

QString S7TestServer::supportScript(const QString &name)
{
    return QStringLiteral(PANEL_TEST_SUPPORT_DIR "/") + name;
}

// Checks in order and reports the first thing missing. `why` is written on success too, with an
// empty text, so start() clears an old error by passing m_error.
bool S7TestServer::available(QString *why)
{
    QString reason;
    const QString step = QStringLiteral("s7_peers");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        reason = missingPeerText(QStringLiteral("node"), debianPackage(QStringLiteral("nodejs")));
    else if (!QFileInfo::exists(nodeModules() + QStringLiteral("/node-snap7/build/Release")))
        reason = missingPeerText(QStringLiteral("node-snap7"),
                                 npmPackage(QStringLiteral("node-snap7"), step, QStringLiteral(PANEL_S7PEER_DIR)));
    else if (!QFileInfo::exists(nodeModules() + QStringLiteral("/nodes7")))
        reason = missingPeerText(QStringLiteral("nodes7"),
                                 npmPackage(QStringLiteral("nodes7"), step, QStringLiteral(PANEL_S7PEER_DIR)));
    if (why)
        *why = reason;
    return reason.isEmpty();
}

bool S7TestServer::start(const QStringList &dbs)
{
    stop();
    if (!available(&m_error))
        return false;
    // Lets the script, which lies outside the build's peer folder, find its modules. It changes
    // the test's own environment and stays set after stop().
    qputenv("NODE_PATH", QFile::encodeName(nodeModules()));
    QStringList arguments{ supportScript(QStringLiteral("s7_test_server.js")) };
    for (const QString &db : dbs)
        arguments << QStringLiteral("--db") << db;
    m_peer.reset(new PeerProcess(QStringLiteral("node"), arguments));
    if (!m_peer->start(QStringLiteral("ready"), 15000)) {
        m_error = m_peer->errorString();
        m_peer.reset();
        return false;
    }
    // The second word of the ready line is the port: "ready 40102" gives 40102. A missing or
    // unreadable number gives 0, which start() returns as failure.
    m_port = quint16(m_peer->readyLine().section(QLatin1Char(' '), 1, 1).toUInt());
    return m_port != 0;
}

void S7TestServer::stop()
{
    if (!m_peer)
        return;
    // The server is asked to quit by itself before PeerProcess ends it.
    m_peer->writeLine(QStringLiteral("quit"));
    m_peer->stop();
    m_peer.reset();
    m_port = 0;
}

bool S7TestServer::expectOk(const QString &line)
{
    if (!m_peer) {
        m_error = QStringLiteral("server not running");
        return false;
    }
    const QString answer = m_peer->request(line);
    // A time-out fails here as well, since the null string it yields has no "ok".
    if (!answer.startsWith(QStringLiteral("ok"))) {
        m_error = QStringLiteral("%1: %2").arg(line, answer);
        return false;
    }
    return true;
}

QByteArray S7TestServer::get(const QString &area, int start, int count)
{
    if (!m_peer)
        return {};
    const QString answer = m_peer->request(QStringLiteral("get %1 %2 %3").arg(area).arg(start).arg(count));
    if (!answer.startsWith(QStringLiteral("ok"))) {
        m_error = answer;
        return {};
    }
    // Skips "ok " and decodes the hex: "ok 01ff" gives the two bytes 0x01 and 0xff.
    return QByteArray::fromHex(answer.mid(3).toLatin1());
}

bool S7TestServer::set(const QString &area, int start, const QByteArray &bytes)
{
    return expectOk(QStringLiteral("set %1 %2 %3").arg(area).arg(start).arg(QString::fromLatin1(bytes.toHex())));
}

bool S7TestServer::lock(const QString &area)
{
    return expectOk(QStringLiteral("lock ") + area);
}

bool S7TestServer::unlock(const QString &area)
{
    return expectOk(QStringLiteral("unlock ") + area);
}

bool S7TestServer::mute()
{
    return expectOk(QStringLiteral("mute"));
}

bool S7TestServer::unmute()
{
    return expectOk(QStringLiteral("unmute"));
}
