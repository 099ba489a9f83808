#include "RuntimeRestart.h"

#include "BoardCleaner.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {

QMutex g_pullMutex;
bool g_pullRequested = false;

} // namespace

void requestRuntimeRestart()
{
    QMutexLocker guard(&g_pullMutex);
    g_pullRequested = true;
}

void cancelRuntimeRestart()
{
    QMutexLocker guard(&g_pullMutex);
    g_pullRequested = false;
}

bool runtimeRestartRequested()
{
    QMutexLocker guard(&g_pullMutex);
    return g_pullRequested;
}

void restartRuntime()
{
    BoardCleaner::wipeTempFolder();
    requestRuntimeRestart();
}
