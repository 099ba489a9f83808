#ifndef PTYPAIR_H
#define PTYPAIR_H

#include <QProcess>
#include <QString>

// A pair of connected pseudo-terminals made by socat: bytes written to one end
// come out of the other, without any line timing. The pair lives as long as
// the object.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    // Starts socat and waits until both terminal paths are known and the
    // transfer loop runs.
    bool start(int timeoutMs = 5000);
    void stop();
    bool isRunning() const;

    QString first() const { return m_first; }
    QString second() const { return m_second; }
    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(PtyPair)

    bool parseLine(const QByteArray& line);

    QProcess m_socat;
    QString m_first;
    QString m_second;
    QString m_error;
};

#endif // PTYPAIR_H
