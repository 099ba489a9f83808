#ifndef S7TESTSERVER_H
#define S7TESTSERVER_H

#include "PeerProcess.h"

#include <QByteArray>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

// The snap7 server of the tests (node-snap7 under node, tests/support/s7_test_server.js)
// on a free port of 127.0.0.1, driven through its control lines. Inputs,
// outputs and flags hold 1024 bytes, data blocks 1 and 2 by default too;
// everything starts at zero.
class S7TestServer
{
public:
    S7TestServer();
    ~S7TestServer();

    // Whether node and the npm peers of the build are there; otherwise why
    // not (a test skips with this text).
    static bool available(QString *why = nullptr);
    // The node_modules folder of the build's npm peers (node-snap7, nodes7).
    static QString nodeModules();
    static QString supportScript(const QString &name);

    // dbs: "N:SIZE" each; empty for DB 1 and DB 2 of 1024 bytes.
    bool start(const QStringList &dbs = {});
    void stop();
    quint16 port() const { return m_port; }

    // area: "PE", "PA", "MK" or "DBn".
    QByteArray get(const QString &area, int start, int count);
    bool set(const QString &area, int start, const QByteArray &bytes);
    bool lock(const QString &area);
    bool unlock(const QString &area);
    bool mute();
    bool unmute();

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(S7TestServer)

    bool expectOk(const QString &line);

    QScopedPointer<PeerProcess> m_peer;
    quint16 m_port = 0;
    QString m_error;
};

#endif
