#ifndef LOGPASSGATE_H
#define LOGPASSGATE_H

// Decides at every refresh tick whether the log thread is woken: under an
// overload reported by the job monitor the ticks are held back while the load
// is above HoldLoad, but once the held-back time passes ForceAfterMs one pass
// is forced. The account stays within 0 .. ForceAfterMs, so days of normal
// load cannot build up credit that holds passes back for days.
class LogPassGate
{
public:
    static constexpr int ForceAfterMs = 120000;
    static constexpr int HoldLoad = 90;

    // True when the thread is to be woken at this tick.
    bool tick(bool limited, int load, int refreshMs);
    int account() const { return m_account; }

private:
    int m_account = 0;
};

#endif
