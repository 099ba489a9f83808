/*
 * Runs one socat process that joins two raw pseudo-terminals and learns their paths from its log.
 * start() feeds the log line by line to parseLine() until the transfer loop is reported, then
 * checks that both paths came. The paths outlive stop(), so isRunning() tells whether they still
 * lead anywhere.
 */
#include "PtyPair.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::start(int timeoutMs)
{
    stop();
    m_first.clear();
    m_second.clear();
    m_error.clear();
    // socat reports the terminal paths on stderr; it logs nothing per byte at this level.
    m_socat.setReadChannel(QProcess::StandardError);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                            QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
    if (!m_socat.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("socat did not start: %1").arg(m_socat.errorString());
        return false;
    }
    // The limit counts anew here, after the wait for the process itself, so start() can take up to
    // about twice timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    bool looping = false;
    while (!looping) {
        // Buffered lines are used up before waiting, because waitForReadyRead() only wakes for new
        // data.
        while (!looping && m_socat.canReadLine())
            looping = parseLine(m_socat.readLine());
        if (looping)
            break;
        if (deadline.hasExpired() || m_socat.state() != QProcess::Running
            || !m_socat.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            m_error = QStringLiteral("socat gave no pty pair: %1").arg(QString::fromLocal8Bit(m_socat.readAll()));
            stop();
            return false;
        }
    }
    if (m_first.isEmpty() || m_second.isEmpty()) {
        m_error = QStringLiteral("socat started its loop without two terminals");
        stop();
        return false;
    }
    return true;
}

// Returns true once socat says its transfer loop runs.
bool PtyPair::parseLine(const QByteArray& line)
{
    // From "PTY is /dev/pts/4" this captures "/dev/pts/4"; the first such line fills m_first, the
    // next one m_second.
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
    const QString text = QString::fromLocal8Bit(line);
    const QRegularExpressionMatch match = ptyLine.match(text);
    if (match.hasMatch()) {
        (m_first.isEmpty() ? m_first : m_second) = match.captured(1);
        return false;
    }
    return text.contains(QLatin1String("starting data transfer loop"));
}

void PtyPair::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    m_socat.terminate();
    if (!m_socat.waitForFinished(2000)) {
        m_socat.kill();
        m_socat.waitForFinished(2000);
    }
}

bool PtyPair::isRunning() const
{
    return m_socat.state() == QProcess::Running;
}
