#ifndef OPCUATESTSERVER_H
#define OPCUATESTSERVER_H

#include "PeerProcess.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The node-opcua server of the tests (tests/support/opcua_test_server.js) on
// a free port of 127.0.0.1, with its address space and users from a JSON
// object and its certificate store in a private folder, driven through its
// control lines.
class OpcUaTestServer
{
public:
    OpcUaTestServer();
    ~OpcUaTestServer();

    // Whether node and the build's npm peer are there; otherwise why not (a
    // test skips with this text).
    static bool available(QString *why = nullptr);
    static QString nodeModules();
    static QString supportScript(const QString &name);
    // Runs a node script of tests/support with node-opcua on its path;
    // returns its standard output (empty on failure, with why).
    static QByteArray runScript(const QString &name, const QStringList &arguments, QString *why = nullptr,
                                int timeoutMs = 60000);

    // space: {"users":[...],"nodes":[...]} (see the script); arguments go to
    // the script as they are (--cert, --key, --uri ...). Port 0 takes a free
    // one; another is taken as it is (a server that comes back at the address
    // of one that stopped serving, with a key of its own).
    bool start(const QJsonObject &space, const QStringList &arguments = {}, quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    QString endpointUrl() const;
    // The server's certificate store (its own certificate under server/own/certs).
    QString pkiFolder() const;
    QString folder() const { return m_folder.path(); }
    qint64 processId() const;

    bool set(const QString &nodeId, const QJsonValue &value);
    QJsonValue get(const QString &nodeId);
    // Gives the node's current value a status (a node-opcua status name).
    bool setStatus(const QString &nodeId, const QString &statusName);
    QJsonObject stats();
    bool resetStats();
    // Stops serving (the process stays) and serves again on the same port.
    bool stopServing();
    bool startServing();

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(OpcUaTestServer)

    QString request(const QString &line, int timeoutMs = 30000);

    QTemporaryDir m_folder;
    QScopedPointer<PeerProcess> m_peer;
    quint16 m_port = 0;
    QString m_error;
};

#endif
