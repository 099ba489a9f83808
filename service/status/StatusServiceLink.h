#ifndef STATUSSERVICELINK_H
#define STATUSSERVICELINK_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

struct ComPortInfo;

// What the status thread needs of the tag-value service. The service (or a
// test) derives from it; every operation is called on the status thread, so
// implementations guard what they share with other threads. The defaults
// stand for a service that has none of it.
class StatusServiceLink
{
public:
    static constexpr int IotValueBlockBytes = 1682;

    virtual ~StatusServiceLink();

    // True when a user operation happened since the last call (the service's
    // no-user-operation flag); the flag is cleared by the call.
    virtual bool takeUserOperation();
    // Copies the IoT value block of setRuntimeServerData (IotValueBlockBytes
    // bytes) into `out`; false (and `out` untouched) when there is none.
    virtual bool copyIotValueBlock(quint8 *out);
    // handleSystemAlarm(id, connectName, content) of the service.
    virtual void raiseSystemAlarm(int id, const QString &connectName, const QString &content);
    // CommInterFace::resetConnectionErrors(): the command word 9999 was set.
    virtual void resetConnectionErrors();
    // iot_det_all_ip: whether a network connection uses this IPv4 address
    // (first octet in the highest byte).
    virtual bool isConnectionAddress(quint32 address);
    // comPortConfig(port) of the connection interface (port 1 to 3).
    virtual bool comPortConfig(int port, ComPortInfo *out);
    // Sends an IoT command frame (IOTProtocol::packCmd(0, command, payload, 1)).
    virtual void sendIotCommand(quint16 command, const QByteArray &payload);
};

#endif
