/*
 * Counts nested users under a mutex and ignores SIGPIPE from the first; uninit() only lowers the
 * count.
 */
#include "NetGlobal.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <csignal>

namespace {

QMutex g_mutex;
int g_users = 0;

} // namespace

bool NetGlobal::init()
{
    QMutexLocker guard(&g_mutex);
    if (g_users++ == 0)
        std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void NetGlobal::uninit()
{
    QMutexLocker guard(&g_mutex);
    if (g_users > 0)
        --g_users;
}
