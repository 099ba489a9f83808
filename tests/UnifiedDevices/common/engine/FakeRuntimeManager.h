#ifndef FAKERUNTIMEMANAGER_H
#define FAKERUNTIMEMANAGER_H

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QVector>

#include <memory>
#include <vector>

// A runtime manager for engine tests: simple pools that count what is handed
// out, an instant sleep that sums the requested time, and records of every
// error report and tag notification. Installs itself for its lifetime.
class FakeRuntimeManager : public UDRuntime::UnifiedDevices
{
public:
    struct Notice
    {
        CmdOPType op;
        UDRuntime::TagNode *node;
        UDRuntime::Error readError;
        UDRuntime::Error writeError;
    };

    FakeRuntimeManager();
    ~FakeRuntimeManager() override;

    void sleep(int ms) override;
    void updateDeviceError(int deviceId, const UDRuntime::Error &error, UDRuntime::CMDContainer *container) override;
    void tagUpdated(CmdOPType op, UDRuntime::TagNode *node) override;
    bool isDeviceRunning(int deviceId) override;
    UDRuntime::AbstractCmd *newCmd(int cmdType) override;
    void releaseCmd(UDRuntime::AbstractCmd *cmd) override;
    UDRuntime::CMDContainer *newContainer() override;
    void releaseContainer(UDRuntime::CMDContainer *&container) override;
    void releaseContainers(QVector<UDRuntime::CMDContainer *> &containers) override;

    int cmdsOut() const { return m_cmdsOut; }
    int containersOut() const { return m_containersOut; }
    int cmdsCreated() const { return int(m_cmds.size()); }
    int containersCreated() const { return int(m_containers.size()); }

    bool running = true;
    qint64 sleptMs = 0;
    QVector<UDRuntime::Error> errors;
    QVector<Notice> notices;

private:
    std::vector<std::unique_ptr<UDRuntime::AbstractCmd>> m_cmds;
    std::vector<UDRuntime::AbstractCmd *> m_freeCmds;
    std::vector<std::unique_ptr<UDRuntime::CMDContainer>> m_containers;
    std::vector<UDRuntime::CMDContainer *> m_freeContainers;
    int m_cmdsOut = 0;
    int m_containersOut = 0;
};

#endif
