#ifndef RECORDINGREMOTESERVER_H
#define RECORDINGREMOTESERVER_H

#include "RemoteCallPacket.h"
#include "ServerHMI.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

// A runtime server of the supervisor's remote calls that keeps every named
// call it gets (name, payload) and answers "passthroughRequest" with the
// status the test sets; a status request is answered 0. Link PanelTransfer.
class RecordingServer : public ServerHMI
{
public:
    RecordingServer() : ServerHMI(RemoteCallPacket::kMaxPacketBytes) {}
    ~RecordingServer() override { stop(); }

    QList<QPair<QByteArray, QByteArray>> calls() const
    {
        QMutexLocker guard(&m_mutex);
        return m_calls;
    }
    // The payloads of the calls named `name`, in order.
    QList<QByteArray> payloads(const QByteArray &name) const
    {
        QList<QByteArray> found;
        for (const auto &call : calls()) {
            if (call.first == name)
                found.append(call.second);
        }
        return found;
    }
    void clear()
    {
        QMutexLocker guard(&m_mutex);
        m_calls.clear();
    }
    int passthroughStatus = 0;

protected:
    void handleRequest(const QByteArray &packet) override
    {
        if (quint8(packet.at(1)) == RemoteCallPacket::kCommandStatus) {
            const char zero[2] = { 0, 0 };
            sendCommonResponse(zero, 2);
            return;
        }
        QByteArray name;
        QByteArray payload;
        if (!RemoteCallPacket::parseNamedCall(packet, &name, &payload))
            return;
        {
            QMutexLocker guard(&m_mutex);
            m_calls.append({ name, payload });
        }
        if (name == "passthroughRequest") {
            const quint8 answer[2] = { quint8(passthroughStatus), 0 };
            sendCommonResponse(answer, 2);
        }
    }

private:
    mutable QMutex m_mutex;
    QList<QPair<QByteArray, QByteArray>> m_calls;
};

#endif
