#ifndef POWERDOWNLINK_H
#define POWERDOWNLINK_H

#include <QString>

#include <functional>

// The panel's side of the power-down exchange with the board's controller
// side, run when the supply fails: a start signal on "/dev/HMI_PTP", the
// retained data saved, the controller's answer read from "/dev/PLC_PTP", then
// a wait until the data-log thread no longer touches its files. The pipes are
// the owner's alone (0600), and no step waits longer than kWaitMs: a
// controller side that never answers or a log thread that never settles
// costs a warning, not the rest of the sequence.
class PowerDownLink
{
public:
    static constexpr int kMessageBytes = 10;
    static constexpr int kWaitMs = 2000;
    static constexpr int kPollMs = 10;

    struct Hooks
    {
        std::function<void()> saveRetained;
        // True while a data-log thread runs (then its state is waited for).
        std::function<bool()> logThreadRunning;
    };

    // The board paths of the two pipes.
    static QString panelPipe();
    static QString controllerPipe();
    // 0 when the sequence ran, -1 when a pipe could not be made or opened.
    static int run(const Hooks &hooks);

private:
    static bool preparePipe(const QString &path, const char *name);
};

#endif
