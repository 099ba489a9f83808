#ifndef SCRIPTREQUEST_H
#define SCRIPTREQUEST_H

#include <QString>

// One queued run of a script function in a script thread.
struct ScriptRequest
{
    QString program;   // the text to evaluate
    QString name;      // the script function's name (for error reports)
    int priority = 1;  // 1 normal, 0 low

    bool operator==(const ScriptRequest &o) const
    {
        return priority == o.priority && name == o.name && program == o.program;
    }
};

#endif
