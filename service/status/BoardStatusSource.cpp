/*
 * Forwards questions about the board to the shared panel library and the system clock. Library
 * results where 0 means success are turned into bool, and no value is kept here between calls.
 */
#include "BoardStatusSource.h"

#include "HMIMetaInfo.h"
#include "UtilsHelper.h"

#include <QtCore/QFileInfo>

BoardStatusSource::~BoardStatusSource() = default;

QDateTime BoardStatusSource::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

int BoardStatusSource::deviceType() const
{
    return HMIMetaInfo::deviceType();
}

bool BoardStatusSource::interfaceConfig(const char *name, InterfaceConfig *out) const
{
    // The library fills the four arrays of out directly; a nonzero result becomes false.
    return UtilsHelper::GetNetConfig(name, out->mac, out->ip, out->netmask, out->gateway) == 0;
}

bool BoardStatusSource::dnsServers(DnsServers *out) const
{
    // 16 bytes hold the longest dotted address, 15 characters, and its NUL. The check on first
    // covers second too, as both have the same size.
    static_assert(sizeof(out->first) >= UtilsHelper::kDnsTextSize, "DNS text buffer too small");
    return UtilsHelper::GetDNS(out->first, out->second) == 0;
}

int BoardStatusSource::cpuUsage() const
{
    return UtilsHelper::cpuUsage();
}

int BoardStatusSource::memoryUsage() const
{
    return UtilsHelper::memoryUsage(false);
}

int BoardStatusSource::flashUsage() const
{
    return UtilsHelper::FlashUsage();
}

qint64 BoardStatusSource::uptimeSeconds() const
{
    return UtilsHelper::uptime();
}

int BoardStatusSource::rtcVoltage() const
{
    return UtilsHelper::rtcVoltage();
}

qint64 BoardStatusSource::flashCapacity() const
{
    return UtilsHelper::flashCapacity();
}

bool BoardStatusSource::boardFileExists(const QString &boardPath) const
{
    // The path is translated by the panel library before the test, so callers pass it as it is
    // named on the board.
    return QFileInfo::exists(UtilsHelper::boardPath(boardPath));
}
