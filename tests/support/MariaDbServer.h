#ifndef MARIADBSERVER_H
#define MARIADBSERVER_H

#include "TiedProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A MariaDB server of a test's own: a private data folder made by
// mariadb-install-db and a free port on 127.0.0.1, never a system service.
// The test user "panel" (password "panel-pw") may do anything in the
// database "plant". Stopped and started again on the same port and data to
// play an outage; sql() talks to it through the `mariadb` CLI over its
// socket, independently of the panel's driver. The server dies with the
// test, also when the test is killed (TiedProcess).
class MariaDbServer
{
public:
    static constexpr const char *kUser = "panel";
    static constexpr const char *kPassword = "panel-pw";
    static constexpr const char *kDatabase = "plant";

    struct Tls
    {
        QString caFile;
        QString certFile;
        QString keyFile;
    };

    MariaDbServer();
    ~MariaDbServer();

    static bool available();
    // The Debian packages of the server and the client that available() looks for.
    static QString packages() { return QStringLiteral("mariadb-server mariadb-client"); }

    // Makes the data folder (the first time) and starts the server.
    bool start();
    void stop();
    bool isRunning() const;
    // SIGSTOP and SIGCONT: a server that hangs.
    void pause();
    void resume();
    // TLS for the next start.
    void setTls(const Tls &tls) { m_tls = tls; }

    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    QString errorString() const { return m_error; }
    QString log() const;

    // Runs statements as root through the CLI; the rows of the last one,
    // each row's columns separated by tabs (no header). Null on an error.
    QString sql(const QString &statements, const QString &database = QString(kDatabase));
    // The same statements in a client that runs on while the test goes on
    // (a session that holds a lock); the caller waits for it.
    void startSql(QProcess &cli, const QString &statements, const QString &database = QString(kDatabase)) const;
    // The `mariadb` CLI's last error text.
    QString sqlError() const { return m_sqlError; }

private:
    Q_DISABLE_COPY(MariaDbServer)

    bool install();
    QString tmpDirArgument() const;
    bool startOn(quint16 port);
    QString socketPath() const;

    QTemporaryDir m_folder;
    TiedProcess m_process;
    quint16 m_port = 0;
    bool m_installed = false;
    Tls m_tls;
    QString m_error;
    QString m_sqlError;
};

#endif
