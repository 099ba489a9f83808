/*
 * Runs a helper program and exchanges lines with it over its standard input and output. start()
 * waits for a line with the ready prefix, request() sends one line and reads one back, and stop()
 * ends the program in steps of growing force. The calls block, with their time limits stretched by
 * scaledMs(). A new start() stops the earlier run first.
 */
#include "PeerProcess.h"

#include "TestTimeScale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

PeerProcess::PeerProcess(const QString& program, const QStringList& arguments)
    : m_program(program)
    , m_arguments(arguments)
{
    // Error output goes straight to this process's own, so it cannot mix with the lines read as
    // answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setReadChannel(QProcess::StandardOutput);
}

PeerProcess::~PeerProcess()
{
    stop();
}

QString PeerProcess::testProgram(const QString& name)
{
    const QByteArray bin = qgetenv("PANEL_TEST_BIN");
    const QString dir = bin.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(bin);
    return QDir(dir).filePath(name);
}

bool PeerProcess::start(const QString& readyPrefix, int timeoutMs)
{
    stop();
    m_error.clear();
    m_readyLine.clear();
    m_process.start(m_program, m_arguments);
    const int limitMs = scaledMs(timeoutMs);
    if (!m_process.waitForStarted(limitMs)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(m_program, m_process.errorString());
        return false;
    }
    if (readyPrefix.isEmpty())
        return true;
    // The ready line gets a full limit of its own after the one for starting. Lines before it are
    // read and dropped.
    const QDeadlineTimer deadline(limitMs);
    while (!deadline.hasExpired()) {
        const QString line = readLineBefore(deadline);
        // Null means that no line came; a blank line is empty but not null, and the search goes
        // on.
        if (line.isNull())
            break;
        if (line.startsWith(readyPrefix)) {
            m_readyLine = line;
            return true;
        }
    }
    // Built before stop(), which can change the exit code.
    m_error = QStringLiteral("%1 did not get ready (exit code %2)").arg(m_program).arg(m_process.exitCode());
    stop();
    return false;
}

void PeerProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input is the peer's cue to end on its own.
    m_process.closeWriteChannel();
    // Each of the three waits gets the whole limit: 1000 ms can add up to 3000.
    const int limitMs = scaledMs(timeoutMs);
    if (m_process.waitForFinished(limitMs))
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(limitMs)) {
        m_process.kill();
        m_process.waitForFinished(limitMs);
    }
}

bool PeerProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString PeerProcess::readLine(int timeoutMs)
{
    return readLineBefore(QDeadlineTimer(scaledMs(timeoutMs)));
}

QString PeerProcess::readLineBefore(const QDeadlineTimer &deadline)
{
    while (!m_process.canReadLine()) {
        // A complete line already buffered is returned even after the peer has ended, as the loop
        // tests for it first. The wait is at least 1 ms, since a negative value would mean no
        // limit.
        if (m_process.state() != QProcess::Running || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // Output may have arrived while the wait failed, so the buffer is tested once more.
            // Text without a newline does not count as a line.
            if (!m_process.canReadLine())
                return QString();
        }
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

bool PeerProcess::writeLine(const QString& line)
{
    if (m_process.state() != QProcess::Running)
        return false;
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    if (m_process.write(bytes) != bytes.size())
        return false;
    // waitForBytesWritten() also returns false when nothing is left to write, hence the second
    // test.
    return m_process.waitForBytesWritten(scaledMs(3000)) || m_process.bytesToWrite() == 0;
}

QString PeerProcess::request(const QString& line, int timeoutMs)
{
    if (!writeLine(line)) {
        m_error = QStringLiteral("%1 does not take input").arg(m_program);
        return QString();
    }
    // Answers are matched by order alone, so the peer must write exactly one line for each
    // request. Success leaves an older m_error in place; failure shows in the null result.
    const QString answer = readLine(timeoutMs);
    if (answer.isNull())
        m_error = QStringLiteral("%1 did not answer \"%2\"").arg(m_program, line);
    return answer;
}
