#ifndef UATRACE_H
#define UATRACE_H

#include <functional>
#include <string>

// The stack's trace: one process-wide log, taken by every client that is
// alive. Each client calls acquire() when it is made and release() when it
// ends; the file closes with the last one, so that one client's end does not
// cut another's trace. Lines go to the file (when one is open, at or below the
// level set) and to a hook a host may install.
class UaTrace
{
public:
    enum Level { Error = 1, Warning = 2, Info = 3, Debug = 4, Content = 5, Data = 6, Interface = 7 };
    using Hook = std::function<void(int level, const std::string &line)>;

    static void acquire();
    static void release();
    // How many clients hold the trace (tests).
    static int users();

    // Opens the trace file (maxEntries lines per file, backups older files
    // kept as "<file>.1" ... ); level 0 writes nothing to the file.
    static void open(const std::string &file, int level, int maxEntries, int backups, const std::string &application);
    static void setLevel(int level);
    static int level();
    static void setHook(Hook hook);

    static void log(int level, const std::string &line);
};

#endif
