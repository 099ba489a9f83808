#ifndef UDRUNTIME_ABSTRACTCMD_H
#define UDRUNTIME_ABSTRACTCMD_H

#include "AbstractTag.h"
#include "CmdOPType.h"

#include <QByteArray>

namespace UDRuntime {

class CMDContainer;
class CommunicationDevice;

// One request frame of a planned block: its own part of the block, the
// frame bytes and the expected answer length. Frames are pooled by the
// device manager and reused; the byte storage keeps its capacity.
class AbstractCmd : public AbstractTag
{
public:
    AbstractCmd();
    virtual ~AbstractCmd();

    AbstractCmd(const AbstractCmd &) = delete;
    AbstractCmd &operator=(const AbstractCmd &) = delete;

    virtual int cmdType() const;        // selects the manager's frame pool
    virtual void setUpdating(bool on);
    virtual void clear();

    unsigned char *sendData() { return storage(); }
    const unsigned char *sendData() const { return storage(); }
    unsigned char sendDataAt(int i) const;
    int sendDataSize() const { return m_sendDataSize; }
    void setSendDataSize(int n);
    void setSendData(const void *data, int n);
    int ackLen() const { return m_ackLen; }
    void setAckLen(int n) { m_ackLen = n; }

    CMDContainer *cmdContainer() const { return m_container; }
    void setContainer(CMDContainer *c) { m_container = c; }

    CommunicationDevice *commDev() const;
    CmdOPType operationType() const;
    quint8 priority() const;
    bool isTimeToCycle() const;
    // Re-initialises the owning container with op: the whole block changes.
    void setOperationType(CmdOPType op);
    bool isReadCmd() const;

private:
    // Most request frames are short: their bytes live inside the frame, a
    // longer one gets a heap block of its own (freed by the destructor). The
    // storage only grows, so a pooled frame keeps its capacity between plans.
    static constexpr int kInlineBytes = 16;
    unsigned char *storage() { return m_capacity > kInlineBytes ? m_heap : m_inline; }
    const unsigned char *storage() const { return m_capacity > kInlineBytes ? m_heap : m_inline; }

    CMDContainer *m_container = nullptr;
    union {
        unsigned char m_inline[kInlineBytes] = {};
        unsigned char *m_heap;   // m_capacity bytes when beyond kInlineBytes
    };
    qint32 m_sendDataSize = 0;
    qint32 m_ackLen = 0;
    qint32 m_capacity = kInlineBytes;
};

} // namespace UDRuntime

#endif
