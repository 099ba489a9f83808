/*
 * Gives the service operations do-nothing defaults: queries answer false and leave their output
 * alone, commands are dropped, so a derived service overrides just what it supports.
 */
#include "StatusServiceLink.h"

StatusServiceLink::~StatusServiceLink() = default;

bool StatusServiceLink::takeUserOperation()
{
    return false;
}

bool StatusServiceLink::copyIotValueBlock(quint8 *out)
{
    Q_UNUSED(out);
    return false;
}

void StatusServiceLink::raiseSystemAlarm(int id, const QString &connectName, const QString &content)
{
    Q_UNUSED(id);
    Q_UNUSED(connectName);
    Q_UNUSED(content);
}

void StatusServiceLink::resetConnectionErrors()
{
}

bool StatusServiceLink::isConnectionAddress(quint32 address)
{
    Q_UNUSED(address);
    return false;
}

// On false, writeSerialPortBlocks() leaves that port's registers unwritten.
bool StatusServiceLink::comPortConfig(int port, ComPortInfo *out)
{
    Q_UNUSED(port);
    Q_UNUSED(out);
    return false;
}

void StatusServiceLink::sendIotCommand(quint16 command, const QByteArray &payload)
{
    Q_UNUSED(command);
    Q_UNUSED(payload);
}
