/*
 * Holds the behaviour shared by devices that can also run over a multi-screen network link: the
 * link's properties, the open sequence and the link's own transfer calls. open() refuses while the
 * multi-screen flag is set and otherwise leaves the work to openLine(), recording the outcome in
 * lastError either way.
 */
#include "MultiScreenPhyDevice.h"
#include "PanelDebug.h"

namespace {

constexpr int kMultiScreenReadMs = 100;

} // namespace

void MultiScreenPhyDevice::addLinkProperties()
{
    addProperty("DevType", 0);
    addProperty("multiscreenFlag", 0);
    addProperty("remote_ip", QStringLiteral("192.168.0.100"));
    addProperty("remote_port", 502);
    addProperty("multiscreen_master", 0);
    addProperty("protocol_id", -1);
}

BaseDriver::flushMod MultiScreenPhyDevice::flushMode(int mode)
{
    // Modes outside the range FlushInput to FlushBoth fall back to flushing both directions.
    return (mode >= BaseDriver::FlushInput && mode <= BaseDriver::FlushBoth)
        ? BaseDriver::flushMod(mode) : BaseDriver::FlushBoth;
}

bool MultiScreenPhyDevice::open()
{
    if (multiScreen()) {
        // the multi-screen link to a master panel is not part of this build
        PANEL_DEBUG << shortName() << "multi-screen mode is not available";
        lastError = UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
        return false;
    }
    const bool opened = openLine();
    lastError = opened ? UDRuntime::Error() : UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
    return opened;
}

bool MultiScreenPhyDevice::setProperty(const char *name, const QVariant &value)
{
    // The base class decides first; a value it rejects must not change the cached flag.
    if (!PhysicalDevice::setProperty(name, value))
        return false;
    if (qstrcmp(name, "multiscreenFlag") == 0)
        m_multiScreen = value.toInt() != 0;
    return true;
}

int MultiScreenPhyDevice::multiScreenWrite(const void *data, int size, int ackLen)
{
    return m_frame.write(m_net, data, size, ackLen);
}

int MultiScreenPhyDevice::selectRead(void *buffer, int size)
{
    return m_net.selectRead(buffer, size, kMultiScreenReadMs);
}
