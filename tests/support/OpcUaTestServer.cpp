/*
 * Runs an OPC UA server script under Node.js as a child process and controls it with lines of
 * text. start() checks that node and node-opcua are there, writes the given space to a JSON file,
 * launches the script and takes the port from its ready line. Reading, writing, statistics and
 * pausing then all go through request(), one line out and one answer back. runScript() stands
 * apart: it runs a script to its end and returns what it printed, without touching the server.
 */
#include "OpcUaTestServer.h"

#include "RequirePeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

OpcUaTestServer::OpcUaTestServer() = default;

OpcUaTestServer::~OpcUaTestServer()
{
    stop();
}

QString OpcUaTestServer::nodeModules()
{
    // The compiler joins the two literals, so the macro has to expand to a quoted string.
    return QStringLiteral(PANEL_OPCUAPEER_DIR "/node_modules");
}

QString OpcUaTestServer::supportScript(const QString &name)
{
    return QStringLiteral(PANEL_TEST_SUPPORT_DIR "/") + name;
}

// Reports the first piece that is missing, node before node-opcua. On success `why` is set to an
// empty text, not left alone.
bool OpcUaTestServer::available(QString *why)
{
    QString reason;
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        reason = missingPeerText(QStringLiteral("node"), debianPackage(QStringLiteral("nodejs")));
    else if (!QFileInfo::exists(nodeModules() + QStringLiteral("/node-opcua/package.json")))
        reason = missingPeerText(QStringLiteral("node-opcua"),
                                 npmPackage(QStringLiteral("node-opcua"), QStringLiteral("opcua_peers"),
                                            QStringLiteral(PANEL_OPCUAPEER_DIR)));
    if (why)
        *why = reason;
    return reason.isEmpty();
}

QByteArray OpcUaTestServer::runScript(const QString &name, const QStringList &arguments, QString *why, int timeoutMs)
{
    if (!available(why))
        return QByteArray();
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Node looks for modules from the script's own folder upwards; NODE_PATH adds the folder where
    // node-opcua is installed.
    environment.insert(QStringLiteral("NODE_PATH"), nodeModules());
    node.setProcessEnvironment(environment);
    // The script's errors go to the test's own standard error, so the returned bytes hold only its
    // standard output.
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"), QStringList{ supportScript(name) } + arguments);
    if (!node.waitForFinished(timeoutMs) || node.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("%1 failed (exit code %2)").arg(name).arg(node.exitCode());
        // After a timeout the script may still be running, so it is ended here; after a plain
        // non-zero exit both calls do nothing.
        node.kill();
        node.waitForFinished(3000);
        return QByteArray();
    }
    return node.readAllStandardOutput();
}

bool OpcUaTestServer::start(const QJsonObject &space, const QStringList &arguments, quint16 port)
{
    stop();
    if (!available(&m_error))
        return false;
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile file(m_folder.filePath(QStringLiteral("space.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(space).toJson()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    // Closing flushes the buffered JSON to disk before the server opens the file.
    file.close();
    // Set in the test's own environment for the server to inherit, so it stays set after stop();
    // runScript() changes only a copy for its child.
    qputenv("NODE_PATH", QFile::encodeName(nodeModules()));
    const QStringList all = QStringList{ supportScript(QStringLiteral("opcua_test_server.js")),
                                         QStringLiteral("--space"), file.fileName(), QStringLiteral("--port"),
                                         QString::number(port), QStringLiteral("--pki"), pkiFolder() }
                            + arguments;
    m_peer.reset(new PeerProcess(QStringLiteral("node"), all));
    if (!m_peer->start(QStringLiteral("ready"), 60000)) {
        m_error = m_peer->errorString();
        m_peer.reset();
        return false;
    }
    // In "ready 48010" field 1 is the port. A missing or unreadable number gives 0, which counts
    // as a failed start.
    m_port = quint16(m_peer->readyLine().section(QLatin1Char(' '), 1, 1).toUInt());
    return m_port != 0;
}

void OpcUaTestServer::stop()
{
    if (!m_peer)
        return;
    // The server is asked to end by itself before the peer is stopped.
    m_peer->writeLine(QStringLiteral("quit"));
    m_peer->stop(10000);
    m_peer.reset();
    m_port = 0;
}

QString OpcUaTestServer::endpointUrl() const
{
    return QStringLiteral("opc.tcp://127.0.0.1:%1").arg(m_port);
}

QString OpcUaTestServer::pkiFolder() const
{
    return m_folder.filePath(QStringLiteral("pki"));
}

qint64 OpcUaTestServer::processId() const
{
    return m_peer ? m_peer->processId() : 0;
}

QString OpcUaTestServer::request(const QString &line, int timeoutMs)
{
    if (!m_peer) {
        m_error = QStringLiteral("server not running");
        return QString();
    }
    const QString answer = m_peer->request(line, timeoutMs);
    // Null means that no answer came. A refusal by the server is returned like any other answer,
    // so callers compare the text themselves.
    if (answer.isNull())
        m_error = m_peer->errorString();
    return answer;
}

bool OpcUaTestServer::set(const QString &nodeId, const QJsonValue &value)
{
    // A single value is wrapped in an array to be serialised, then the brackets are cut off: 12.5
    // becomes "[12.5]", 6 bytes, of which the 4 after the first are sent.
    const QByteArray json = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    const QString answer = request(QStringLiteral("set %1 %2").arg(nodeId, QString::fromUtf8(json.mid(1, json.size() - 2))));
    if (answer != QLatin1String("ok")) {
        m_error = answer;
        return false;
    }
    return true;
}

bool OpcUaTestServer::setStatus(const QString &nodeId, const QString &statusName)
{
    const QString answer = request(QStringLiteral("status %1 %2").arg(nodeId, statusName));
    if (answer != QLatin1String("ok")) {
        m_error = answer;
        return false;
    }
    return true;
}

QJsonValue OpcUaTestServer::get(const QString &nodeId)
{
    const QString answer = request(QStringLiteral("get %1").arg(nodeId));
    // The reverse of set(): the answer "12.5" is parsed as "[12.5]" and its first element
    // returned. Text that is not JSON gives no array and ends up in m_error. An empty answer gives
    // "[]", whose missing first element is Undefined too.
    const QJsonDocument document = QJsonDocument::fromJson("[" + answer.toUtf8() + "]");
    if (!document.isArray()) {
        m_error = answer;
        return QJsonValue(QJsonValue::Undefined);
    }
    return document.array().at(0);
}

QJsonObject OpcUaTestServer::stats()
{
    // An answer that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(request(QStringLiteral("stats")).toUtf8()).object();
}

bool OpcUaTestServer::resetStats()
{
    return request(QStringLiteral("reset")) == QLatin1String("ok");
}

bool OpcUaTestServer::stopServing()
{
    // Unlike stop(), this keeps the process and its control lines, so startServing() can follow.
    return request(QStringLiteral("stop"), 60000) == QLatin1String("stopped");
}

bool OpcUaTestServer::startServing()
{
    // The rest of the answer is not read, so endpointUrl() goes on naming the port taken in
    // start().
    return request(QStringLiteral("start"), 60000).startsWith(QLatin1String("ready"));
}
