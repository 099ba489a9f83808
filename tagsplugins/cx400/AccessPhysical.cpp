/*
 * Holds the tag library's connection handle for one CX400TagsAccess. open() reads address and
 * log-on settings from the owner at each call, so changed properties take effect on the next
 * connect. The owner passes handle() to its library calls, and 0 means there is no link.
 */
#include "AccessPhysical.h"

#include "CX400TagsAccess.h"
#include "EipLog.h"

// Only stores the owner: this object is created in the owner's initializer list, before the owner
// has added its properties.
AccessPhysical::AccessPhysical(CX400TagsAccess *owner)
    : m_owner(owner)
{
    addProperty("ip", QStringLiteral("192.168.1.100"));
    addProperty("DevType", 0);
}

AccessPhysical::~AccessPhysical()
{
    close();
}

bool AccessPhysical::open()
{
    const QString address = m_owner->propertyValue("URLAddress").toString();
    setProperty("ip", address);
    const QByteArray target = address.toUtf8();
    int error = 0;
    const QByteArray user = m_owner->propertyValue("User Name").toString().toUtf8();
    QByteArray password = m_owner->propertyValue("User Password").toString().toUtf8();
    const bool verified = m_owner->propertyValue("VerificationType").toBool();
    // A verified connect the project asks for never becomes the plain one:
    // the controller would take the panel for someone else, and nobody would know.
    if (verified && (user.isEmpty() || password.isEmpty())) {
        // Kind 1 is the kind the owner treats as a link fault.
        lastError = UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
        EipLog::plain(QStringLiteral("Connect To PLC[%1] refused: \"VerificationType\" asks for a verified connect, "
                                     "but the %2 is empty (no plain connect)")
                          .arg(address, user.isEmpty() ? QStringLiteral("\"User Name\"")
                                                       : QStringLiteral("\"User Password\"")));
        return false;
    }
    if (verified) {
        m_handle = ConnectToDeviceWithVerification(target.constData(), 1, m_connectTimeout, user.constData(),
                                                   password.constData(), &error);
        // Overwrites the local copy, which the connect call has finished with by now.
        password.fill('\0');
    } else {
        m_handle = ConnectToDeviceWithTimeout(target.constData(), 1, m_connectTimeout, &error);
    }
    if (m_handle != 0) {
        lastError = UDRuntime::Error();
        return true;
    }
    lastError = UDRuntime::Error(1, error);
    EipLog::plain(QStringLiteral("Connect To PLC[%1] failed,error id:%2").arg(address).arg(error));
    return false;
}

void AccessPhysical::close()
{
    if (m_handle != 0)
        DisconnectFromDevice(m_handle);
    // Zeroing the handle makes a second close(), such as the destructor's, do nothing.
    m_handle = 0;
}
