/*
 * Sets the connection's two names and answers the tag operations with fixed refusals, so that no
 * command is built, packed or accepted here. The full key is a fixed prefix followed by the driver
 * name, hence a renamed driver also gets a new key. Subclasses supply the device type and the
 * legacy number.
 */
#include "FreeProtocolDevice.h"

FreeProtocolDevice::FreeProtocolDevice(int id, const QByteArray &driverName)
    : UDRuntime::BlockFrameDevice(id)
{
    setShortName(driverName);
    setFullKey(QByteArrayLiteral("BlockFrameDevice.Velanta.") + driverName);
}

FreeProtocolDevice::~FreeProtocolDevice() = default;

bool FreeProtocolDevice::tagPhysicalInfo(const UDRuntime::TagNode *, CmdOPType, AddrTypeInfo &) const
{
    return false;
}

bool FreeProtocolDevice::makeCmd(const UDRuntime::CmdMakeInfo &, QVector<UDRuntime::CMDContainer *> &, bool)
{
    return false;
}

bool FreeProtocolDevice::handleCmd(UDRuntime::CMDContainer &)
{
    return false;
}

int FreeProtocolDevice::protocolId() const
{
    return -1;
}

void FreeProtocolDevice::cmdResult(UDRuntime::AbstractCmd *, UDRuntime::Error *, unsigned char *, int)
{
}

bool FreeProtocolDevice::packCmd(UDRuntime::AbstractCmd *, const void *, int, bool)
{
    return false;
}

// Reports 0 bytes, as a read that brought nothing would.
int FreeProtocolDevice::recvAnswer(UDRuntime::AbstractCmd *, unsigned char *, int)
{
    return 0;
}

bool FreeProtocolDevice::checkAnswer(UDRuntime::AbstractCmd *, unsigned char *, int, int *)
{
    return false;
}
