#ifndef RECORDINGCOMMANDRUNNER_H
#define RECORDINGCOMMANDRUNNER_H

#include "CommandRunner.h"
#include <QtCore/QList>
#include <QtCore/QMutex>

// Test double: records every command and runs none. Install it with
// CommandRunner::setInstance for the duration of a test.
class PANELSHARED_EXPORT RecordingCommandRunner : public CommandRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        bool detached = false;
        QString outputFile; // runToFile's target; empty for run()
    };

    CommandResult run(const QString &program, const QStringList &arguments,
                      int timeoutMs = kDefaultTimeoutMs) override;
    // Recorded like run() with its target; the output set by setResult is
    // appended to `outputFile`, as the program's would be.
    CommandResult runToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                            int timeoutMs = kDefaultTimeoutMs) override;
    // Recorded like run(), listed among the calls with `detached` set.
    bool startDetached(const QString &program, const QStringList &arguments) override;

    // Exit code and output returned for the next calls.
    void setResult(int exitCode, const QByteArray &output = QByteArray());
    QList<Call> calls() const;
    // Each call as "program arg1 arg2 ...".
    QStringList commandLines() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    int m_exitCode = 0;
    QByteArray m_output;
};

#endif
