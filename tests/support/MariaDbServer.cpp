/*
 * Runs a private MariaDB server for tests, with its data, socket, log and temporary files in one
 * temporary folder. The first start() installs the data folder, looks for a free port and creates
 * the databases and the test user; later ones reuse the same data and port, so a test can stop and
 * restart the server under its clients. Statements go through the command line client over the
 * socket, independently of the network port. Failures leave their text in m_error, those of sql()
 * in m_sqlError.
 */
#include "MariaDbServer.h"

#include "FreePort.h"
#include "SignalProcess.h"
#include "TestTimeScale.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace mariadbserver {

// The account this program runs as, given to both the installer and the server so that the data
// files and the process have the same owner. A user id without a passwd entry falls back to root.
QString serverProcessUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

} // namespace mariadbserver

using namespace mariadbserver;

MariaDbServer::MariaDbServer()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

MariaDbServer::~MariaDbServer()
{
    // A process halted by pause() does not act on a termination request until it continues, so
    // without this stop() would wait out its whole time limit.
    resume();
    stop();
}

bool MariaDbServer::available()
{
    // Given a list of folders, findExecutable searches only those, so this finds the very path
    // that startOn() runs; the other two programs come from PATH.
    return !QStandardPaths::findExecutable(QStringLiteral("mariadbd"), { QStringLiteral("/usr/sbin") }).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty();
}

QString MariaDbServer::socketPath() const
{
    return m_folder.filePath(QStringLiteral("sock"));
}

QString MariaDbServer::tmpDirArgument() const
{
    // Each server keeps its temporary tables in its own folder: several tests install and run
    // servers at once, and a shared /tmp lets one clean-up remove another's files.
    QDir(m_folder.path()).mkpath(QStringLiteral("tmp"));
    return QStringLiteral("--tmpdir=") + m_folder.filePath(QStringLiteral("tmp"));
}

// Creates the system tables in the data folder. The socket method identifies root by the operating
// system's user instead of a password, which is why startSql() passes none.
bool MariaDbServer::install()
{
    TiedProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("mariadb-install-db"),
                  { QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_folder.filePath(QStringLiteral("data")),
                    QStringLiteral("--user=") + serverProcessUser(), QStringLiteral("--auth-root-authentication-method=socket"),
                    QStringLiteral("--skip-test-db"), tmpDirArgument() });
    // waitForFinished() is also false when the program could not be started, so that case ends
    // here too.
    if (!install.waitForFinished(scaledMs(120000)) || install.exitCode() != 0) {
        m_error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(install.readAll());
        return false;
    }
    return true;
}

bool MariaDbServer::start()
{
    if (isRunning())
        return true;
    if (!m_folder.isValid())
        return false;
    if (!m_installed) {
        if (!install())
            return false;
        m_installed = true;
        // Another process may take the port between the probe in freePort() and the server's own
        // bind, so each attempt asks for a new one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOn(freePort()))
                break;
        }
        if (!isRunning())
            return false;
        const QString user = QString::fromLatin1(kUser);
        // Tests for null rather than empty, because these statements print nothing even when they
        // succeed. The bare '%' is the host wildcard and is left alone by arg(), which replaces
        // only a % followed by a digit. No database is passed, as none exists yet.
        if (sql(QStringLiteral("CREATE DATABASE %1; CREATE DATABASE other; CREATE USER '%2'@'%' IDENTIFIED BY '%3';"
                               "GRANT ALL ON %1.* TO '%2'@'%'; GRANT ALL ON other.* TO '%2'@'%';")
                    .arg(QLatin1String(kDatabase), user, QLatin1String(kPassword)),
                QString())
                .isNull()) {
            m_error = m_sqlError;
            return false;
        }
        return true;
    }
    // Keeping the port lets clients that are already configured find the server again after a
    // restart.
    return startOn(m_port);
}

