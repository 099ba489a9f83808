/*
 * Converts serial settings between a device's properties and the UART record, using small tables
 * that pair each text with its code. Both functions that fill a record work on a copy and assign
 * it only after success, so a bad value cannot leave a half-changed record. devToUartCfg passes
 * each declared property through propertyToUartCfg, which keeps the accepted values in one place.
 */
#include "SerialSettings.h"

#include "UDDevice.h"

#include <array>

namespace UDRuntime {

namespace {

struct Code
{
    const char *text;     // upper-case form compared with the property
    const char *written;  // the form written into a device
    int value;
};

constexpr std::array<Code, 3> kParity{{{"NONE", "None", 0}, {"ODD", "Odd", 1}, {"EVEN", "Even", 2}}};
constexpr std::array<Code, 3> kFlowControl{{{"OFF", "Off", 0}, {"HARDWARE", "Hardware", 1}, {"XONXOFF", "XonXoff", 2}}};
constexpr std::array<Code, 3> kLineMode{{{"RS232", "RS232", 0}, {"RS485", "RS485", 1}, {"RS422", "RS422", 2}}};

template<size_t N>
bool codeOfText(const std::array<Code, N> &codes, const QVariant &value, int *out)
{
    // Trimming and upper-casing make the match tolerant: " even " becomes "EVEN" and yields 2.
    const QByteArray text = value.toString().trimmed().toUpper().toUtf8();
    for (const Code &c : codes) {
        if (text == c.text) {
            *out = c.value;
            return true;
        }
    }
    return false;
}

template<size_t N>
const char *textOfCode(const std::array<Code, N> &codes, int value)
{
    for (const Code &c : codes) {
        if (c.value == value)
            return c.written;
    }
    // A null result tells setUartCfgToDev that the record holds a code without a text.
    return nullptr;
}

bool toNumber(const QVariant &value, int *out)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // The output is written only after a successful conversion, so the caller's value survives a
    // bad one.
    if (ok)
        *out = n;
    return ok;
}

// The record's stop-bit field is 0 for one and 2 for two stop bits.
bool stopBitsOf(const QVariant &value, int *out)
{
    int bits = 0;
    if (!toNumber(value, &bits) || (bits != 1 && bits != 2))
        return false;
    *out = bits == 1 ? 0 : 2;
    return true;
}

bool dataBitsOf(const QVariant &value, int *out)
{
    bool ok = false;
    // The unsigned conversion refuses a text with a minus sign, such as "-8".
    const uint bits = value.toUInt(&ok);
    if (ok)
        *out = int(bits);
    return ok;
}

} // namespace

bool propertyToUartCfg(const QByteArray &name, const QVariant &value, UartDriver::tagConfigInfo &cfg)
{
    UartDriver::tagConfigInfo next = cfg;
    // Stays true when no branch below matches, which is how a name that is not a serial setting
    // passes without error.
    bool ok = true;
    if (name == "timeout")
        ok = toNumber(value, &next.timeout);
    else if (name == "baudRate")
        ok = toNumber(value, &next.baudRate);
    else if (name == "parity")
        ok = codeOfText(kParity, value, &next.parity);
    else if (name == "dataBits")
        ok = dataBitsOf(value, &next.dataBits);
    else if (name == "stopBits")
        ok = stopBitsOf(value, &next.stopBits);
    else if (name == "flowControl")
        ok = codeOfText(kFlowControl, value, &next.flowControl);
    else if (name == "mode")
        ok = codeOfText(kLineMode, value, &next.mode);
    if (ok)
        cfg = next;
    return ok;
}

bool devToUartCfg(UDDevice *dev, UartDriver::tagConfigInfo &cfg)
{
    if (!dev)
        return false;
    static const char *const names[] = {"timeout", "baudRate", "parity", "dataBits", "stopBits", "flowControl", "mode"};
    UartDriver::tagConfigInfo next = cfg;
    for (const char *name : names) {
        QVariant value;
        // A property the device does not declare is skipped, not refused. The first declared one
        // with a bad value ends the call while cfg is still untouched.
        if (dev->getProperty(name, value) && !propertyToUartCfg(name, value, next))
            return false;
    }
    cfg = next;
    return true;
}

bool setUartCfgToDev(UDDevice *dev, const UartDriver::tagConfigInfo &cfg)
{
    // Both texts are looked up before the first setProperty, so an unknown code is refused while
    // the device is still unchanged.
    const char *parity = textOfCode(kParity, cfg.parity);
    const char *flow = textOfCode(kFlowControl, cfg.flowControl);
    if (!dev || !parity || !flow)
        return false;
    dev->setProperty("timeout", cfg.timeout);
    dev->setProperty("baudRate", cfg.baudRate);
    dev->setProperty("dataBits", cfg.dataBits);
    dev->setProperty("parity", QString::fromLatin1(parity));
    // The reverse of stopBitsOf: 0 in the record becomes 1 stop bit, and 2 becomes 2.
    dev->setProperty("stopBits", cfg.stopBits != 0 ? 2 : 1);
    dev->setProperty("flowControl", QString::fromLatin1(flow));
    // The line mode is the port's wiring, configured with the port itself: callers that
    // only change the framing pass 0 here, so the record's mode must not overwrite it.
    QVariant mode;
    if (dev->getProperty("mode", mode))
        dev->setProperty("mode", mode.toString().toUpper());
    return true;
}

} // namespace UDRuntime
