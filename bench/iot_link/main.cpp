// bench_iot_link [turns]: round trips of the module's tag reads (0xCA16) and
// writes (0xCA17) of 100 tags each, sent by a module peer of this process on
// loopback to the panel's IoT link (the project's IoT panel type binds it;
// reads are answered on the link's receiving thread, writes in the GUI
// thread), beside a bare thread that takes the
// same frames on a socket of its own, decodes them, reads by tagValue or
// writes by setTagValue, and answers the same frames. Requests go one at a
// time, 2 ms apart; turns alternate. Goals per command (median of the
// turns' ratios): median round trip <= 1.5 x bare, 99th percentile <= 3 x.
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "HMICustomService.h"
#include "IotBenchProject.h"
#include "IotModulePeer.h"
#include "LatencyFigures.h"
#include "LoadAverage.h"
#include "UdpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTimer>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int IotTags = 200;
constexpr int PerFrame = 100;
// Reads name tags 1 to 100 and writes tags 101 to 200, so the writes do not change what the reads
// return. Both ranges have to stay within 1 to IotTags: the bare road leaves an unknown id out of
// a read answer and refuses it in a write, and either makes the round trip a failure.
constexpr int FirstRead = 1;
constexpr int FirstWrite = 101;
constexpr int RoundTrips = 400;   // of each command, a turn and road
constexpr int GapMs = 2;
constexpr int AnswerMs = 2000;
constexpr quint8 IotUInt16 = 4;
constexpr int IotPanelType = 122;
constexpr double MedianGoal = 1.5;
constexpr double P99Goal = 3.0;

// The bare road: one thread on a socket of its own that decodes a request,
// reads or writes the tags it names and answers.
class BareServer
{
public:
    BareServer()
    {
        // Filled before the thread exists and not changed afterwards, so the thread can look ids
        // up without a lock.
        for (int id = 1; id <= IotTags; ++id)
            m_iot.insert(id);
        // Room for the largest payload and frame up front, so that building an answer does not
        // grow the buffers inside the time being measured.
        m_answer.reserve(IOTFrameCodec::kMaxPayloadBytes);
        m_frame.reserve(IOTFrameCodec::kMaxFrameBytes);
    }
    ~BareServer() { stop(); }

    bool isOpen() const { return m_socket.isOpen(); }
    quint16 port() const { return m_socket.port(); }

