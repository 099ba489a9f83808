// A supervisor cut down to its watchdog, for tst_WatchDogThread: it starts
// the watchdog on "/dev/watchdog" under PANEL_ROOT (own INI in the folder
// given as its argument), waits until the device is fed once and ends the process
// with exit(), as Qt does when its display connection breaks. A static made
// before main, so destroyed after exit()'s own handlers, prints whether the
// thread still ran when the statics went: "statics: thread ended" or
// "statics: thread running".

#include "RuntimeSettings.h"
#include "WatchDogThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

struct Witness
{
    WatchDogThread *watchdog = nullptr;
    ~Witness()
    {
        if (watchdog)
            std::printf("statics: thread %s\n", watchdog->isFinished() ? "ended" : "running");
        std::fflush(stdout);
    }
};

Witness g_witness;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    RuntimeSettings::setSystemSettingsFolder(QString::fromLocal8Bit(argv[1]));
    // Left to exit(), as the supervisor's own is when a library ends the process.
    auto *watchdog = new WatchDogThread(nullptr, -1);
    watchdog->setAnswerProbe([] { return true; });
    g_witness.watchdog = watchdog;
    watchdog->startWatching();
    // Fed once: the thread is in its loop.
    const QFileInfo device(qEnvironmentVariable("PANEL_ROOT") + QStringLiteral("/dev/watchdog"));
    const QDeadlineTimer deadline(30000);
    while (QFileInfo(device.filePath()).size() == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    std::printf("fed: %d\n", watchdog->feedingPeriod());
    std::fflush(stdout);
    std::exit(0);
}
