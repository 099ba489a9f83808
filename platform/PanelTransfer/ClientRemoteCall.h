#ifndef CLIENTREMOTECALL_H
#define CLIENTREMOTECALL_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>

// The supervisor's remote calls into the runtime program's runtime server
// on 127.0.0.1 (RemoteCallPacket on the wire). Every call opens a connection
// of its own and every wait on it (connect, send, answer) is bounded by the
// time-out, so one object may serve several threads.
class PANELTRANSFER_EXPORT ClientRemoteCall
{
public:
    static constexpr int kDefaultTimeoutMs = 1000;

    // port 0: RemoteCallPacket::runtimeServerPort() at each call.
    explicit ClientRemoteCall(quint16 port = 0, int timeoutMs = kDefaultTimeoutMs);

    quint16 port() const;
    int timeoutMs() const { return m_timeoutMs; }

    // True when the runtime server answered the status request in time.
    bool checkRuntimeStatus() const;

    // Calls `name` with `size` bytes of `data`. With `waitAnswer` it waits
    // for the answer and copies at most `replySize` of its bytes into
    // `reply`; the number copied, or -1 when nothing (or no answer) came.
    // Without it the call returns 0 once the request is sent, -1 when it
    // could not be.
    int remoteCall(const char *name, const void *data, int size, bool waitAnswer, void *reply, int replySize) const;

    // Lends serial port `port` (1 to 3) to the supervisor (`lend` true) or
    // takes it back: the runtime's status answer (0 done, 4 refused), -1
    // when the runtime did not answer.
    int passthroughRequest(int port, bool lend) const;

private:
    // Sends one packet and, when asked, reads one answer packet.
    bool exchange(const QByteArray &packet, bool waitAnswer, QByteArray *answer) const;

    quint16 m_port;
    int m_timeoutMs;
};

#endif