    // The flag is cleared before the thread starts, so the server can run again after a stop(). A
    // second start() without a stop() between would assign over a joinable std::thread, which ends
    // the process.
    void start()
    {
        m_stop.store(false);
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "bare server");
            IotModulePeer::Frame frame;
            while (!m_stop.load()) {
                if (m_socket.receive(50, &frame))
                    serve(frame);
            }
        });
    }
    // May be called before start() or twice, as main() and then the destructor do: after the first
    // join the thread is no longer joinable. The thread sees the flag between two receives, so a
    // frame being served is still finished.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void serve(const IotModulePeer::Frame &frame)
    {
        // With capacity reserved, truncating to 0 keeps the buffer for the next answer. The two
        // zero bytes that follow hold the place of the count, which is known only once the entries
        // are appended.
        m_answer.truncate(0);
        IotModulePeer::put<quint16>(&m_answer, 0);
        quint16 count = 0;
        if (frame.header.command == 0xCA16)
            count = read(frame.payload, frame.header.length);
        else if (frame.header.command == 0xCA17)
            count = write(frame.payload, frame.header.length);
        else
            return;
        // Writes the count over the placeholder. The answer then goes out under the request's
        // sequence number and its command plus 0x100, 0xCA16 giving 0xCB16, which are the two
        // values the client waits for.
        qToLittleEndian<quint16>(count, m_answer.data());
        IOTFrameCodec::encode(0, frame.header.sequence, quint16(frame.header.command + 0x100), m_answer.constData(),
                              m_answer.size(), &m_frame);
        m_socket.sendFrame(frame.fromPort, m_frame);
    }

    quint16 read(const char *data, int length)
    {
        quint16 count = 0;
        // Ids start after the two-byte count and are taken by the payload's length, not by that
        // count. A request for 100 tags is 2 + 100 x 4 = 402 bytes, so the last id is at 398; a
        // cut-off id at the end is ignored.
        for (int at = 2; at + 4 <= length; at += 4) {
            const qint32 id = IotModulePeer::take<qint32>(data + at);
            if (!m_iot.contains(id))
                continue;
            const QVariant value = HMICustomService::tagValue(id);
            const int type = HMICustomService::tagDataType(id);
            // Converted to bytes first, because the length written ahead of the text counts bytes,
            // not characters. The text "#####" also sets the entry's flag byte to 0; other texts
            // set it to 1.
            const QByteArray text = value.toString().toLocal8Bit();
            IotModulePeer::put<qint32>(&m_answer, id);
            IotModulePeer::put<quint16>(&m_answer, 0);
            m_answer.append(char(text == "#####" ? 0 : 1));
            m_answer.append(char(type));
            IotModulePeer::appendValue(&m_answer, type, value);
            IotModulePeer::put<quint16>(&m_answer, quint16(text.size()));
            m_answer.append(text);
            ++count;
        }
        return count;
    }

    quint16 write(const char *data, int length)
    {
        quint16 count = 0;
        int at = 2;
        // An entry is a 7-byte head (id 4, type 1, size 2) followed by `size` bytes of value.
        while (at + 7 <= length) {
            const qint32 id = IotModulePeer::take<qint32>(data + at);
            const int type = quint8(data[at + 4]);
            const int size = IotModulePeer::take<quint16>(data + at + 5);
            at += 7;
            // The bounds check stands before the value is read below, and the && there keeps an
            // entry that does not fit from being read at all.
            const bool fits = type == IotUInt16 && size == 2 && at + size <= length && m_iot.contains(id);
            const bool written =
                fits && HMICustomService::setTagValue(id, uint(IotModulePeer::take<quint16>(data + at))) != 0;
            // Refused entries are stepped over by their stated size too, so the next head is
            // found. A size that runs past the payload ends the loop.
            at += size;
            IotModulePeer::put<qint32>(&m_answer, id);
            m_answer.append(char(written ? 0 : 1));
            // Refused tags are counted as well, unlike in read(); the status byte, 0 for written
            // and 1 for refused, tells them apart.
            ++count;
        }
        return count;
    }

    IotModulePeer m_socket;
    QSet<int> m_iot;
    QByteArray m_answer;
    QByteArray m_frame;
    std::atomic<bool> m_stop{ false };
    std::thread m_thread;
};

// The times in microseconds of the round trips that succeeded. A failed one leaves no time, so a
// vector can be shorter than RoundTrips; `failures` counts both commands together.
struct Series
{
    std::vector<double> readUs;
    std::vector<double> writeUs;
    long failures = 0;
};

// The module's round trips to one road, in the peer's thread.
class ModuleClient
{
public:
    // Both requests are built once. The read is 402 bytes; the write is 2 + 100 x 9 = 902, with a
    // zero value in each entry that writeTrip() overwrites before sending.
    ModuleClient()
    {
        IotModulePeer::put<quint16>(&m_read, PerFrame);
        for (int id = FirstRead; id < FirstRead + PerFrame; ++id)
            IotModulePeer::put<qint32>(&m_read, id);
        IotModulePeer::put<quint16>(&m_write, PerFrame);
        for (int id = FirstWrite; id < FirstWrite + PerFrame; ++id) {
            IotModulePeer::put<qint32>(&m_write, id);
            m_write.append(char(IotUInt16));
            IotModulePeer::put<quint16>(&m_write, 2);
            IotModulePeer::put<quint16>(&m_write, 0);
        }
    }

    bool isOpen() const { return m_peer.isOpen(); }
    quint16 port() const { return m_peer.port(); }

