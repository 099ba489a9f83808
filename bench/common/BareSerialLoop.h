#ifndef BARESERIALLOOP_H
#define BARESERIALLOOP_H

#include "ExchangeTurn.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// The reference of the serial benches: a bare loop on a raw 115200-baud
// line that writes one request and reads the answer to its known length with
// poll(2), as lean as a serial master can be. The answer buffer is sized
// once, so a turn allocates nothing.
class BareSerialLoop
{
public:
    BareSerialLoop() = default;
    BareSerialLoop(const BareSerialLoop &) = delete;
    BareSerialLoop &operator=(const BareSerialLoop &) = delete;
    ~BareSerialLoop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString &tty, const QByteArray &request, int answerSize)
    {
        m_fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY);
        if (m_fd < 0)
            return false;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(m_fd, TCSANOW, &t);
        m_request = request;
        m_answer = QByteArray(answerSize, '\0');
        return true;
    }

    // Reads and drops whatever comes until the line stays quiet for
    // `quietMs`: an answer that came too late for its exchange (a loaded
    // machine can hold the double back past the time-out) would otherwise
    // be taken for the answer to the next request, and every later request
    // would find an answer waiting, one in flight ahead of it.
    void settle(int quietMs = 50)
    {
        char drop[256];
        for (;;) {
            pollfd p{ m_fd, POLLIN, 0 };
            if (::poll(&p, 1, quietMs) <= 0 || ::read(m_fd, drop, sizeof drop) <= 0)
                return;
        }
    }

    // One request and its whole answer; `isAnswer` judges the answer's
    // bytes as a correct client must (its checksum, its fields) and takes
    // its values out. After a failed one the line is settled
    // before the next request, as a sound master does.
    template <typename Check>
    bool exchange(Check isAnswer)
    {
        if (m_failed)
            settle();
        m_failed = !exchangeOnce(isAnswer);
        return !m_failed;
    }

    template <typename Check>
    ExchangeTurn run(double seconds, Check isAnswer)
    {
        return ExchangeTurn::runFor(seconds, [&] { return exchange(isAnswer); });
    }

private:
    template <typename Check>
    bool exchangeOnce(Check isAnswer)
    {
        if (::write(m_fd, m_request.constData(), size_t(m_request.size())) != m_request.size())
            return false;
        char *answer = m_answer.data();
        const int size = m_answer.size();
        int n = 0;
        while (n < size) {
            pollfd p{ m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 500) <= 0)
                return false;
            const ssize_t r = ::read(m_fd, answer + n, size_t(size - n));
            if (r <= 0)
                return false;
            n += int(r);
        }
        // Writable, so that a judge may decode the values in place.
        return isAnswer(answer, size);
    }

    int m_fd = -1;
    bool m_failed = false;
    QByteArray m_request;
    QByteArray m_answer;
};

#endif
