#ifndef DETACHEDSTARTER_H
#define DETACHEDSTARTER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QStringList>

// Starts a program that must outlive the caller (a firmware update script
// runs on after the supervisor has ended): in a session of its own, a child
// of init, with the default signal handling and nothing open but the
// descriptors 0 to 2, so it inherits no socket, device or file of the caller.
class PANELSHARED_EXPORT DetachedStarter
{
public:
    DetachedStarter() = delete;

    // `program` is an absolute path, run without a shell. True once it was
    // executed; false (errno kept) when it could not be.
    static bool start(const QString &program, const QStringList &arguments);
};

#endif
