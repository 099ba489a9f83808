#ifndef MONITORSETTING_H
#define MONITORSETTING_H

// One group of "HMIMonitor.ini": which measure a registration watches and
// its two thresholds.
struct MonitorSetting
{
    int type = 0;
    int overload = 85;
    int recover = 60;
};

#endif
