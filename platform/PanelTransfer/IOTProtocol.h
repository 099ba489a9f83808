#ifndef IOTPROTOCOL_H
#define IOTPROTOCOL_H

#include "PanelTransferGlobal.h"
#include <QtCore/QByteArray>
#include <QtCore/QObject>

// One frame of the IoT module: its command code, a sequence number and the
// payload.
struct IOTPackage
{
    quint16 command = 0;
    quint16 sequence = 0;
    QByteArray payload;
};

// The frame codec of the IoT module link on IoT boards. The module link
// itself is not part of a host build: packCmd refuses (-1) and nothing is
// ever received, so the callers' IoT paths stay inert.
class PANELTRANSFER_EXPORT IOTProtocol : public QObject
{
    Q_OBJECT

public:
    static IOTProtocol *instance();
    static void SetClean_s();

    // (frame kind, command code, payload, flags): 0 when queued for the
    // module, -1 when there is no module link.
    int packCmd(unsigned short kind, unsigned short command, QByteArray &payload, int flags);

signals:
    void signal_filterCmd(IOTPackage *package);

private:
    IOTProtocol() = default;
};

// The IoT module's UDP side on IoT boards; inert where there is no module.
class PANELTRANSFER_EXPORT UdpServer : public QObject
{
    Q_OBJECT

public:
    static UdpServer *instance();
    static void SetClear_s();

private:
    UdpServer() = default;
};

#endif
