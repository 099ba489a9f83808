#ifndef RECORDINGDEVICEMANAGER_H
#define RECORDINGDEVICEMANAGER_H

#include "RuntimeUnifiedDevices.h"

#include <QList>
#include <QPair>

#include <memory>
#include <vector>

// The runtime device manager reduced to what one protocol device needs on
// one thread: pools that own every frame and container they hand out, no
// sleeping, and a record of the errors and tag notifications.
class RecordingDeviceManager : public UDRuntime::UnifiedDevices
{
public:
    RecordingDeviceManager();
    ~RecordingDeviceManager() override;

    void sleep(int) override {}
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *) override;
    void tagUpdated(CmdOPType op, UDRuntime::TagNode *node) override;
    bool isDeviceRunning(int) override { return true; }
    UDRuntime::AbstractCmd *newCmd(int cmdType) override;
    void releaseCmd(UDRuntime::AbstractCmd *cmd) override;
    UDRuntime::CMDContainer *newContainer() override;
    void releaseContainer(UDRuntime::CMDContainer *&container) override;
    void releaseContainers(QVector<UDRuntime::CMDContainer *> &containers) override;

    const QList<UDRuntime::Error> &deviceErrors() const { return m_deviceErrors; }
    int updateCount() const { return m_updates; }
    // Containers handed out and not yet taken back.
    int containersInUse() const { return m_containersInUse; }
    void clearRecords();

private:
    std::vector<std::unique_ptr<UDRuntime::AbstractCmd>> m_cmds;
    std::vector<std::unique_ptr<UDRuntime::CMDContainer>> m_containers;
    std::vector<UDRuntime::AbstractCmd *> m_freeCmds;
    std::vector<UDRuntime::CMDContainer *> m_freeContainers;
    QList<UDRuntime::Error> m_deviceErrors;
    int m_updates = 0;
    int m_containersInUse = 0;
};

#endif
