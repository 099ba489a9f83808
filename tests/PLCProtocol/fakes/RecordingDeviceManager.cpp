/*
 * Hands out frames and containers from pools that own them for the manager's whole life, and
 * records device errors and tag notifications for the tests to read. Released objects go to free
 * lists of raw pointers and are reused before anything new is allocated, so a pointer kept after
 * its release may already belong to another plan.
 */
#include "RecordingDeviceManager.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "ZLinkCmd.h"

#include <iterator>

RecordingDeviceManager::RecordingDeviceManager() = default;

RecordingDeviceManager::~RecordingDeviceManager() = default;

void RecordingDeviceManager::updateDeviceError(int, const UDRuntime::Error &error, UDRuntime::CMDContainer *)
{
    m_deviceErrors.append(error);
}

void RecordingDeviceManager::tagUpdated(CmdOPType, UDRuntime::TagNode *)
{
    ++m_updates;
}

UDRuntime::AbstractCmd *RecordingDeviceManager::newCmd(int cmdType)
{
    // Link frames and plain frames are pooled apart, as the runtime does.
    for (auto it = m_freeCmds.rbegin(); it != m_freeCmds.rend(); ++it) {
        if ((*it)->cmdType() != cmdType)
            continue;
        UDRuntime::AbstractCmd *cmd = *it;
        // A reverse iterator's base() points one element past the one it names, so next(it).base()
        // is this element; erasing it.base() would remove its neighbour or hit the end.
        m_freeCmds.erase(std::next(it).base());
        return cmd;
    }
    if (cmdType == ZLinkCmd::LinkCmdType)
        m_cmds.push_back(std::make_unique<ZLinkCmd>());
    else
        m_cmds.push_back(std::make_unique<UDRuntime::AbstractCmd>());
    return m_cmds.back().get();
}

void RecordingDeviceManager::releaseCmd(UDRuntime::AbstractCmd *cmd)
{
    if (cmd == nullptr)
        return;
    cmd->clear();
    cmd->setContainer(nullptr);
    cmd->setSendDataSize(0);
    cmd->setAckLen(0);
    m_freeCmds.push_back(cmd);
}

UDRuntime::CMDContainer *RecordingDeviceManager::newContainer()
{
    ++m_containersInUse;
    if (!m_freeContainers.empty()) {
        UDRuntime::CMDContainer *c = m_freeContainers.back();
        m_freeContainers.pop_back();
        return c;
    }
    m_containers.push_back(std::make_unique<UDRuntime::CMDContainer>());
    return m_containers.back().get();
}

void RecordingDeviceManager::releaseContainer(UDRuntime::CMDContainer *&container)
{
    if (container == nullptr)
        return;
    // The frames go back while the container still lists them, ahead of reset().
    for (int i = 0; i < container->cmdCount(); ++i)
        releaseCmd(container->cmdAt(i));
    container->reset();
    m_freeContainers.push_back(container);
    --m_containersInUse;
    // The parameter is a reference: the caller's pointer becomes null, and a second release
    // through it leaves the in-use count alone.
    container = nullptr;
}

void RecordingDeviceManager::releaseContainers(QVector<UDRuntime::CMDContainer *> &containers)
{
    for (UDRuntime::CMDContainer *&c : containers)
        releaseContainer(c);
    containers.clear();
}

void RecordingDeviceManager::clearRecords()
{
    m_deviceErrors.clear();
    m_updates = 0;
}
