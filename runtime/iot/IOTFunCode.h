#ifndef IOTFUNCODE_H
#define IOTFUNCODE_H

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include "IOTSysValueBlock.h"
#include "IOTTagReader.h"
#include "IOTTagTable.h"

#include <memory>

class IOTTimerThread;
class QTimer;
struct IOTPackage;

// The runtime's side of the IoT module link (IOTProtocol): it answers the
// module's commands, sends the frames the panel starts itself (module reboot,
// wait acknowledgement, alarm records, link changes, start-up notices),
// watches the module's heartbeat and turns its error reports into system
// alarms and "IotSysErr" messages for the supervisor. A GUI-thread singleton,
// made on IoT device types only.
class IOTFunCode : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSysValueBytes = IOTSysValueBlock::kBytes;
    static constexpr int kHeartbeatCheckMs = 30000;

    // The networks of the module's last Wi-Fi scan, for the Wi-Fi item's list.
    static QString wifiNamesPath();

    static IOTFunCode *instance();
    static void SetClean();

    // Frames the panel starts (sequence 0, request flag set).
    void RebootIot();
    void WaitIotArk();
    void SetNTP();
    void GetIotSysValue(QByteArray &out) const;

    // The reboot requests sent since start (the quit dialog's choice is checked by it).
    int rebootRequests() const { return m_rebootRequests; }
    // Checks after which the heartbeat is given up for now and the module's
    // service restarted.
    static constexpr int kRestartAfterChecks = 20;

public slots:
    // Handles and deletes the package, whatever its command.
    void slot_HandlerCmd(IOTPackage *package);
    void slot_checkHeartbeat();
    void slot_Heartbeat();
    // One alarm record (little-endian stream: int32 id, connection name,
    // text, date, time, int8 state), reported to the module.
    void slot_SendUpPLCErr(QByteArray *record);

private:
    struct Command
    {
        quint16 code;
        void (IOTFunCode::*handle)(const IOTPackage &);
    };

    IOTFunCode();
    ~IOTFunCode() override;

    void sendStartupFrames();
    void start(quint16 command, QByteArray data);
    void answer(const IOTPackage &package, quint16 command, QByteArray data);
    void answerByte(const IOTPackage &package, quint16 command, char byte);
    void raiseAlarm(int id, const QString &text);

    void handleReboot(const IOTPackage &package);
    void handleLogOnly(const IOTPackage &package);
    void handleRemoteDebug(const IOTPackage &package);
    void handleErrorReport(const IOTPackage &package);
    void handleSysValues(const IOTPackage &package);
    void handleDiscard(const IOTPackage &package);
    void handleConnections(const IOTPackage &package);
    void handleHeartbeat(const IOTPackage &package);
    void handleWifiScan(const IOTPackage &package);
    void handleNetworkSettings(const IOTPackage &package);
    void handleDnsSettings(const IOTPackage &package);
    void handleNetworkReport(const IOTPackage &package);
    void handleTagList(const IOTPackage &package);
    void handleSubscribe(const IOTPackage &package);
    void handleUnsubscribe(const IOTPackage &package);
    void handleReadTags(const IOTPackage &package);
    void handleWriteTags(const IOTPackage &package);
    void uploadSubscribed(const QVector<IOTTagInfo> &entries);

    static const Command kCommands[];

    QTimer *m_heartbeatTimer = nullptr;
    QDateTime m_lastHeartbeat;
    // Missed checks in a row; -1 while the heartbeat alarm stands.
    int m_missedChecks = 0;
    IOTSysValueBlock m_sysValues;
    int m_rebootRequests = 0;
    // The thread and the reads use the table: it goes first.
    IOTTagTable m_tags;
    IOTTagReader m_reads{ m_tags };
    std::unique_ptr<IOTTimerThread> m_uploads;
};

#endif