bool MariaDbServer::startOn(quint16 port)
{
    m_port = port;
    // MariaDB programs accept --no-defaults only as the first argument. It keeps the settings
    // files of the machine from changing the test server.
    QStringList arguments{ QStringLiteral("--no-defaults"),
                           QStringLiteral("--datadir=") + m_folder.filePath(QStringLiteral("data")),
                           QStringLiteral("--user=") + serverProcessUser(),
                           QStringLiteral("--port=%1").arg(port),
                           QStringLiteral("--bind-address=127.0.0.1"),
                           QStringLiteral("--socket=") + socketPath(),
                           QStringLiteral("--pid-file=") + m_folder.filePath(QStringLiteral("pid")),
                           QStringLiteral("--log-error=") + m_folder.filePath(QStringLiteral("error.log")),
                           QStringLiteral("--skip-log-bin"),
                           tmpDirArgument(),
                           QStringLiteral("--innodb-buffer-pool-size=32M"),
                           QStringLiteral("--innodb-log-file-size=16M") };
    // TLS options are passed only when a certificate is set.
    if (!m_tls.certFile.isEmpty()) {
        arguments << QStringLiteral("--ssl-ca=") + m_tls.caFile << QStringLiteral("--ssl-cert=") + m_tls.certFile
                  << QStringLiteral("--ssl-key=") + m_tls.keyFile;
    }
    // A restart reads only what this start logs, and a socket a killed
    // server left is no sign of readiness.
    const int logged = log().size();
    QFile::remove(socketPath());
    m_process.start(QStringLiteral("/usr/sbin/mariadbd"), arguments);
    if (!m_process.waitForStarted(scaledMs(10000))) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(scaledMs(60000));
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("mariadbd ended: ") + log().right(2000);
            return false;
        }
        // Both signs are needed: the port line in the part of the log written since this start,
        // and the socket that sql() connects to. After an earlier run that logged 5000 characters
        // the search begins at 5000, so the old port line does not count.
        if (log().mid(logged).contains(QStringLiteral("port: %1").arg(port)) && QFile::exists(socketPath()))
            return true;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("mariadbd is not ready on %1").arg(port);
    // Ends the unready server, so that isRunning() is false and start() does not take this attempt
    // for a success.
    stop();
    return false;
}

// Asks for an orderly shutdown first and kills the process only when that takes too long. Data and
// port are kept for the next start().
void MariaDbServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(scaledMs(30000))) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool MariaDbServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

// The process is halted, not ended: it answers nothing, yet isRunning() stays true and start()
// returns at once without waking it.
void MariaDbServer::pause()
{
    if (isRunning())
        signalProcess(m_process.processId(), SIGSTOP);
}

// Continuing a server that was not paused has no effect, so the destructor can call this in either
// case.
void MariaDbServer::resume()
{
    if (isRunning())
        signalProcess(m_process.processId(), SIGCONT);
}

// Empty while the file does not exist, so the first start searches its log from the beginning.
QString MariaDbServer::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("error.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Only launches the client: the caller owns the process, must keep it alive and must wait for it.
// -N and -B give plain rows without column names, their fields separated by tabs.
void MariaDbServer::startSql(QProcess &cli, const QString &statements, const QString &database) const
{
    QStringList arguments{ QStringLiteral("--no-defaults"), QStringLiteral("-S"), socketPath(),
                           QStringLiteral("-u"), QStringLiteral("root"), QStringLiteral("-N"), QStringLiteral("-B"),
                           QStringLiteral("-e"), statements };
    if (!database.isEmpty())
        arguments << database;
    cli.start(QStringLiteral("mariadb"), arguments);
}

// Returns null on failure and a non-null string, possibly empty, on success, so callers have to
// test isNull().
QString MariaDbServer::sql(const QString &statements, const QString &database)
{
    QProcess cli;
    startSql(cli, statements, database);
    if (!cli.waitForFinished(scaledMs(60000)) || cli.exitCode() != 0) {
        m_sqlError = QString::fromUtf8(cli.readAllStandardError());
        return QString();
    }
    QString out = QString::fromUtf8(cli.readAllStandardOutput());
    // Removes just the last line end, so a single value such as "1\n" compares as "1".
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    // Statements without output may leave a null string here, which would read as a failure.
    return out.isNull() ? QStringLiteral("") : out;
}
