/*
 * Runs Bx300DownLoad over loopback and checks the frames the peer took, the error text, the time
 * spent and the progress values. A test writes a patterned file with writeFile(), starts the
 * double's process with startDouble(), runs one transfer and then asks the double for its frames.
 * The tests of odd reply shapes use ShapedController instead, which lives on the test thread and
 * can answer only while the download call lets that thread's events run. init() and cleanup() run
 * around each data row, so every row gets its own directory.
 */
#include "Bx300DownLoad.h"
#include "Bx300FileFrame.h"
#include "FreePort.h"
#include "PeerProcess.h"
#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using gcode::Bx300DownLoad;

namespace {

// A controller on the test's own thread that shapes its good replies as the
// double cannot: in `pieces` ({9, 7}: the first 9 bytes, then 7 a moment
// later), and with more after its reply to frame `extraAt`: one byte
// ("byte") or the same reply again ("reply").
class ShapedController : public QObject
{
public:
    // extraAt counts frames from 1, so 0 never matches and means no extra bytes.
    ShapedController(const QList<int> &pieces, int extraAt, const QString &extra)
        : m_pieces(pieces)
        , m_extraAt(extraAt)
        , m_extra(extra)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *link = m_server.nextPendingConnection();
            connect(link, &QTcpSocket::readyRead, this, [this, link] { answer(link); });
        });
        // No port is named, so the system picks one. If listen() fails, port() gives 0, which the
        // test checks before it downloads.
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }
    int frames() const { return m_frames; }

private:
    void answer(QTcpSocket *link)
    {
        // TCP may split or join frames, so the bytes gather in m_in until a whole frame stands at
        // its front. The buffer is shared by all links, so only one connection at a time makes
        // sense.
        m_in += link->readAll();
        int length = 0;
        while (Bx300FileFrame::check(reinterpret_cast<const uchar *>(m_in.constData()), m_in.size(), 1024, &length)
               == Bx300FileFrame::Whole) {
            const auto *frame = reinterpret_cast<const uchar *>(m_in.constData());
            uchar reply[Bx300FileFrame::kShortReplySize];
            const quint32 status = 0;
            // The reply repeats the function of the request, read through a pointer into m_in. It
            // must be built before the frame is removed from m_in, as the removal ends that
            // pointer's validity.
            Bx300FileFrame::build(reply, sizeof reply, Bx300FileFrame::Download, Bx300FileFrame::function(frame),
                                  &status, 4);
            m_in.remove(0, length);
            QByteArray out(reinterpret_cast<const char *>(reply), sizeof reply);
            if (++m_frames == m_extraAt)
                out.append(m_extra == QLatin1String("reply") ? out : QByteArray(1, '\0'));
            send(link, out);
        }
    }
    // The pieces go out apart, each a moment after the one before.
    void send(QTcpSocket *link, const QByteArray &reply)
    {
        int at = 0;
        int delayMs = 0;
        for (int i = 0; at < reply.size(); ++i, delayMs += 10) {
            // The last listed piece takes whatever is left, so extra bytes are never cut off: {9,
            // 7} with a 17-byte reply goes out as 9 and 8. An empty list sends everything at once,
            // since 0 is not below -1.
            const int size = i < m_pieces.size() - 1 ? m_pieces.at(i) : reply.size() - at;
            const QByteArray piece = reply.mid(at, size);
            at += size;
            // The link is the timer's context, so pieces still waiting are dropped if the socket
            // goes first. The piece is captured by value because the reply is gone when the timer
            // fires.
            QTimer::singleShot(delayMs, link, [link, piece] {
                link->write(piece);
                link->flush();
            });
        }
    }

    QTcpServer m_server;
    QList<int> m_pieces;
    int m_extraAt;
    QString m_extra;
    QByteArray m_in;
    int m_frames = 0;
};

} // namespace

