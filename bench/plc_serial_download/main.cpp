// The older series' program download over a socat pseudo-terminal at 115200
// baud: a 64 KiB program with every element-data area full, written by
// tests/support/make_plc_program.py, sent to a controller played by a thread
// of this bench on the pair's other end (ENQ acknowledged, every frame
// acknowledged, the reads answered as a stopped G3M without a password):
//  - the panel: DownEngine with PLCDriver on a UartDriver, as "PLC Pro." runs it;
//  - the bare reference: the frames the panel's turn put on the line,
//    replayed from a list with the same handshakes and waits (10 ms before
//    each ENQ, 20 ms after each acknowledged command) and each answer read to
//    its known length with poll(2);
//  - the line's limit: 10 bits a character both ways at 115200 baud plus the
//    same waits (a pseudo-terminal does not hold the line to its baud rate,
//    so both roads may pass it).
// Turns alternate; figures are medians. Goal: the panel >= 0.8 of the bare
// loop's bytes/s. The upload password's settling time (2 s, the controller's
// own) is set to 0 for both.
//
//   bench_plc_serial_download [turns]
#include "DownEngine.h"
#include "../common/LoadAverage.h"
#include "PLCDriver.h"
#include "PlcWaits.h"
#include "PtyPair.h"
#include "UartDriver.h"
#include "../common/BenchFigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double Goal = 0.8;
constexpr int Baud = 115200;
constexpr int HandshakeWaitMs = 10;
constexpr int CommandWaitMs = 20;
// The engine's own two pauses of 20 ms between its stages.
constexpr int EnginePausesMs = 40;

int openRaw(const QString &tty)
{
    const int fd = ::open(QFile::encodeName(tty).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t {};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B115200);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

bool writeAll(int fd, const char *data, int length)
{
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, size_t(length - done));
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

// Reads exactly `length` bytes, each wait at most `ms`.
bool readAll(int fd, char *buffer, int length, int ms = 2000)
{
    int done = 0;
    while (done < length) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, ms) <= 0)
            return false;
        const ssize_t n = ::read(fd, buffer + done, size_t(length - done));
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

QByteArray hexFrame(const QByteArray &text)
{
    return PLCDriver::frame(text);
}

// One exchange as the line saw it: the frame the panel sent after its ENQ
// and the length of the answer.
struct Exchange
{
    QByteArray frame;
    int answerLength = 0;
    bool commandWait = false;
};

// The controller on the pair's second end.
class Controller
{
public:
    explicit Controller(const QString &tty) : m_fd(openRaw(tty))
    {
        m_thread = std::thread([this] { serve(); });
    }
    ~Controller()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Starts a turn; recording keeps each exchange.
    void begin(bool record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_record = record;
        m_exchanges.clear();
        m_received = 0;
        m_sent = 0;
        m_enqs = 0;
    }
    std::vector<Exchange> exchanges()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_exchanges;
    }
    long received() const { return m_received; }
    long sent() const { return m_sent; }
    long enqs() const { return m_enqs; }

