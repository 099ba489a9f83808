#ifndef UD_LOGTYPE_H
#define UD_LOGTYPE_H

namespace UD {

// Levels of the device log. Errors of the device layer are reported as LogWarning (1);
// the runtime's log names the levels "ERROR", "Warning" and "debug".
enum LogType : int {
    LogError = 0,
    LogWarning = 1,
    LogDebug = 2
};

} // namespace UD

#endif // UD_LOGTYPE_H