// Program downloads against the controller double on loopback: the frames
// of each file size, the refusals before any frame, the faults of the
// controller, the progress, and a screen that keeps answering meanwhile.
class tst_ProgramDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framesOfEachSize_data();
    void framesOfEachSize();
    void refusedBeforeAnyFrame_data();
    void refusedBeforeAnyFrame();
    void controllerFaultsEndIt_data();
    void controllerFaultsEndIt();
    void repliesInPiecesOrWithMore_data();
    void repliesInPiecesOrWithMore();
    void progressSteps();
    void screenKeepsAnsweringAndDeletionStops();

private:
    bool startDouble(const QStringList &faults = {});
    QString writeFile(const QString &name, int size);
    QStringList frames();

    std::unique_ptr<PeerProcess> m_double;
    quint16 m_port = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ProgramDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_ProgramDownload::cleanup()
{
    m_double.reset();
    m_dir.reset();
}

// Each fault becomes a --fault argument of its own. Returns false if the process does not start or
// its ready line has no port.
bool tst_ProgramDownload::startDouble(const QStringList &faults)
{
    QStringList arguments{ PANEL_BX300_DOUBLE };
    for (const QString &fault : faults)
        arguments << "--fault" << fault;
    m_double = std::make_unique<PeerProcess>("/usr/bin/python3", arguments);
    if (!m_double->start())
        return false;
    // The port is the second word of the ready line. A missing or non-numeric word becomes 0 and
    // is reported as a failed start.
    m_port = quint16(m_double->readyLine().section(' ', 1, 1).toUInt());
    return m_port != 0;
}

// Returns a null string if the file cannot be opened. Without the i / 251 term the pattern would
// repeat every 256 bytes and all full blocks would be alike; with it byte 0 is 0 and byte 512 is
// (3584 + 2) & 0xFF = 2, so swapped blocks change the checksum.
QString tst_ProgramDownload::writeFile(const QString &name, int size)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    file.write(bytes);
    return path;
}

// Drops the three characters of "ok " and splits the rest. Skipping empty parts makes an answer
// without frames an empty list, not a list with one empty string.
QStringList tst_ProgramDownload::frames()
{
    return m_double->request("frames").mid(3).split(' ', Qt::SkipEmptyParts);
}

static quint32 crcOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    FileCrc32 crc;
    crc.add(bytes.constData(), bytes.size());
    return crc.value();
}

// A 5.6 payload is two bytes longer than the file data in it: 1000 bytes are 512 + 488, hence 514
// and 490. A size that is a multiple of 512 gets no empty block at the end, and an empty file gets
// no 5.6 frame at all.
void tst_ProgramDownload::framesOfEachSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("expected");   // service.function:payload length
    QTest::newRow("1000 bytes") << 1000 << QStringList{ "5.5:9", "5.6:514", "5.6:490", "5.7:4", "5.8:4" };
    QTest::newRow("100 bytes") << 100 << QStringList{ "5.5:9", "5.6:102", "5.7:4", "5.8:4" };
    QTest::newRow("1024: two full blocks") << 1024 << QStringList{ "5.5:9", "5.6:514", "5.6:514", "5.7:4", "5.8:4" };
    QTest::newRow("empty") << 0 << QStringList{ "5.5:9", "5.7:4", "5.8:4" };
    // 0x500000 bytes are 10240 full blocks, too many to list. The empty list makes the test
    // compare the frame count alone, 10243.
    QTest::newRow("the largest") << 0x500000 << QStringList{};
}

void tst_ProgramDownload::framesOfEachSize()
{
    QFETCH(int, size);
    QFETCH(QStringList, expected);
    QVERIFY(startDouble());
    const QString path = writeFile("a.nc", size);
    Bx300DownLoad download(nullptr, "127.0.0.1", m_port);
    QString error = "untouched";
    QVERIFY(download.downloadFile(path, error));
    // A successful transfer must leave the caller's error string as it was.
    QCOMPARE(error, QStringLiteral("untouched"));
    if (!expected.isEmpty())
        QCOMPARE(frames(), expected);
    else
        QCOMPARE(frames().size(), 3 + size / 512);   // start, the full blocks, end, finish
    // The frame lengths say nothing of the content, so the double's size and checksum of what it
    // stored are compared with the file on disk. The checksum is eight lower-case hex digits,
    // padded with zeros.
    QCOMPARE(m_double->request("sum a.nc"),
             QStringLiteral("ok %1 %2").arg(size).arg(crcOf(path), 8, 16, QLatin1Char('0')));
}

