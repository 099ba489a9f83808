#ifndef EIPSCANNER_H
#define EIPSCANNER_H

#include "EipStackTypes.h"
#include "ScannerSession.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

// The process's EtherNet/IP scanner: its sessions and class-3 connections by instance,
// and the main task that drives them. The main task blocks in poll() on the sessions'
// sockets and an eventfd that every call writes to, until a socket is ready, a call
// changed something or the nearest time-out is due: an idle scanner does not wake.
// Callbacks run on the main task's thread without the scanner's lock, so a callback
// may call the scanner again.
class EipScanner
{
public:
    static EipScanner &instance();

    EipScanner(const EipScanner &) = delete;
    EipScanner &operator=(const EipScanner &) = delete;

    void setCallback(EtIPEventCallback callback);
    int start();
    // The main task closes every connection (Forward Close, UnRegisterSession), at most
    // for two seconds, then reports itself terminated.
    void stop();
    bool isTerminated() const { return m_terminated.load(); }
    void markReallyTerminated() { m_reallyTerminated.store(true); }
    bool isReallyTerminated() const { return m_reallyTerminated.load(); }
    // One round of the main task.
    void runOnce();

    int openConnection(const EtIPConnectionConfig &config);
    int closeConnection(int instance);
    int sendUnconnected(const EtIPUnconnectedRequest &request);
    int setDataTableRequest(int instance, const EtIPDataTableRequest &request);
    int startGroup(int instance);
    int stopGroup(int instance);
    int setObjectRequest(int instance, const EtIPObjectRequest &request);

    int lastRequest(int instance, EtIPClass3Request *out);
    int dataTableResponse(int instance, EtIPDataTableResponse *out);
    int multiServiceResponse(int instance, QVector<EtIPDataTableResponse> *out);
    int objectResponse(int instance, EtIPObjectResponse *out);
    int errorInfo(int instance, EtIPConnectionErrorInfo *out);
    // The sizes granted to a connection that is up; EtIPErrorNotConnected before.
    int grantedSizes(int instance, int *requestSize, int *replySize);
    // Replies dropped for a sequence count that was no longer awaited.
    quint32 droppedReplies(int instance);

    // Most connections open at once.
    static constexpr int MaxConnections = 128;

private:
    EipScanner();
    ~EipScanner();

    struct Triad
    {
        quint16 serial = 0;
        quint16 vendor = 0;
        quint32 originatorSerial = 0;
    };

    static bool splitTarget(const QByteArray &text, QByteArray *host, quint16 *port);
    ScannerSession *spareSession(const QByteArray &host, quint16 port, int openTimeoutMs);
    int submit(int instance, const ScannerSession::Job &job);
    void wake();
    void deliver(const QVector<ScannerSession::Event> &events);

    mutable QMutex m_lock;
    std::vector<std::unique_ptr<ScannerSession>> m_sessions;
    QHash<int, ScannerSession *> m_connections;
    QHash<int, QVector<EtIPDataTableRequest>> m_groups;
    QHash<QByteArray, Triad> m_staleTriads;
    EtIPEventCallback m_callback = nullptr;
    int m_eventFd = -1;
    bool m_stopping = false;
    qint64 m_stopDeadline = 0;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_reallyTerminated{false};
};

#endif // EIPSCANNER_H
