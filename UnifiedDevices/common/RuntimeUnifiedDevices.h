#ifndef UDRUNTIME_UNIFIEDDEVICES_H
#define UDRUNTIME_UNIFIEDDEVICES_H

#include "UnifiedDevices.h"
#include "CmdOPType.h"
#include "Error.h"

#include <QMutex>
#include <QVector>

namespace UDRuntime {

class AbstractCmd;
class CMDContainer;
class TagNode;

// The running system as the device core sees it: waiting, error reporting, tag-change
// notification, the "is the connection still running" question and the pools of frames
// and containers. Every operation below may be called from any polling thread at once:
// implementations must be thread-safe.
class UnifiedDevices : public UD::UnifiedDevices
{
public:
    UnifiedDevices();
    ~UnifiedDevices() override;

    // The current manager when it is a runtime manager, else nullptr (the library's
    // default registry is installed: nothing runs).
    static UnifiedDevices *current();
    UnifiedDevices *runtimeManager() final { return this; }

    virtual void sleep(int ms) = 0;
    // No effect for an unknown device id.
    virtual void updateDeviceError(int deviceId, const Error &error, CMDContainer *container) = 0;
    virtual void tagUpdated(CmdOPType op, TagNode *node) = 0;
    // False for an unknown device id.
    virtual bool isDeviceRunning(int deviceId) = 0;
    // A fresh frame of the type (0 = plain AbstractCmd) with empty buffers.
    virtual AbstractCmd *newCmd(int cmdType) = 0;
    virtual void releaseCmd(AbstractCmd *cmd) = 0;
    // A container in the reset state.
    virtual CMDContainer *newContainer() = 0;
    // Takes the container's frames and the container back; sets the pointer to nullptr. Nothing for null.
    virtual void releaseContainer(CMDContainer *&container) = 0;
    // releaseContainer for each element, then empties the vector.
    virtual void releaseContainers(QVector<CMDContainer *> &containers) = 0;

    void init() {}
    void uninit() {}

protected:
    // Serialises registration in implementations (non-recursive).
    QMutex *mutex() { return &m_mutex; }

private:
    QMutex m_mutex;
};

} // namespace UDRuntime

#endif // UDRUNTIME_UNIFIEDDEVICES_H