void tst_ProgramDownload::refusedBeforeAnyFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");   // -1: no file
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("error");
    QTest::newRow("one byte too big") << "big.nc" << 0x500001 << true << "The downLoad file is too big";
    QTest::newRow("no file") << "none.nc" << -1 << true << "DownLoad file does not exis";
    QTest::newRow("a name outside Latin-1") << QString::fromUtf8("\xe5\xb7\xa5.nc") << 10 << true
                                           << "The downLoad file name cannot be sent";
    QTest::newRow("no listener") << "a.nc" << 10 << false << "Unable to connect to Plc";
}

// The double runs in the "no listener" row too, so that frames() has someone to ask; only the
// download is pointed at another port.
void tst_ProgramDownload::refusedBeforeAnyFrame()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, listening);
    QFETCH(QString, error);
    QVERIFY(startDouble());
    const QString path = size < 0 ? m_dir->filePath(name) : writeFile(name, size);
    QVERIFY(!path.isEmpty());
    Bx300DownLoad download(nullptr, "127.0.0.1", listening ? m_port : freePort());
    QString text;
    QElapsedTimer clock;
    // The clock starts after the file is written, so the 5 MiB row is not charged for its own
    // set-up.
    clock.start();
    QVERIFY(!download.downloadFile(path, text));
    QCOMPARE(text, error);
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(frames().isEmpty());
}

// The frames column counts up to and including the faulty one. The start is frame 1, so status@2
// hits the first data block. An undisturbed transfer of these 2000 bytes would take 7 frames.
void tst_ProgramDownload::controllerFaultsEndIt_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("withinMs");
    // A fault the transfer can see ends it at once, well before the 5 s
    // answer timeout that a silent controller costs.
    QTest::newRow("15-byte reply to the start") << "short@1" << 1 << 4000;
    QTest::newRow("status 1 to a data frame") << "status@2=1" << 2 << 4000;
    QTest::newRow("closed after frame 3") << "close@3" << 3 << 4000;
    QTest::newRow("silent") << "silent@1" << 1 << 5800;
}

void tst_ProgramDownload::controllerFaultsEndIt()
{
    QFETCH(QString, fault);
    QFETCH(int, frames);
    QFETCH(int, withinMs);
    QVERIFY(startDouble({ fault }));
    const QString path = writeFile("a.nc", 2000);
    Bx300DownLoad download(nullptr, "127.0.0.1", m_port);
    QString error;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!download.downloadFile(path, error));
    QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(error, QStringLiteral("DownLoad failed"));
    // The local variable hides the member function of the same name, hence this->. An equal count
    // shows that nothing was sent after the fault.
    QCOMPARE(this->frames().size(), frames);
}

// 2000 bytes are 3 * 512 + 464, which gives 1 + 3 + 1 + 1 + 1 = 7 frames. In the last row the
// whole file has been taken, and the transfer must still report failure.
void tst_ProgramDownload::repliesInPiecesOrWithMore_data()
{
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<int>("extraAt");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("frames");
    // 2000 bytes: start, 3 full blocks, the rest, end, finish.
    QTest::newRow("whole") << QList<int>{} << 0 << QString() << true << 7;
    QTest::newRow("header, then the rest") << QList<int>{ 9, 7 } << 0 << QString() << true << 7;
    QTest::newRow("byte by byte") << QVector<int>(16, 1).toList() << 0 << QString() << true << 7;
    // More than a reply answers nothing the panel sent: the replies no
    // longer match the frames, even after the last one.
    QTest::newRow("a byte more after a block") << QList<int>{} << 3 << "byte" << false << 3;
    QTest::newRow("a block answered twice") << QList<int>{} << 2 << "reply" << false << 2;
    QTest::newRow("a byte more after the finish") << QList<int>{} << 7 << "byte" << false << 7;
}

