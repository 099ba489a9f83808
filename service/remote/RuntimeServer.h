#ifndef RUNTIMESERVER_H
#define RUNTIMESERVER_H

#include "RemoteCallRecords.h"
#include "ServerHMI.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVector>

class AbstractCaller;
class HMIService;

// The runtime's server of remote calls from the supervisor and its settings
// panel, on 127.0.0.1 (RemoteCallPacket::runtimeServerPort(), 5002 on a
// panel): "mountStatus" (removable disks taken over: mount flags, logging
// restarted on a new disk, system alarms, four register words at 9193) and
// "passthroughRequest" (a serial port lent to the supervisor for a PLC
// transfer, or taken back; answered 0 or 4). A status request (command 208)
// is answered with two zero bytes; an unknown call name is ignored.
//
// The calls run in the server's thread: the service's own state (logging,
// alarms) is reached through queued calls into the service's thread; the
// mount flags, the register memory and the port switch are safe from there.
class RuntimeServer : public ServerHMI
{
public:
    static constexpr int kBufferSize = 61440;
    static constexpr int kMountWordsAddress = 9193;
    static constexpr int kPassthroughDone = 0;
    static constexpr int kPassthroughRefused = 4;

    // `service` may be null (the calls then only answer).
    explicit RuntimeServer(HMIService *service);
    ~RuntimeServer() override;

    // Listens on RemoteCallPacket::runtimeServerPort(); a port that cannot be
    // had is a warning, the runtime runs on without the server.
    bool start();

    // The system alarms a mount record raises, SD card first: 100018 SD card
    // removed, 100017 inserted; 100021 the USB disk removed, else 100020 it
    // inserted. Word 2 tells of USB input devices (a code reader plugged in
    // or out): no disk alarm, no logging restart.
    static QVector<int> mountAlarms(const tagMountStatus &status);
    // The answer to a pass-through request: ports 1 to 3 only; while the
    // port's Modbus slave runs only taking the port back is agreed (and
    // nothing changes); otherwise `switchPort` (the port switch, nonzero on
    // success) decides.
    template <typename SwitchPort>
    static int passthroughAnswer(const PassthroughRequest &request, bool slaveRunning, SwitchPort switchPort)
    {
        if (request.port() < 1 || request.port() > 3)
            return kPassthroughRefused;
        if (slaveRunning)
            return request.lend() ? kPassthroughRefused : kPassthroughDone;
        return switchPort() != 0 ? kPassthroughDone : kPassthroughRefused;
    }

protected:
    void handleRequest(const QByteArray &packet) override;

private:
    void onMountStatus(const tagMountStatus &status);
    void onPassthrough(const PassthroughRequest &request);
    void addCaller(AbstractCaller *caller);

    HMIService *m_service;
    QHash<QString, AbstractCaller *> m_calls;   // written only while constructed and destroyed
};

#endif
