#ifndef NTPCLIENT_H
#define NTPCLIENT_H

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

class QRegularExpression;

class NetClientDriver;
class QTimer;

// Keeps the panel's clock on a time server's (SNTP over UDP): every cycle a
// 48-byte request goes to the server, a checked answer gives the server's
// time, which in the panel's zone sets the clock when it differs by a second
// or more. The settings ("NTP/..." of the runtime settings) are read again
// every second, so an edit on the date page takes effect without a restart.
//
// Timers and settings live in the GUI thread; the exchange (host name
// lookup included) runs in the client's own thread, the link used by that
// thread alone under the exchange lock. A host build under PANEL_ROOT asks
// loopback servers only.
class NTPClient : public QThread
{
    Q_OBJECT

public:
    static constexpr int kRequestBytes = 48;
    static constexpr int kReadTimeoutMs = 5000;
    static constexpr int kFirstReadDelayMs = 2000;

    explicit NTPClient(QObject *parent = nullptr);
    ~NTPClient() override;

    bool isEnabled() const { return m_enabled; }
    QString server() const { return m_server; }
    int cycleMs() const { return m_cycleMs; }

    // One request and its answer now, in the caller's thread (what a pass of
    // the thread does); true when a checked answer came.
    bool runOnePass();

    // Seconds since 1970 of a server's answer to `request`; -1 unless the
    // answer is a server's (mode 4) of stratum 1..15, without the alarm leap
    // indicator, echoing the request's transmit time as its originate time
    // and carrying a transmit time. Seconds of the era after 2036 count on.
    static qint64 answerSeconds(const QByteArray &answer, const QByteArray &request);
    // The panel's wall time (in UTC arithmetic) of the instant `utcSeconds`:
    // the offset of "/etc/timezone" (TZ='UTC+08:00', east positive) added.
    static QDateTime toPanelTime(qint64 utcSeconds);
    // The request for the instant `unixMs` (random low bits of the transmit
    // time, so that an answer to it can be told).
    static QByteArray makeRequest(qint64 unixMs);
    // The server text of the settings, "192.168.1.100" when it is neither a
    // dotted address nor a host name.
    static QString acceptedServer(const QString &text);
    // A dotted address or a host name: what the settings page lets be typed.
    static const QRegularExpression &serverPattern();

public slots:
    void slot_timeOut();
    void slot_readSettings();
    void slot_firstRead();

protected:
    void run() override;

private:
    void readSettings(bool starting);
    void startThread();
    void stopThread();
    void configureLink();
    void restartCycle();
    bool exchange();
    bool openLink();

    std::atomic<bool> m_running{ false };
    bool m_enabled = false;
    bool m_syncAtStart = false;
    QString m_server;
    int m_cycleMs = 5000;

    QMutex m_mutex;            // the request flag and what the link is to be
    bool m_requestDue = false;
    QString m_linkServer;
    bool m_linkStale = true;

    QMutex m_exchangeMutex;    // the link and one exchange on it
    std::unique_ptr<NetClientDriver> m_link;
    QTimer *m_cycleTimer = nullptr;
    QTimer *m_settingsTimer = nullptr;
};

#endif