void tst_ProgramDownload::repliesInPiecesOrWithMore()
{
    QFETCH(QList<int>, pieces);
    QFETCH(int, extraAt);
    QFETCH(QString, extra);
    QFETCH(bool, sent);
    QFETCH(int, frames);
    ShapedController controller(pieces, extraAt, extra);
    QVERIFY(controller.port() != 0);
    const QString path = writeFile("a.nc", 2000);
    Bx300DownLoad download(nullptr, "127.0.0.1", controller.port());
    QString error;
    QCOMPARE(download.downloadFile(path, error), sent);
    QCOMPARE(error, sent ? QString() : QStringLiteral("DownLoad failed"));
    QCOMPARE(controller.frames(), frames);
}

// 3 * 512 + 5 bytes make four blocks. Their values fit 10 + 70 * i / 3 rounded down for i = 0 to
// 3, that is 10, 33, 56 and 80; 90, 95 and 100 follow after the data.
void tst_ProgramDownload::progressSteps()
{
    QVERIFY(startDouble());
    const QString path = writeFile("p.nc", 3 * 512 + 5);
    Bx300DownLoad download(nullptr, "127.0.0.1", m_port);
    QSignalSpy steps(&download, &Bx300DownLoad::progress);
    QString error;
    QVERIFY(download.downloadFile(path, error));
    QList<int> values;
    for (const QList<QVariant> &step : steps)
        values << step.first().toInt();
    // Each value once: the first block's 10 is the start's.
    QCOMPARE(values, (QList<int>{ 10, 33, 56, 80, 90, 95, 100 }));
}

void tst_ProgramDownload::screenKeepsAnsweringAndDeletionStops()
{
    QVERIFY(startDouble());
    const QString path = writeFile("big.nc", 0x500000);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(10);
    // Keeps the longest gap between two ticks: ticks at 10, 20 and 350 ms give 330. The lambda
    // holds references to locals declared before the timer, so they outlive it.
    connect(&tick, &QTimer::timeout, [&] {
        worst = qMax(worst, clock.elapsed() - last);
        last = clock.elapsed();
    });
    auto *download = new Bx300DownLoad(nullptr, "127.0.0.1", m_port);
    QSignalSpy done(download, &Bx300DownLoad::finished);
    QString error;
    clock.start();
    tick.start();
    QVERIFY(download->start(path, &error));
    // wait() runs the event loop, which lets the ticks fire while the worker sends.
    QVERIFY(done.wait(60000));
    tick.stop();
    QVERIFY(done.first().first().toBool());
    // A transfer on the GUI thread would stop the ticks for the whole
    // 5 MiB; a loaded machine may still hold one tick back a few hundred ms
    // (the instrumented build's GUI thread is as many times slower).
    QVERIFY2(worst < scaledMs(600), qPrintable(QString::number(worst)));

    // A second transfer, deleted while its blocks go out: the worker stops
    // between frames and the deletion waits for it.
    QSignalSpy steps(download, &Bx300DownLoad::progress);
    QVERIFY(download->start(path, &error));
    // A value above 10 shows that the transfer is past its first block, so the deletion falls into
    // the middle of the data.
    QTRY_VERIFY_WITH_TIMEOUT(!steps.isEmpty() && steps.last().first().toInt() > 10, 10000);
    clock.restart();
    delete download;
    QVERIFY(clock.elapsed() < 2000);
    const int taken = frames().size();
    // Frames still on their way would reach the double in this pause and change the second count.
    QTest::qWait(200);
    QCOMPARE(frames().size(), taken);
    QVERIFY(taken < 2 * (4 + 10240));
}

QTEST_MAIN(tst_ProgramDownload)
#include "tst_ProgramDownload.moc"
