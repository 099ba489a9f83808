#ifndef EIPLOG_H
#define EIPLOG_H

#include "UnifiedDevices.h"

#include <QString>

// The device log lines of the EtherNet/IP and controller tags devices, by the log types
// of the plug-in contract: 0 plain, 1 error, 2 info (the core's levels of the same numbers).
namespace EipLog {

inline void plain(const QString &text)
{
    UD::UnifiedDevices::ud()->log(UD::LogError, text);
}

inline void error(const QString &text)
{
    UD::UnifiedDevices::ud()->log(UD::LogWarning, text);
}

inline void info(const QString &text)
{
    UD::UnifiedDevices::ud()->log(UD::LogDebug, text);
}

} // namespace EipLog

#endif // EIPLOG_H
