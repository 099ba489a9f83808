#ifndef HMISERVICESTATUSLINK_H
#define HMISERVICESTATUSLINK_H

#include "StatusServiceLink.h"

#include <QtCore/QMutex>

#include <array>

class HMIService;

// The status thread's link to the running tag-value service: the
// no-user-operation flag, system alarms and the connection interface of
// `service`, plus the IoT value block that the runtime program hands in
// (setRuntimeServerData forwards to setIotValueBlock).
class HMIServiceStatusLink : public StatusServiceLink
{
public:
    explicit HMIServiceStatusLink(HMIService &service) : m_service(service) {}

    // Copies IotValueBlockBytes bytes (any thread).
    void setIotValueBlock(const void *block);

    bool takeUserOperation() override;
    bool copyIotValueBlock(quint8 *out) override;
    void raiseSystemAlarm(int id, const QString &connectName, const QString &content) override;
    void resetConnectionErrors() override;
    bool isConnectionAddress(quint32 address) override;
    bool comPortConfig(int port, ComPortInfo *out) override;
    void sendIotCommand(quint16 command, const QByteArray &payload) override;

private:
    HMIService &m_service;
    QMutex m_blockLock;
    std::array<quint8, IotValueBlockBytes> m_iotBlock{};
    bool m_hasIotBlock = false;
};

#endif
