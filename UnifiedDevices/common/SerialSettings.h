#ifndef UDRUNTIME_SERIALSETTINGS_H
#define UDRUNTIME_SERIALSETTINGS_H

#include "UartDriver.h"

#include <QByteArray>
#include <QVariant>

// Conversions between a device's serial properties ("timeout", "baudRate", "parity",
// "dataBits", "stopBits", "flowControl", "mode") and the UART driver's configuration record.
// Texts are compared upper-cased: parity "NONE", "ODD", "EVEN"; flow control "OFF",
// "HARDWARE", "XONXOFF"; mode "RS232", "RS485", "RS422". Stop bits are 1 or 2.
// A value outside these is refused: the record (or the device) is left unchanged.
namespace UDRuntime {

class UDDevice;

// Fills the record from the device's declared serial properties; an undeclared one keeps
// the record's field. False (record unchanged) when a property holds a value outside the above.
bool devToUartCfg(UDDevice *dev, UartDriver::tagConfigInfo &cfg);
// Applies one property; any other name leaves the record unchanged and is not an error.
// False (record unchanged) for a serial property with a value outside the above.
bool propertyToUartCfg(const QByteArray &name, const QVariant &value, UartDriver::tagConfigInfo &cfg);
// Writes the record into the device's properties ("Even"/"Odd"/"None", "Off"/"Hardware"/
// "XonXoff", stop bits 1 or 2). The device keeps its own line mode (stored upper-cased):
// the port's wiring is not changed by a framing change. False (device unchanged) when the
// record's parity or flow control has no text.
bool setUartCfgToDev(UDDevice *dev, const UartDriver::tagConfigInfo &cfg);

} // namespace UDRuntime

#endif // UDRUNTIME_SERIALSETTINGS_H
