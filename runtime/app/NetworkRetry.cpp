/*
 * Repeats a failed address set-up with the values kept in the settings, and clears the failure
 * mark in the same file once the set call returns something other than -1, so that the next start
 * leaves the network alone.
 */
#include "NetworkRetry.h"

#include "PanelDebug.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QSettings>

namespace {

QString addressOr(QSettings &ini, const char *key, const char *fallback)
{
    const QString value = ini.value(QLatin1String(key)).toString();
    // Each text is judged by itself, so a valid address can end up paired with the default mask.
    return UtilsHelper::isIPv4Address(value) ? value : QLatin1String(fallback);
}

} // namespace

int NetworkRetry::apply(QSettings &ini)
{
    if (!ini.value(QStringLiteral("setIpFail"), false).toBool())
        return 0;
    PANEL_DEBUG << "Failed to set IP, restart and rewrite setting IP!";
    if (!ini.value(QStringLiteral("AutoChangeIPEnable"), false).toBool())
        return 0;
    int result = 0;
    QString address;
    QString mask;
    QString gateway;
    if (ini.value(QStringLiteral("AutoIp"), false).toBool()) {
        result = UtilsHelper::SetAutoIP(false);
    } else {
        address = addressOr(ini, "MainIPAddress", kDefaultAddress);
        mask = addressOr(ini, "MainMaskAddress", kDefaultMask);
        gateway = addressOr(ini, "MainGateWayAddress", kDefaultGateway);
        result = UtilsHelper::SetStaticIP(address, mask, gateway, false);
    }
    PANEL_DEBUG << "Set IP Result = " << result << ":" << address << ":" << mask << ":" << gateway;
    if (result != -1) {
        ini.setValue(QStringLiteral("setIpFail"), false);
        // The cleared mark may still be only in memory; sync() writes it out before the file
        // itself is synced.
        ini.sync();
        FileSync::syncFile(ini.fileName());
    }
    return result;
}
