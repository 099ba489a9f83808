#ifndef ZLINKCMD_H
#define ZLINKCMD_H

#include "AbstractCmd.h"

// Request frame of the link-list protocols: the engine keeps in it the
// sequence number of its tag list and its header mode. Made by the device
// manager's link frame pool (newCmd(1)); plug-in devices read and set its
// updating flag, so it lives beside the other frames.
class ZLinkCmd : public UDRuntime::AbstractCmd
{
public:
    ZLinkCmd() = default;
    ~ZLinkCmd() override;

    enum { LinkCmdType = 1 };

    int cmdType() const override;
    void setUpdating(bool on) override;
    // Back to a fresh frame's link fields.
    void clear() override;

    qint16 sequence = -1;
    bool updating = false;
    bool longHeader = false;
    quint8 flags = 0;
};

#endif
