#ifndef SCANNERSESSION_H
#define SCANNERSESSION_H

#include "EipStackTypes.h"

#include <QByteArray>
#include <QVector>

// One TCP session to a target and the one class-3 connection it carries. Driven by
// the scanner's main task alone (non-blocking socket, no thread of its own): connect,
// RegisterSession, the unconnected requests queued before the open (a stale
// connection's Forward Close), Large Forward Open (a plain one when the service is
// refused, again at the size a 0x0109 refusal names), then one class-3 request at a
// time, each message with a sequence count of its own; a reply with another count (a
// late one) is dropped. A request group goes out as Multiple Service Packets split to
// the granted size; a value beyond it as Read or Write Tag Fragmented. Close sends
// Forward Close and UnRegisterSession. Every received length is checked before use.
class ScannerSession
{
public:
    struct Event
    {
        int event = 0;
        int instance = 0;
    };

    // One class-3 request as the engine hands it over.
    struct Job
    {
        enum Kind { DataTable, Group, Object };
        Kind kind = DataTable;
        QVector<EtIPDataTableRequest> items;   // one for DataTable
        EtIPObjectRequest object;
    };

    // The general status a request gets when its reply was malformed, or the link ended.
    static constexpr quint8 MalformedStatus = 0xFF;
    static constexpr quint16 MalformedExtended = 0xFFFF;

    ScannerSession(const QByteArray &host, quint16 port, int openTimeoutMs);
    static qint64 monotonicMs();
    ~ScannerSession();

    ScannerSession(const ScannerSession &) = delete;
    ScannerSession &operator=(const ScannerSession &) = delete;

    const QByteArray &host() const { return m_host; }
    quint16 port() const { return m_port; }
    int instance() const { return m_instance; }
    // A session for unconnected requests that no connection took yet.
    bool isSpare() const;
    bool isConnected() const { return m_state == Connected; }
    bool isFinished() const { return m_state == Finished; }
    // The sizes the target granted (as asked until the open is answered).
    int requestSize() const { return m_otSize; }
    int replySize() const { return m_toSize; }

    // Under the scanner's lock.
    void queueUnconnected(const QByteArray &cip, quint8 timeTick, quint8 timeoutTicks);
    void bind(const EtIPConnectionConfig &config, quint16 serial, quint16 vendor, quint32 originatorSerial);
    void close();
    // 0, or EtIPErrorNotConnected while no connection is up.
    int submit(const Job &job);

    // The main task.
    int fd() const { return m_fd; }
    short pollEvents() const;
    // Monotonic ms of the next time-out, -1 for none.
    qint64 deadline() const { return m_deadline; }
    void handle(short revents, qint64 now, QVector<Event> &events);
    // Bytes from the target, in whatever pieces they came (the main task's reads, a fuzz run).
    void receive(const char *data, int size, qint64 now, QVector<Event> &events);
    // A socket already connected to the target becomes the link: RegisterSession follows.
    void adopt(int fd, qint64 now);

    // The last request completed and its replies.
    EtIPClass3Request lastRequest;
    QVector<EtIPDataTableResponse> lastResponses;
    EtIPObjectResponse lastObject;
    EtIPConnectionErrorInfo errorInfo;
    quint32 droppedReplies = 0;

private:
    enum State { Idle, Connecting, Registering, Unconnected, Opening, Connected, Closing, Finished };

    // One message of a request: the items it carries (an MSP for several), or a
    // fragmented transfer of one item.
    struct Chunk
    {
        int first = 0;
        int count = 0;
        bool fragmented = false;
    };

    void startConnect(qint64 now, QVector<Event> &events);
    void onConnected(qint64 now);
    void readFrames(qint64 now, QVector<Event> &events);
    void onFrame(quint16 command, quint32 status, quint32 session, quint64 context, const QByteArray &body,
                 qint64 now, QVector<Event> &events);
    void onUnconnectedReply(quint64 context, const QByteArray &cip, qint64 now, QVector<Event> &events);
    void onOpenReply(const QByteArray &cip, qint64 now, QVector<Event> &events);
    void onConnectedReply(const QByteArray &cip, QVector<Event> &events);
    void afterUnconnected(qint64 now, QVector<Event> &events);
    void sendForwardOpen(qint64 now);
    void sendForwardClose(qint64 now);
    void sendUnconnected(const QByteArray &cip, quint64 context);
    void flush();
    void fail(int event, qint64 now, QVector<Event> &events);
    void finish();

    // Requests.
    void planJob();
    void sendNext();
    void sendMessage(const QByteArray &cip);
    bool applyChunkReply(const QByteArray &cip);
    bool applyFragment(const EtIPDataTableRequest &item, EtIPDataTableResponse &response, quint8 status,
                       const QByteArray &data);
    void completeJob(QVector<Event> &events);
    void failJob(QVector<Event> &events);
    int requestBytes(const EtIPDataTableRequest &item) const;
    int replyBytes(const EtIPDataTableRequest &item) const;
    QByteArray itemRequest(const EtIPDataTableRequest &item) const;
    int fragmentRoom(const EtIPDataTableRequest &item) const;

    QByteArray m_host;
    quint16 m_port = 44818;
    int m_openTimeoutMs = 2000;
    int m_fd = -1;
    State m_state = Idle;
    qint64 m_deadline = -1;
    QByteArray m_in;
    QByteArray m_out;
    quint32 m_session = 0;
    quint64 m_nextContext = 1;

    // Unconnected requests before the open, and the one awaited.
    QVector<QByteArray> m_unconnected;
    quint64 m_unconnectedContext = 0;
    quint8 m_timeTick = 4;
    quint8 m_timeoutTicks = 100;

    // The connection.
    int m_instance = 0;
    EtIPConnectionConfig m_config;
    quint16 m_serial = 0;
    quint16 m_vendor = 0;
    quint32 m_originatorSerial = 0;
    bool m_large = true;
    int m_openAttempts = 0;
    quint16 m_otSize = 0;
    quint16 m_toSize = 0;
    quint64 m_openContext = 0;
    quint32 m_otConnectionId = 0;
    quint32 m_toConnectionId = 0;
    quint16 m_sequence = 0;
    bool m_closeRequested = false;

    // The request in flight.
    bool m_busy = false;
    bool m_awaiting = false;
    Job m_job;
    QVector<Chunk> m_chunks;
    int m_chunk = 0;
    int m_fragmentOffset = 0;
    QVector<EtIPDataTableResponse> m_responses;
    EtIPObjectResponse m_objectResponse;
    quint16 m_expectedSequence = 0;
};

#endif // SCANNERSESSION_H
