#ifndef REMOTELINKBACKOFF_H
#define REMOTELINKBACKOFF_H

#include <QtGlobal>

// How long a remote link (MQTT broker, remote database, mail server) waits
// before it asks again a server that refused it: the first pause, doubled
// after every further refusal up to the ceiling. A success starts again
// from the first pause. A server that keeps refusing the panel's
// credentials is thus asked at most 8 times in 2 minutes, not every second.
//
// Each pause is lengthened by a random part of up to a fifth of it, so that
// the panels of a plant do not all ask a restarted server on the same
// second. The part only ever lengthens a pause: the bounds above hold. The
// random source is seeded from the system's unless a test gives a seed.
class RemoteLinkBackoff
{
public:
    static constexpr int kFirstMs = 1000;
    static constexpr int kCeilingMs = 60000;
    static constexpr int kJitterPercent = 20;

    explicit RemoteLinkBackoff(int firstMs = kFirstMs, int ceilingMs = kCeilingMs);
    RemoteLinkBackoff(int firstMs, int ceilingMs, quint64 seed);

    // Counts one more refusal; the pause before the next attempt.
    int nextDelayMs();
    // The pause the last refusal asked for; 0 after a success.
    int currentDelayMs() const { return m_currentMs; }
    // The same without its random part: the doubling alone.
    int nominalDelayMs() const { return m_nominalMs; }
    int refusals() const { return m_refusals; }
    void reset();

private:
    quint64 nextRandom();

    int m_firstMs;
    int m_ceilingMs;
    int m_refusals = 0;
    int m_nominalMs = 0;
    int m_currentMs = 0;
    quint64 m_random;
};

#endif
