/*
 * Stands in for the engine's runtime manager so that tests can see its side effects. Frames and
 * containers are owned by the unique_ptr vectors for the manager's whole life; the free lists only
 * hold borrowed pointers for reuse. The out counters rise on handing out and fall on release, so
 * zero means that everything came back.
 */
#include "FakeRuntimeManager.h"

using namespace UDRuntime;

FakeRuntimeManager::FakeRuntimeManager()
{
    UD::UnifiedDevices::setUd(this);
}

FakeRuntimeManager::~FakeRuntimeManager()
{
    UD::UnifiedDevices::setUd(nullptr);
}

void FakeRuntimeManager::sleep(int ms)
{
    sleptMs += ms;
}

void FakeRuntimeManager::updateDeviceError(int, const Error &error, CMDContainer *)
{
    errors.append(error);
}

void FakeRuntimeManager::tagUpdated(CmdOPType op, TagNode *node)
{
    // The errors are copied now, because a later step may overwrite them on the same tag.
    notices.append({ op, node, node->readError, node->writeError });
}

bool FakeRuntimeManager::isDeviceRunning(int)
{
    return running;
}

AbstractCmd *FakeRuntimeManager::newCmd(int)
{
    ++m_cmdsOut;
    if (!m_freeCmds.empty()) {
        AbstractCmd *cmd = m_freeCmds.back();
        m_freeCmds.pop_back();
        return cmd;
    }
    m_cmds.emplace_back(new AbstractCmd);
    return m_cmds.back().get();
}

void FakeRuntimeManager::releaseCmd(AbstractCmd *cmd)
{
    if (!cmd)
        return;
    // Cleared before pooling, so the next user starts without old send data, answer length or
    // container.
    cmd->reset();
    cmd->setSendDataSize(0);
    cmd->setAckLen(0);
    cmd->setContainer(nullptr);
    m_freeCmds.push_back(cmd);
    --m_cmdsOut;
}

CMDContainer *FakeRuntimeManager::newContainer()
{
    ++m_containersOut;
    if (!m_freeContainers.empty()) {
        CMDContainer *c = m_freeContainers.back();
        m_freeContainers.pop_back();
        return c;
    }
    m_containers.emplace_back(new CMDContainer);
    return m_containers.back().get();
}

void FakeRuntimeManager::releaseContainer(CMDContainer *&container)
{
    if (!container)
        return;
    // The frames go back first, while the container still lists them.
    for (int i = 0; i < container->cmdCount(); ++i)
        releaseCmd(container->cmdAt(i));
    container->reset();
    m_freeContainers.push_back(container);
    --m_containersOut;
    container = nullptr;
}

void FakeRuntimeManager::releaseContainers(QVector<CMDContainer *> &containers)
{
    for (CMDContainer *&c : containers)
        releaseContainer(c);
    containers.clear();
}