    // Sends one request at a time and sleeps after each, failed or not. The 800 gaps of 2 ms alone
    // make a road take at least 1.6 s.
    Series run(quint16 road)
    {
        Series series;
        for (int i = 0; i < RoundTrips; ++i) {
            double us = 0;
            if (readTrip(road, &us))
                series.readUs.push_back(us);
            else
                ++series.failures;
            std::this_thread::sleep_for(std::chrono::milliseconds(GapMs));
            if (writeTrip(road, &us))
                series.writeUs.push_back(us);
            else
                ++series.failures;
            std::this_thread::sleep_for(std::chrono::milliseconds(GapMs));
        }
        return series;
    }

private:
    // Timed from just before the send to the arrival stamp in the answer's frame, so checking the
    // answer is not in the figure. `us` may be set even when the result is false; run() drops it
    // then.
    bool readTrip(quint16 road, double *us)
    {
        const quint16 sequence = ++m_sequence;
        const Clock::time_point sent = Clock::now();
        IotModulePeer::Frame answer;
        if (!m_peer.send(road, IOTFrameCodec::kRequestFlag, sequence, 0xCA16, m_read)
            || !m_peer.awaitAnswer(road, 0xCB16, sequence, AnswerMs, &answer))
            return false;
        *us = std::chrono::duration<double, std::micro>(answer.arrived - sent).count();
        return answer.header.length >= 2 && IotModulePeer::take<quint16>(answer.payload) == PerFrame;
    }

    bool writeTrip(quint16 road, double *us)
    {
        ++m_value;
        // The value sits 7 bytes into its 9-byte entry: offset 9 for the first tag, 900 for the
        // last. As m_value grows by one each trip, on either road, a tag is sent a different
        // number from the trip before.
        for (int i = 0; i < PerFrame; ++i)
            qToLittleEndian<quint16>(quint16(m_value + i), m_write.data() + 2 + i * 9 + 7);
        const quint16 sequence = ++m_sequence;
        const Clock::time_point sent = Clock::now();
        IotModulePeer::Frame answer;
        if (!m_peer.send(road, IOTFrameCodec::kRequestFlag, sequence, 0xCA17, m_write)
            || !m_peer.awaitAnswer(road, 0xCB17, sequence, AnswerMs, &answer))
            return false;
        *us = std::chrono::duration<double, std::micro>(answer.arrived - sent).count();
        // Five bytes a tag, so 502 in all. The length is checked first, which keeps the status
        // bytes read below, at offsets 6 to 501, inside the payload.
        if (answer.header.length != 2 + PerFrame * 5 || IotModulePeer::take<quint16>(answer.payload) != PerFrame)
            return false;
        // One refused tag fails the whole round trip.
        for (int i = 0; i < PerFrame; ++i) {
            if (answer.payload[2 + i * 5 + 4] != 0)
                return false;
        }
        return true;
    }

    IotModulePeer m_peer;
    QByteArray m_read;
    QByteArray m_write;
    quint16 m_sequence = 0;
    quint16 m_value = 0;
};

// One road's series from the peer's thread while the GUI thread serves events.
Series runRoad(ModuleClient *client, quint16 road)
{
    Series series;
    std::atomic<bool> done{ false };
    std::thread peer([&] {
        pthread_setname_np(pthread_self(), "module peer");
        series = client->run(road);
        done.store(true);
    });
    // Joining straight away would block the GUI thread, which has to answer the panel's writes,
    // and these would time out.
    waitInLoop([&] { return done.load(); }, 600000);
    // `series` is written by the peer thread and may be read only after this join, which also
    // keeps the captured locals alive long enough.
    peer.join();
    return series;
}

struct Ratios
{
    std::vector<double> median;
    std::vector<double> p99;
    std::vector<double> panel;
    std::vector<double> bare;
    std::vector<double> panelAll;
    std::vector<double> bareAll;

