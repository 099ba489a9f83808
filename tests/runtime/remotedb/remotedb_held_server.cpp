// Starts a MariaDB server of its own, prints "pid <server's process id>" and
// waits to be killed: tst_RemoteDBLink kills it as CTest kills a test at its
// time-out and checks that the server did not outlive it.
#include "MariaDbServer.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MariaDbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("pid %lld\n", server.processId());
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}
