#ifndef REMOTELINKBACKOFF_H
#define REMOTELINKBACKOFF_H

// How long a remote link (MQTT broker, remote database, mail server) waits
// before it asks again a server that refused it: the first pause, doubled
// after every further refusal up to the ceiling. A success starts again
// from the first pause. A server that keeps refusing the panel's
// credentials is thus asked at most 8 times in 2 minutes, not every second.
class RemoteLinkBackoff
{
public:
    static constexpr int kFirstMs = 1000;
    static constexpr int kCeilingMs = 60000;

    explicit RemoteLinkBackoff(int firstMs = kFirstMs, int ceilingMs = kCeilingMs);

    // Counts one more refusal; the pause before the next attempt.
    int nextDelayMs();
    // The pause the last refusal asked for; 0 after a success.
    int currentDelayMs() const { return m_currentMs; }
    int refusals() const { return m_refusals; }
    void reset();

private:
    int m_firstMs;
    int m_ceilingMs;
    int m_refusals = 0;
    int m_currentMs = 0;
};

#endif
