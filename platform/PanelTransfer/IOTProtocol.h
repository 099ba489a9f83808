#ifndef IOTPROTOCOL_H
#define IOTPROTOCOL_H

#include "IOTPackage.h"
#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>

class IOTImmediateHandler;

// The frame codec of the IoT module link (IOTFrameCodec over UdpServer):
// frames go out from any thread; frames from the module come out of
// signal_filterCmd in the thread of the application, the receiver owning
// the package, unless the immediate handler answered it in the receiving
// thread already. The link is up only where UdpServer is bound (A40i IoT
// boards); elsewhere packCmd and packData refuse with -1.
class PANELTRANSFER_EXPORT IOTProtocol : public QObject
{
    Q_OBJECT

public:
    // Made on first use, from any thread, living in the application's thread;
    // on an A40i IoT device type its first use binds the link.
    static IOTProtocol *instance();
    // The codec if it was made, without making it.
    static IOTProtocol *existing();
    static void SetClean_s();

    // (sequence, command code, payload, request flag): 0 when the frame went
    // out, -1 without a link, for a payload longer than a frame may carry, or
    // when the socket refused it. Any thread.
    int packCmd(unsigned short sequence, unsigned short command, QByteArray &payload, int request);
    // The same as a real-time data frame.
    int packData(unsigned short sequence, unsigned short command, QByteArray &payload);
    bool hasLink() const;
    // Milliseconds since the module's last frame, -1 when none came yet.
    qint64 msSinceModuleFrame() const;

    // A Wi-Fi or APN report (name, value) for the setting items.
    void updateWifiInfo(QString name, QString value);
    void APN_data_set(QString name, QString value);

    // The receiver that may answer frames where they arrive; null withdraws
    // it, returning once a call in progress has ended. Not owned.
    void setImmediateHandler(IOTImmediateHandler *handler);
    // The immediate handler's word on `command` (IOTImmediateHandler::onlyReads);
    // false without one. Any thread.
    bool onlyReads(quint16 command);

    // A frame UdpServer accepted, from its receiving thread: answered there
    // by the immediate handler, or copied, queued to this object's thread
    // and emitted there (a package no one takes is deleted).
    void deliver(const IOTPackage &package);

signals:
    void signal_filterCmd(IOTPackage *package);
    void signal_Wifi_info(QString &name, QString &value);
    void signal_APNData(QString &name, QString &value);

private:
    IOTProtocol();
    ~IOTProtocol() override;
    int send(quint8 flags, unsigned short sequence, unsigned short command, const QByteArray &payload);
    void emitPackage(IOTPackage *package);

    QMutex m_handlerLock;   // the immediate handler against its withdrawal
    IOTImmediateHandler *m_immediate = nullptr;
    // Packages queued to this object's thread and not yet handled there: a
    // frame is answered at once only when none is, or it could overtake them.
    std::atomic<int> m_waiting{ 0 };
};

#endif
