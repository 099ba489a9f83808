#ifndef REMOTELINKALARM_H
#define REMOTELINKALARM_H

#include <QString>

// The pair of system alarms of one remote link (MQTT broker, remote
// database, mail server): 100024 "Remote link down: %1." when the link
// fails, raised once per outage, and 100025 "Remote link up: %1." when it
// works again after such a failure. Safe from the link's own thread.
class RemoteLinkAlarm
{
public:
    static constexpr int kDown = 100024;
    static constexpr int kUp = 100025;

    // Raises the down alarm unless it stands already; `code` is the link's
    // error number, shown with the alarm's text, `detail` (the server's own
    // words, when it gave some) follows the link's name.
    void down(const QString &linkName, int code, const QString &detail = QString());
    // Raises the up alarm when the down alarm stands.
    void up(const QString &linkName);
    bool isDown() const { return m_down; }

private:
    bool m_down = false;
};

#endif
