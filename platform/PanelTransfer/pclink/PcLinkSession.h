#ifndef PCLINKSESSION_H
#define PCLINKSESSION_H

#include "PcLinkFrameCodec.h"
#include "TransferEvent.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

class BaseDriver;
class PcLinkActivity;
class QObject;

// (internal) One PC tool's conversation on a link, run in the server's
// thread: HELLO gives the nonce and each user's salt and count, AUTH proves a
// password, the requests check the right of the user logged on. A frame
// error ends a network session (the link is closed) and resets a serial one;
// on the serial line END, a frame error and the idle bound end the right.
class QFile;

class PcLinkSession
{
public:
    enum Code {
        Ok = 0,
        NotAuthorised = 1,
        OperatorRefused = 2,
        Unsupported = 3,
        BadRequest = 4,
        Busy = 5,
        TransferMismatch = 6,
        WriteFailed = 7,
        UploadDisabled = 8,
        LinkLost = 9,
        NotFound = 10,
        PortUnavailable = 11,
        TunnelIdle = 12,
        PortLost = 13
    };

    PcLinkSession(BaseDriver *link, bool network, const QString &peer, QObject *receiver,
                  std::function<bool()> stopping, int maxFrame);

    // A network session tells its server how busy it is, and ends when the
    // server asks it to while it waits for a request.
    void setActivity(PcLinkActivity *activity) { m_activity = activity; }

    // How a network session sees that its peer has left while it waits for
    // its turn at the panel: no question is then asked for it.
    void setPeerGone(std::function<bool()> gone) { m_peerGone = std::move(gone); }

    // Until the peer goes, the link fails, the server stops or asks it to end.
    void run();

    // Runs `call` in the GUI thread and waits at most `ms` for its answer;
    // false when there is none (no application, time-out, stop).
    static bool callInGui(const std::function<bool()> &call, int ms, const std::function<bool()> &stopping);
    // Runs `start` in the GUI thread with a reply function that it, or what
    // it leaves running there, calls once with the answer; waits at most `ms`
    // for that answer (false without one: no application, time-out, stop).
    static bool askInGui(const std::function<void(const std::function<void(bool)> &reply)> &start, int ms,
                         const std::function<bool()> &stopping);

private:
    enum class Step { Go, End };

    Step handle(const PcLinkFrameCodec::Frame &frame);
    Step hello();
    Step auth(const QByteArray &payload);
    Step put(const QByteArray &payload);
    Step get();
    Step fetch(const QByteArray &payload);
    // RESULT 0 with size and CRC, DATA frames, END; the GET and FETCH tail.
    Step sendFile(QFile &file);
    Step clock(const QByteArray &payload);
    Step factory();
    Step uploadSetting(const QByteArray &payload);
    Step runtimeControl(bool start);
    Step tunnel(const QByteArray &payload);
    // Relays between the PC and the open port until END, idle time, a lost
    // port or a lost PC; RESULT says which (none for a lost PC).
    Step relay(BaseDriver *port, int idleMs);

    // A log-on to a right without a password: the operator at the panel
    // decides, when the panel may be asked; `notAsked` says why it was not.
    bool askedAtThePanel(int user, QString *notAsked);
    // Logged here and told to the supervisor, for its own log.
    void tellNotAsked(int user, const QString &reason);
    // The right given to this link ends (and the nonce with it).
    void dropRight(const char *why);
    bool mayDownload() const;
    bool sendFrame(quint8 type, const QByteArray &payload);
    bool sendResult(int code, const QString &text = QString(), const QByteArray &extraJson = QByteArray());
    // The next whole frame; false on link loss, time-out, stop or a frame
    // error, and, when `endable`, when the server asked the session to end.
    bool readFrame(PcLinkFrameCodec::Frame *frame, int idleMs, bool endable = false);
    enum class Poll { Frame, Nothing, Failed };
    // At most one bounded read of the link: a whole frame, nothing yet, or
    // link loss / frame error.
    Poll pollFrame(PcLinkFrameCodec::Frame *frame);
    void post(TransferEvent::eEventType type, int value);

    BaseDriver *m_link;
    bool m_network;
    QString m_peer;
    QObject *m_receiver;
    std::function<bool()> m_stopping;
    std::function<bool()> m_peerGone;
    int m_maxFrame;
    PcLinkFrameCodec m_codec;
    QByteArray m_chunk;
    QByteArray m_nonce;
    int m_user = -1;
    bool m_frameError = false;
    bool m_idleExpired = false;
    PcLinkActivity *m_activity = nullptr;
};

#endif
