#ifndef MULTISCREENPHYDEVICE_H
#define MULTISCREENPHYDEVICE_H

#include "MultiScreenFrame.h"
#include "NetClientDriver.h"
#include "PhysicalDevice.h"

// What the serial and network transports share: either may be switched to
// the multi-screen link to a master panel, which always runs over the network.
class MultiScreenPhyDevice : public UDRuntime::PhysicalDevice
{
public:
    // Opens the device's own line, or, switched to multi-screen mode, the link to
    // the master panel (introduction answered by FF FF FF within 1000 ms).
    bool open() override;
    // Keeps the multi-screen flag at hand: it is asked before every exchange.
    bool setProperty(const char *name, const QVariant &value) override;

    int multiScreenWrite(const void *data, int size, int ackLen) override;
    int selectRead(void *buffer, int size) override;

protected:
    // The link properties both transports carry, added after their own ones.
    void addLinkProperties();
    bool multiScreen() const { return m_multiScreen; }
    // An unknown flush mode empties both directions.
    static BaseDriver::flushMod flushMode(int mode);
    virtual bool openLine() = 0;

    NetClientDriver m_net;

private:
    MultiScreenFrame m_frame;
    bool m_multiScreen = false;
};

#endif
