/*
 * Reads the project's start options in one pass and splits them: process-wide ones go into
 * HMIMetaInfo, and those the caller needs come back in the returned struct. Operation recording
 * and the log stream switch go to both. A missing key takes the default given at its line, so an
 * empty file still yields a full set.
 */
#include "StartupSettings.h"

#include "HMIMetaInfo.h"
#include "LogerFactory.h"

#include <QSettings>
#include <QStringList>

#include <limits>

namespace {

// The largest whole number of seconds whose milliseconds fit an int: 2147483647 / 1000 gives
// 2147483, which is 2147483000 ms.
constexpr qint64 kMaxAlarmKeepSeconds = std::numeric_limits<int>::max() / 1000;

bool flag(QSettings &ini, const char *key, bool fallback)
{
    // A stored text converts by QVariant's rule: empty, "0" and "false" are false, other text is
    // true.
    return ini.value(QLatin1String(key), fallback).toBool();
}

int firstScreen(QSettings &ini)
{
    // QSettings reads a comma-separated value as a list and a single one converts to a list of
    // one, so "12,7" and "12" both give 12. A first entry that is no number gives -1, like an
    // empty list.
    const QStringList list = ini.value(QStringLiteral("ScreenList")).toStringList();
    if (list.isEmpty())
        return -1;
    bool ok = false;
    const int id = list.first().trimmed().toInt(&ok);
    return ok ? id : -1;
}

} // namespace

StartupSettings StartupSettings::apply(QSettings &ini)
{
    StartupSettings s;
    HMIMetaInfo::setBeepClickEnabled(flag(ini, "BeepWhenClicked", true));
    HMIMetaInfo::setBeepACKEnabled(flag(ini, "BeepWhenAlarm", false));
    s.drawFocus = flag(ini, "DrawFocus", false);
    HMIMetaInfo::setDisplayZero(flag(ini, "DisplayZero", false));
    HMIMetaInfo::setPreReadType(ini.value(QStringLiteral("PreReadType"), 0).toInt());
    HMIMetaInfo::setShowTagToolTips(flag(ini, "ShowTagToolTips", true));
    s.adaptiveResolution = flag(ini, "AdaptiveResolution", false);
    s.softInputMethod = flag(ini, "SoftInputMethod", true);
    HMIMetaInfo::setAlarmWindowVisible(flag(ini, "isAlarmWindowVisible", true));
    HMIMetaInfo::setBeepAlarmAutoStop(flag(ini, "BeepAutoStopWhenAlarm", false));
    HMIMetaInfo::setSysAlarmWinBeClosedManually(flag(ini, "SystemAlarmWindowBeClosedManually", true));
    HMIMetaInfo::setSeparateSystemAlarmWindow(flag(ini, "SeparateAlarmWindow", false));
    HMIMetaInfo::setAlarmSortByTime(flag(ini, "AlarmSortByTime", false));
    // Seconds in the file, milliseconds in use: a garbled value must not overflow.
    const qint64 keepSeconds = ini.value(QStringLiteral("SystemAlarmKeepTime"), 2).toLongLong();
    // Clamped before the multiplication, in 64 bits: 2 gives 2000, -5 gives 0 and 3000000 gives
    // 2147483000. Text that is no number reads as 0.
    HMIMetaInfo::setSysAlarmKeepTime(int(qBound<qint64>(0, keepSeconds, kMaxAlarmKeepSeconds) * 1000));
    HMIMetaInfo::setAutoClearSysAlarm(flag(ini, "AutoClearSysAlarm", false));
    HMIMetaInfo::setBeepForAlarmViewEnabled(flag(ini, "BeepForAlarmView", true));
    s.operationRecord = flag(ini, "OperationRecordEnable", false);
    HMIMetaInfo::setOperationRecordEnabled(s.operationRecord);
    // Logger 1 is the operator log, RuntimeLogs::kUserLogger; -1 lies below the lowest level
    // levelOf() returns, which is 0.
    if (!s.operationRecord)
        LogerFactory::setLogerLevel(1, -1);
    HMIMetaInfo::setScriptVarBlockEnabled(flag(ini, "ScriptVarBlock", false));
    HMIMetaInfo::setUserLogonScreen(flag(ini, "isSetLoginDialog", false));
    HMIMetaInfo::setUserLogonScreenId(ini.value(QStringLiteral("userLoginScreenId"), -1).toInt());
    HMIMetaInfo::setColseBtnShowRedEnabled(flag(ini, "isColseBtnShowRed", false));
    s.tcpLog = flag(ini, "tcpLog", false);
    HMIMetaInfo::setTcpLog(s.tcpLog);
    s.tcpLogAddress = ini.value(QStringLiteral("tcpLogAddress")).toString().trimmed();
    HMIMetaInfo::setShowLimitEnabled(flag(ini, "isShowLimitCheckBox", false));
    // Fixed here, whatever the settings file holds.
    HMIMetaInfo::setIndexPacket(false);
    s.startScreen = firstScreen(ini);
    return s;
}
