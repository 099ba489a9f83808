/*
 * Answers command requests from a preset exit code and output while listing them in m_calls.
 * setResult() holds for the calls that follow until it is set again. One mutex guards both the
 * list and the preset answer, so several threads can use one object.
 */
#include "RecordingCommandRunner.h"

#include <QtCore/QFile>
#include <QtCore/QMutexLocker>

CommandResult RecordingCommandRunner::run(const QString &program, const QStringList &arguments,
                                          int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    QMutexLocker guard(&m_mutex);
    m_calls.append(Call { program, arguments, false, QString() });
    CommandResult result;
    result.started = true;
    result.recorded = true;
    result.exitCode = m_exitCode;
    result.output = m_output;
    return result;
}

CommandResult RecordingCommandRunner::runToFile(const QString &program, const QStringList &arguments,
                                                const QString &outputFile, int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    QMutexLocker guard(&m_mutex);
    // Listed before the target is opened, so a call whose file cannot be opened still appears. It
    // then returns an untouched result, as ProcessCommandRunner does.
    m_calls.append(Call { program, arguments, false, outputFile });
    CommandResult result;
    QFile target(outputFile);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Append))
        return result;
    // The output goes to the file only; result.output is not set.
    target.write(m_output);
    result.started = true;
    result.recorded = true;
    result.exitCode = m_exitCode;
    return result;
}

bool RecordingCommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    QMutexLocker guard(&m_mutex);
    m_calls.append(Call { program, arguments, true, QString() });
    return true;
}

void RecordingCommandRunner::setResult(int exitCode, const QByteArray &output)
{
    QMutexLocker guard(&m_mutex);
    m_exitCode = exitCode;
    m_output = output;
}

QList<RecordingCommandRunner::Call> RecordingCommandRunner::calls() const
{
    QMutexLocker guard(&m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while further calls are
    // recorded.
    return m_calls;
}

QStringList RecordingCommandRunner::commandLines() const
{
    // Reads m_calls directly: calling calls() with this non-recursive mutex held would deadlock.
    QMutexLocker guard(&m_mutex);
    QStringList lines;
    for (const Call &call : m_calls) {
        QStringList parts { call.program };
        parts += call.arguments;
        lines.append(parts.join(QLatin1Char(' ')));
    }
    return lines;
}

void RecordingCommandRunner::clear()
{
    // Only the list is emptied; the exit code and output from setResult() stay.
    QMutexLocker guard(&m_mutex);
    m_calls.clear();
}