private:
    static QByteArray answerTo(const QByteArray &command)
    {
        if (command == "00E0202")
            return QByteArray("\x02" "G3M00\x03" "00", 8);
        if (command == "E008C0001" || command == "E0001C001")
            return hexFrame("0A");
        if (command.startsWith("DEC800808"))
            return QByteArray(1, PLCDriver::kAck);
        if (command.startsWith("E3000000")) {
            QByteArray answer(16, '0');
            return answer;
        }
        if (command == "E01800040" || command == "E0180002E")
            return hexFrame(QByteArray(128, '0'));
        if (command == "E0180401C")
            return hexFrame(QByteArray(56, '0'));
        return QByteArray(1, PLCDriver::kAck);
    }

    void reply(const QByteArray &bytes)
    {
        writeAll(m_fd, bytes.constData(), bytes.size());
        m_sent += bytes.size();
    }

    void serve()
    {
        QByteArray command;
        command.reserve(512);
        bool inFrame = false;
        int sumLeft = 0;
        char buffer[512];
        while (!m_stop && m_fd >= 0) {
            pollfd p { m_fd, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                ++m_received;
                if (sumLeft > 0) {
                    if (--sumLeft == 0) {
                        const QByteArray answer = answerTo(command);
                        reply(answer);
                        std::lock_guard<std::mutex> lock(m_mutex);
                        if (m_record)
                            m_exchanges.push_back({ command, int(answer.size()), false });
                    }
                } else if (!inFrame && c == PLCDriver::kEnq) {
                    ++m_enqs;
                    reply(QByteArray(1, PLCDriver::kAck));
                } else if (!inFrame && c == PLCDriver::kStx) {
                    inFrame = true;
                    command.clear();
                } else if (inFrame && c == PLCDriver::kEtx) {
                    inFrame = false;
                    sumLeft = 2;
                } else if (inFrame) {
                    command.append(c);
                }
            }
        }
    }

    const int m_fd;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    bool m_record = false;
    std::vector<Exchange> m_exchanges;
    std::atomic<long> m_received { 0 };
    std::atomic<long> m_sent { 0 };
    std::atomic<long> m_enqs { 0 };
    std::thread m_thread;
};

// The panel's driver, noting which commands went out with the acknowledged
// command's wait (the bare loop waits after the same ones).
class NotingDriver : public PLCDriver
{
public:
    QByteArrayList waited;
    bool noting = false;

    bool sendFrame(const char *frame, int length) override
    {
        if (noting)
            waited << QByteArray(frame, length);
        return PLCDriver::sendFrame(frame, length);
    }
};

class Stopped : public DownEngine::EventHandler
{
public:
    QByteArray error;
    int handle(int event, int, const char *text) override
    {
        if (event == DownEngine::Error)
            error = text;
        return 1;
    }
};

struct Turn
{
    double seconds = 0;
    long bytes = 0;
};

// Both roads keep their end of the line open for the whole bench (socat
// ends the pair once an end is closed); each reads only in its own turn.
Turn panelTurn(UartDriver &link, const QByteArray &file, Controller &controller, NotingDriver &driver, bool record,
               QByteArray *error)
{
    QByteArray bytes = file; // unscrambled in place by the engine's load
    DownEngine engine;
    engine.setDriver(&driver);
    engine.setNetworkMode(0);
    Stopped handler;
    if (!engine.loadFile(reinterpret_cast<uchar *>(bytes.data()), bytes.size(), true)) {
        *error = "the program file did not load";
        return {};
    }
    driver.noting = record;
    controller.begin(record);
    QElapsedTimer clock;
    clock.start();
    link.flush(BaseDriver::FlushInput);
    const bool done = engine.download(&link, &handler);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    driver.noting = false;
    if (!done)
        *error = "the download failed: " + handler.error;
    return { seconds, controller.received() };
}