    // Takes one turn, the panel's times first. Medians of 300 us and 200 us give 1.5, which still
    // meets the goal. A bare figure of 0 gives the ratio 0, which print() reports as missed.
    void add(const std::vector<double> &p, const std::vector<double> &b)
    {
        median.push_back(middleOf(b) > 0 ? middleOf(p) / middleOf(b) : 0);
        p99.push_back(percentile99(b) > 0 ? percentile99(p) / percentile99(b) : 0);
        panelAll.insert(panelAll.end(), p.begin(), p.end());
        bareAll.insert(bareAll.end(), b.begin(), b.end());
    }
    // Goals are met only by complete series (`failures` none).
    void print(const char *name, long failures) const
    {
        // Qualified because plain `median` is the vector here. The goals rest on these per-turn
        // ratios; the pooled times are printed for information.
        const double m = BenchFigures::median(median);
        const double q = BenchFigures::median(p99);
        std::printf("%s over all turns: panel median %.0f us, p99 %.0f us; bare median %.0f us, p99 %.0f us\n", name,
                    middleOf(panelAll), percentile99(panelAll), middleOf(bareAll), percentile99(bareAll));
        std::printf("goal: %s median <= %.1f x bare (median of the turns' ratios %.2f): %s\n", name, MedianGoal, m,
                    failures == 0 && m > 0 && m <= MedianGoal ? "met" : "missed");
        std::printf("goal: %s p99 <= %.1f x bare (median of the turns' ratios %.2f): %s\n", name, P99Goal, q,
                    failures == 0 && q > 0 && q <= P99Goal ? "met" : "missed");
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which picks its platform plug-in then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least two turns, so that each road goes first once; text that is not a number counts as 0
    // and gives two.
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    ModuleClient client;
    BareServer bare;
    if (!client.isOpen() || !bare.isOpen()) {
        std::fprintf(stderr, "no loopback sockets for the module's side\n");
        return 1;
    }
    // The panel binds a free port and takes the module peer's frames.
    qputenv("PANEL_IOT_PORT", "0");
    // The client is constructed before the panel because its port has to be in the environment
    // when the project opens.
    qputenv("PANEL_IOT_MODULE_PORT", QByteArray::number(client.port()));
    BenchPanel panel;
    if (!panel.open(iotBenchProject(IotTags, true, IotPanelType)))
        return 1;
    const quint16 panelPort = UdpServer::instance()->localPort();
    if (panelPort == 0) {
        std::fprintf(stderr, "the panel did not bind its IoT link\n");
        return 1;
    }
    bare.start();
    std::printf("%d round trips of each command a turn and road, %d tags a frame, %d ms apart\n", RoundTrips, PerFrame,
                GapMs);
    runRoad(&client, panelPort);   // warm-up
    runRoad(&client, bare.port());
    Ratios reads;
    Ratios writes;
    long failures = 0;
    for (int t = 0; t < turns; ++t) {
        Series p;
        Series b;
        if (t % 2 == 0) {
            p = runRoad(&client, panelPort);
            b = runRoad(&client, bare.port());
        } else {
            b = runRoad(&client, bare.port());
            p = runRoad(&client, panelPort);
        }
        failures += p.failures + b.failures;
        reads.add(p.readUs, b.readUs);
        writes.add(p.writeUs, b.writeUs);
        std::printf("turn %d: 0xCA16 panel median %.0f us p99 %.0f us, bare %.0f us %.0f us, ratios %.2f %.2f; "
                    "0xCA17 panel %.0f us %.0f us, bare %.0f us %.0f us, ratios %.2f %.2f (load %.1f)%s\n",
                    t + 1, middleOf(p.readUs), percentile99(p.readUs), middleOf(b.readUs), percentile99(b.readUs),
                    reads.median.back(), reads.p99.back(), middleOf(p.writeUs), percentile99(p.writeUs),
                    middleOf(b.writeUs), percentile99(b.writeUs), writes.median.back(), writes.p99.back(),
                    loadAverageNow(), p.failures + b.failures ? " (some round trips failed)" : "");
    }
    // Both commands get the same total, so a failed write also makes the read goals missed.
    reads.print("0xCA16", failures);
    writes.print("0xCA17", failures);
    if (failures)
        std::printf("%ld round trips failed or were answered wrongly\n", failures);
    printLoadAverage();
    // Joined before the panel closes, as the bare thread reads and writes the panel's tags.
    bare.stop();
    panel.close();
    // A missed goal still returns 0; 1 means that the bench could not be set up.
    return 0;
}
