/*
 * Runs a mosquitto process on a configuration file generated for it in a temporary folder. start()
 * chooses the port, and startOn() writes the configuration, launches the broker and tries TCP
 * connections until one succeeds or the time is up. The port and the folder outlive stop(), so a
 * later start() comes back at the same address and finds the data saved there. The options are
 * fixed at construction, but the configuration is written anew at each launch.
 */
#include "MosquittoBroker.h"

#include "FreePort.h"
#include "TestTimeScale.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

QString currentUser()
{
    // The entry lies in storage that a later getpwuid() may overwrite, so the name is copied out
    // at once.
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

bool accepts(quint16 port)
{
    // The probe is a real client connection without any MQTT traffic, closed when the socket goes
    // out of scope.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

} // namespace

MosquittoBroker::MosquittoBroker()
    : MosquittoBroker(Options())
{
}

MosquittoBroker::MosquittoBroker(const Options &options)
    : m_options(options)
{
    // With merged channels the broker's standard error goes to broker.out as well, where startOn()
    // looks for the reason of a failed start.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("mosquitto")).isEmpty();
}

bool MosquittoBroker::start()
{
    if (isRunning())
        return true;
    if (!m_folder.isValid())
        return false;
    // Clients under test reconnect to the port they know, so a restart tries that one and no
    // other.
    if (m_port)
        return startOn(m_port);
    // Another run may take a free port between the look and the start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOn(freePort()))
            return true;
    }
    return false;
}

bool MosquittoBroker::startOn(quint16 port)
{
    if (!writeConfiguration(port))
        return false;
    m_port = port;
    // Appending keeps the output of earlier starts in the same folder.
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("broker.out")), QIODevice::Append);
    m_process.start(QStringLiteral("mosquitto"), { QStringLiteral("-c"), m_folder.filePath(QStringLiteral("mosquitto.conf")) });
    if (!m_process.waitForStarted(scaledMs(10000))) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(scaledMs(10000));
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            QFile out(m_folder.filePath(QStringLiteral("broker.out")));
            out.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("mosquitto ended: %1%2").arg(log(), QString::fromUtf8(out.readAll()));
            return false;
        }
        if (accepts(port))
            return true;
        // A closed port on the loopback refuses at once, so without this pause the loop would
        // spin.
        QThread::msleep(50);
    }
    m_error = QStringLiteral("mosquitto does not accept connections on %1").arg(port);
    stop();
    return false;
}

void MosquittoBroker::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(scaledMs(10000))) {
        // Only a fallback: a killed broker gets no chance to save its persistence.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool MosquittoBroker::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString MosquittoBroker::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("broker.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool MosquittoBroker::writeConfiguration(quint16 port)
{
    QString text;
    // Run as whoever runs the test: as root, mosquitto would switch to a
    // user who cannot read the test's files.
    text += QStringLiteral("user %1\n").arg(currentUser());
    // A log file of its own: the broker flushes it line by line (standard
    // output to a file is flushed only at its end).
    text += QStringLiteral("log_dest file %1\nlog_type all\n").arg(m_folder.filePath(QStringLiteral("broker.log")));
    if (m_options.persistence) {
        text += QStringLiteral("persistence true\npersistence_location %1/\n").arg(m_folder.path());
    }
    if (!m_options.users.isEmpty()) {
        const QString file = m_folder.filePath(QStringLiteral("passwords"));
        // The password file is rebuilt from the options. With the old one gone, the first user
        // gets "-c", which creates the file; the next ones must go without it, as "-c" would
        // overwrite the users already added. "-b" takes the password from the command line instead
        // of asking for it.
        QFile::remove(file);
        for (auto it = m_options.users.begin(); it != m_options.users.end(); ++it) {
            QStringList arguments{ QStringLiteral("-b") };
            if (!QFile::exists(file))
                arguments << QStringLiteral("-c");
            arguments << file << it.key() << it.value();
            if (QProcess::execute(QStringLiteral("mosquitto_passwd"), arguments) != 0) {
                m_error = QStringLiteral("mosquitto_passwd failed");
                return false;
            }
        }
        text += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(file);
    } else {
        text += QStringLiteral("allow_anonymous true\n");
    }
    // These come before the listener line, so they act as settings of the whole broker unless they
    // open a listener themselves.
    for (const QString &line : m_options.extraLines)
        text += line + QLatin1Char('\n');
    // The listener's own settings follow it.
    text += QStringLiteral("listener %1 127.0.0.1\n").arg(port);
    // The certificate decides about TLS: without one the listener is plain TCP, and caFile and
    // requireClientCertificate have no effect.
    if (!m_options.certFile.isEmpty()) {
        text += QStringLiteral("certfile %1\nkeyfile %2\ntls_version tlsv1.2\n").arg(m_options.certFile, m_options.keyFile);
        if (!m_options.caFile.isEmpty())
            text += QStringLiteral("cafile %1\n").arg(m_options.caFile);
        if (m_options.requireClientCertificate)
            text += QStringLiteral("require_certificate true\n");
    }
    QFile configuration(m_folder.filePath(QStringLiteral("mosquitto.conf")));
    if (!configuration.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = configuration.errorString();
        return false;
    }
    configuration.write(text.toUtf8());
    return true;
}
