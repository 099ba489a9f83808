#ifndef MULTISCREENPHYDEVICE_H
#define MULTISCREENPHYDEVICE_H

#include "MultiScreenFrame.h"
#include "NetClientDriver.h"
#include "PhysicalDevice.h"

#include <QtCore/QDeadlineTimer>

#include <algorithm>
#include <atomic>

// What the serial and network transports share: either may be switched to
// the multi-screen link to a master panel, which always runs over the network.
class MultiScreenPhyDevice : public UDRuntime::PhysicalDevice
{
public:
    // Opens the device's own line, or, switched to multi-screen mode, the link to
    // the master panel (introduction answered by FF FF FF within 1000 ms).
    bool open() override;
    // Keeps the multi-screen flag at hand: it is asked before every exchange.
    bool setProperty(const char *name, const QVariant &value) override;

    int multiScreenWrite(const void *data, int size, int ackLen) override;
    // The answer to the last request, read to its full length (beyond the
    // one length byte the master is sent) within the link's time-out.
    int selectRead(void *buffer, int size) override;

    // Any thread, at teardown: a wait for an answer on this transport ends
    // within one read slice, and later reads return at once with nothing,
    // until the transport is opened again. Nothing is closed under the
    // thread that uses the transport.
    void cutExchange() { m_cut.store(true); }
    bool isExchangeCut() const { return m_cut.load(); }

    static constexpr int ReadSliceMs = 50;

protected:
    // The link properties both transports carry, added after their own ones.
    void addLinkProperties();
    bool multiScreen() const { return m_multiScreen; }
    // An unknown flush mode empties both directions.
    static BaseDriver::flushMod flushMode(int mode);
    virtual bool openLine() = 0;
    // Waits up to `totalMs` for an answer through `readFor(ms)` (bytes, 0
    // when nothing came within ms, negative on error), in slices of at most
    // ReadSliceMs so that cutExchange() is seen. Inline: every exchange reads
    // through it, and it allocates nothing.
    template <typename Read>
    int readInSlices(int totalMs, Read &&readFor) const
    {
        // An answer nearly always comes within the first slice: the clock
        // is read only once it did not, for the time left after it.
        const int total = std::max(totalMs, 0);
        int left = std::min(total, int(ReadSliceMs));
        QDeadlineTimer deadline;
        for (bool first = true;; first = false) {
            if (m_cut.load())
                return 0;
            const int n = readFor(left);
            if (n != 0)
                return n;
            if (first)
                deadline.setRemainingTime(total - left);
            if (deadline.hasExpired())
                return n;
            left = std::max(int(std::min<qint64>(deadline.remainingTime(), ReadSliceMs)), 0);
        }
    }

    NetClientDriver m_net;

private:
    MultiScreenFrame m_frame;
    int m_expected = 0;             // the answer length of the last request
    bool m_awaiting = false;        // a request was sent and its answer not read yet
    int m_answerTimeoutMs = 3000;   // the link's time-out, taken at open
    bool m_multiScreen = false;
    std::atomic<bool> m_cut{ false };
};

#endif
