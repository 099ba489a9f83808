#ifndef POWERDOWNCHECK_H
#define POWERDOWNCHECK_H

class QWidget;

// Boards of device type 51 keep their data partition behind a power-down
// protection. At start the supervisor reads its status: a partition marked
// broken without a protection trigger is repaired ("/sbin/fixveldata") and
// the board restarted; with a trigger the board is about to restart by
// itself and the operator is warned by the buzzer.
class PowerDownCheck
{
public:
    PowerDownCheck() = delete;

    static constexpr int kDeviceType = 51;
    static constexpr int kRepairWaitSeconds = 60;

    // Does nothing on other device types. `parent` parents the message.
    static void run(QWidget *parent);
};

#endif