Turn bareTurn(int fd, const std::vector<Exchange> &plan, Controller &controller, QByteArray *error)
{
    tcflush(fd, TCIFLUSH);
    controller.begin(false);
    char answer[256];
    const char enq = PLCDriver::kEnq;
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(EnginePausesMs);
    for (const Exchange &exchange : plan) {
        QThread::msleep(HandshakeWaitMs);
        if (!writeAll(fd, &enq, 1) || !readAll(fd, answer, 1) || !writeAll(fd, exchange.frame.constData(), exchange.frame.size())) {
            *error = "the bare loop lost the line";
            break;
        }
        if (exchange.commandWait)
            QThread::msleep(CommandWaitMs);
        if (!readAll(fd, answer, exchange.answerLength)) {
            *error = "the bare loop missed an answer";
            break;
        }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return { seconds, controller.received() };
}

int fail(const QByteArray &what)
{
    std::fprintf(stderr, "bench_plc_serial_download: %s\n", what.constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    PlcWaits::setForTest(PlcWaits::PasswordSettle, 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program.down"));
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          { QStringLiteral(PANEL_PROGRAM_MAKER), path, QStringLiteral("--program-size"), QStringLiteral("65536"),
                            QStringLiteral("--full-areas"), QStringLiteral("--every-table"), QStringLiteral("--scramble") })
        != 0)
        return fail("the program maker failed");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail("no program file");
    const QByteArray file = in.readAll();

    PtyPair pty;
    if (!pty.start())
        return fail("no pty: " + pty.errorString().toLocal8Bit());
    Controller controller(pty.second());
    if (!controller.isOpen())
        return fail("the controller's end did not open");

    UartDriver link(QFile::encodeName(pty.first()).constData());
    UartDriver::tagConfigInfo config = link.configInfo();
    config.timeout = 1000;
    config.baudRate = Baud;
    config.parity = 2;
    config.dataBits = 7;
    link.config(&config);
    const int bareFd = openRaw(pty.first());
    if (!link.open() || bareFd < 0)
        return fail("the panel's end of the line did not open");

    // A first turn of the panel records the exchanges the bare loop replays.
    NotingDriver driver;
    QByteArray error;
    panelTurn(link, file, controller, driver, true, &error);
    if (!error.isEmpty())
        return fail(error);
    std::vector<Exchange> plan = controller.exchanges();
    long lineChars = 0;
    long waitMs = EnginePausesMs;
    int next = 0;
    for (Exchange &exchange : plan) {
        const QByteArray text = exchange.frame;
        exchange.frame = PLCDriver::frame(text);
        if (next < driver.waited.size() && driver.waited.at(next) == text) {
            exchange.commandWait = true;
            ++next;
            waitMs += CommandWaitMs;
        }
        waitMs += HandshakeWaitMs;
        lineChars += 2 + exchange.frame.size() + exchange.answerLength; // ENQ, ACK, frame, answer
    }
    const long panelBytes = controller.received();
    const double lineSeconds = double(lineChars) * 10.0 / Baud + double(waitMs) / 1000.0;
    const double lineRate = double(panelBytes) / lineSeconds;

    std::printf("older series' serial download: %d-byte program file (64 KiB program, full element areas), %zu exchanges, "
                "%ld bytes to the controller a download; socat pty at %d baud, %d turns\n",
                int(file.size()), plan.size(), panelBytes, Baud, turns);
    std::printf("line limit: %ld characters both ways at 10 bits + %ld ms of waits = %.2f s, %.0f bytes/s\n", lineChars,
                waitMs, lineSeconds, lineRate);
    std::vector<double> ratios;
    std::vector<double> lineRatios;
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    for (int turn = 0; turn < turns; ++turn) {
        Turn panel;
        Turn bare;
        if (turn % 2 == 0) {
            panel = panelTurn(link, file, controller, driver, false, &error);
            bare = bareTurn(bareFd, plan, controller, &error);
        } else {
            bare = bareTurn(bareFd, plan, controller, &error);
            panel = panelTurn(link, file, controller, driver, false, &error);
        }
        if (!error.isEmpty())
            return fail(error);
        const double panelRate = double(panel.bytes) / panel.seconds;
        const double bareRate = double(bare.bytes) / bare.seconds;
        panelRates.push_back(panelRate);
        bareRates.push_back(bareRate);
        ratios.push_back(panelRate / bareRate);
        lineRatios.push_back(panelRate / lineRate);
        std::printf("turn %d: panel %.2f s %.0f bytes/s, bare %.2f s %.0f bytes/s, ratio %.3f, of the line's limit %.3f\n",
                    turn + 1, panel.seconds, panelRate, bare.seconds, bareRate, ratios.back(), lineRatios.back());
        std::fflush(stdout);
    }
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: panel %.0f bytes/s, bare %.0f bytes/s, ratio %.3f, panel of the line's limit %.3f\n",
                BenchFigures::median(panelRates), BenchFigures::median(bareRates), ratio, BenchFigures::median(lineRatios));
    std::printf("goal: panel >= %.1f of the bare loop's bytes/s: %s\n", Goal, ratio >= Goal ? "met" : "missed");
    printLoadAverage();
    return 0;
}
