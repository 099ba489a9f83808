/*
 * Passes the status thread's requests on to the service, its connection interface or the IoT
 * protocol. Only the IoT value block is held here: one caller stores it, another copies it out,
 * and a mutex keeps either from seeing a half-written block.
 */
#include "HMIServiceStatusLink.h"

#include "CommInterFace.h"
#include "HMIService.h"
#include "IOTProtocol.h"

#include <cstring>

void HMIServiceStatusLink::setIotValueBlock(const void *block)
{
    // A null block leaves the last stored one in place.
    if (!block)
        return;
    QMutexLocker guard(&m_blockLock);
    std::memcpy(m_iotBlock.data(), block, m_iotBlock.size());
    m_hasIotBlock = true;
}

bool HMIServiceStatusLink::copyIotValueBlock(quint8 *out)
{
    QMutexLocker guard(&m_blockLock);
    // Until a first block has been stored, out stays untouched.
    if (!m_hasIotBlock)
        return false;
    std::memcpy(out, m_iotBlock.data(), m_iotBlock.size());
    return true;
}

bool HMIServiceStatusLink::takeUserOperation()
{
    return m_service.takeNoUserOperationTimeStatus();
}

void HMIServiceStatusLink::raiseSystemAlarm(int id, const QString &connectName, const QString &content)
{
    m_service.handleSystemAlarm(id, connectName, content);
}

void HMIServiceStatusLink::resetConnectionErrors()
{
    // The service may have no connection interface; the reset is then skipped.
    if (CommInterFace *face = m_service.commInterFace())
        face->resetConnectionErrors();
}

bool HMIServiceStatusLink::isConnectionAddress(quint32 address)
{
    return m_service.iot_det_all_ip(int(address));
}

bool HMIServiceStatusLink::comPortConfig(int port, ComPortInfo *out)
{
    CommInterFace *face = m_service.commInterFace();
    return face && face->comPortConfig(port, out);
}

void HMIServiceStatusLink::sendIotCommand(quint16 command, const QByteArray &payload)
{
    // A frame the panel starts: sequence 0, the request flag set.
    QByteArray data = payload;
    IOTProtocol::instance()->packCmd(0, command, data, 1);
}
