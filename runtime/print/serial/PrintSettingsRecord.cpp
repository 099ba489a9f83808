/*
 * Loads the serial printer's settings into a plain value record and turns a baud-rate code into a
 * bit rate. The integers are kept as found, without a range check.
 */
#include "PrintSettingsRecord.h"

#include <QSettings>

namespace {

int number(const QSettings &ini, const char *key)
{
    // toInt() gives 0 for text that is not a number, so a malformed value reads like a missing
    // key.
    return ini.value(QLatin1String("PrintSettings/") + QLatin1String(key), 0).toInt();
}

} // namespace

PrintSettingsRecord PrintSettingsRecord::read(const QSettings &ini)
{
    PrintSettingsRecord record;
    record.scale = ini.value(QStringLiteral("PrintSettings/Scale"), false).toBool();
    record.device = number(ini, "Device");
    record.type = number(ini, "Type");
    record.wide = number(ini, "Wide");
    record.high = number(ini, "High");
    record.ratio = number(ini, "Ratio");
    record.cutMode = number(ini, "CutMode");
    record.port = number(ini, "Port");
    record.baudRate = number(ini, "BaudRate");
    record.parity = number(ini, "Parity");
    record.dataBit = number(ini, "DataBit");
    record.stopBit = number(ini, "StopBit");
    return record;
}

int PrintSettingsRecord::baudOf(int code)
{
    static const int kBauds[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
    // Codes outside the table must not index it: 4 gives 19200, -1 or 8 gives 9600.
    return code >= 0 && code < int(sizeof kBauds / sizeof *kBauds) ? kBauds[code] : 9600;
}
