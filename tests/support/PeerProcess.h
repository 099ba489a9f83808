#ifndef PEERPROCESS_H
#define PEERPROCESS_H

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// A peer program (server, client) started by a test and stopped with it. The
// peer talks line by line on its standard input and output; its standard
// error goes to the test's own, so that its complaints show in the test log.
// Every time limit below grows with the run's time scale (TestTimeScale.h).
class PeerProcess
{
public:
    PeerProcess(const QString& program, const QStringList& arguments);
    ~PeerProcess();

    // The path of a program built beside the tests: the folder in
    // PANEL_TEST_BIN, else the folder of the running test.
    static QString testProgram(const QString& name);

    // Starts the peer and waits for a line of standard output that begins
    // with readyPrefix; an empty prefix only waits for the start. The wait
    // ends with the line: a Python peer beside a full test run may take many
    // seconds to get there, so the default limit only ends a peer that hangs.
    bool start(const QString& readyPrefix = QStringLiteral("ready"), int timeoutMs = 30000);
    // Where the peer starts; the test's own folder unless set before start().
    void setWorkingDirectory(const QString& folder) { m_process.setWorkingDirectory(folder); }
    void stop(int timeoutMs = 3000);
    bool isRunning() const;

    QString readyLine() const { return m_readyLine; }
    qint64 processId() const { return m_process.processId(); }
    // One line of standard output without its end; a null string on time-out.
    QString readLine(int timeoutMs = 30000);
    bool writeLine(const QString& line);
    // Writes a control line and returns the peer's one-line answer.
    QString request(const QString& line, int timeoutMs = 30000);

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(PeerProcess)

    QString readLineBefore(const QDeadlineTimer &deadline);

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    QString m_readyLine;
    QString m_error;
};

#endif // PEERPROCESS_H
