/*
 * Presents the owner's connection as a link that can be opened, polled and closed. Opening passes
 * the owner's settings to its engine and keeps the outcome in a flag, which isOpen clears once the
 * owner sees the connection ended. The transfer methods touch no buffer, because values travel
 * through the engine's requests.
 */
#include "EipCommonPhysicalDev.h"

#include "EipCommonTagsAccess.h"
#include "EipLog.h"

EipCommonPhysicalDev::EipCommonPhysicalDev(EipCommonTagsAccess *owner)
    : m_owner(owner)
{
    addProperty("ip", QStringLiteral("192.168.1.100"));
    addProperty("Port", 44818);
    addProperty("TimeOut", 1000);
    addProperty("DevType", 0);
}

EipCommonPhysicalDev::~EipCommonPhysicalDev() = default;

bool EipCommonPhysicalDev::open()
{
    const QString address = m_owner->propertyValue("URLAddress").toString();
    // The settings are read from the owner's properties at each open, so a changed value takes
    // effect at the next one; the properties added in the constructor above are not used here.
    const int result = m_owner->openCommunication(address, m_owner->propertyValue("Port").toInt(),
                                                  m_owner->propertyValue("timeOut").toInt(),
                                                  m_owner->propertyValue("resendCounts").toInt(),
                                                  m_owner->propertyValue("commDelay").toInt());
    if (result != 0) {
        lastError = UDRuntime::Error(1, OpenFailedCode);
        EipLog::plain(QStringLiteral("Connect To PLC[%1] failed,error id=%2").arg(address).arg(result));
        m_opened = false;
        return false;
    }
    lastError = UDRuntime::Error();
    m_opened = true;
    return true;
}

void EipCommonPhysicalDev::close()
{
    m_opened = false;
}

// The scanner reports the connection's end as it happens: the link is then
// closed without waiting for an exchange to fail on it.
bool EipCommonPhysicalDev::isOpen()
{
    if (m_opened && m_owner->linkEnded())
        m_opened = false;
    return m_opened;
}

int EipCommonPhysicalDev::read(void *, int size)
{
    // Reports the full size as done and leaves the buffer as it was.
    return size;
}

int EipCommonPhysicalDev::write(const void *, int size)
{
    return size;
}

int EipCommonPhysicalDev::writeAndRead(const void *, int, void *, int *, int)
{
    return 0;
}

void EipCommonPhysicalDev::flush(int)
{
}

void EipCommonPhysicalDev::setTimeout(int, int)
{
}

int EipCommonPhysicalDev::multiScreenWrite(const void *, int size, int)
{
    return size;
}

int EipCommonPhysicalDev::selectRead(void *, int size)
{
    return size;
}
