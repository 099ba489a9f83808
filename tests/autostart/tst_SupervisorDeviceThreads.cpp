/*
 * Runs the USB reader and the power watch as real threads against named pipes laid under a panel
 * root made for the test. Raw key events written to a pipe have to come back as text messages
 * through a recording sender, and a state byte as a signal, a recorded reboot command and a time
 * file. init() installs the logger and the command runner globally and cleanup() takes them out
 * again, while the thread tests set the device type before they start their thread. Reader numbers
 * are checked by a plain call, without a thread.
 */
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelRootDir.h"
#include "PowerDetThread.h"
#include "ReadUSBInfoThread.h"
#include "RecordingCommandRunner.h"
#include "TLoger.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using KeyPresses = QList<QPair<int, int>>;   // key code, value (1 press, 0 release)

// A FIFO at a board path, held open both ways by the test so that bytes can be
// put in before the thread opens it and read back after.
class DevicePipe
{
public:
    // m_fd stays -1 when the pipe cannot be made or opened, so isOpen() is checked before any
    // writing. Linux opens a FIFO with O_RDWR without waiting for a peer, and the write end held
    // here keeps the thread from reading an end of file. For "/dev/input/event12" the folder made
    // first is "/dev/input".
    DevicePipe(const PanelRootDir &root, const QString &boardPath)
    {
        const QString path = root.filePath(boardPath);
        root.makeDir(boardPath.left(boardPath.lastIndexOf(QLatin1Char('/'))));
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    }
    ~DevicePipe()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // True if the whole array went in. With O_NONBLOCK a full pipe gives an error or a short
    // count, and so false, instead of hanging the test.
    bool write(const QByteArray &bytes) const { return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    // Takes the bytes out of the pipe, at most 256 at a time, so a second call does not see them
    // again. On an empty pipe the non-blocking read fails, which comes back as an empty array.
    QByteArray left() const
    {
        char buffer[256];
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        return got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
    }

private:
    int m_fd = -1;
};

// Two input_event records per entry, the key and then an all-zero one, so the eight entries of a
// shifted reading become sixteen records.
QByteArray inputEvents(const KeyPresses &keys)
{
    QByteArray bytes;
    for (const auto &key : keys) {
        input_event event {};
        event.type = EV_KEY;
        event.code = quint16(key.first);
        event.value = key.second;
        bytes.append(reinterpret_cast<const char *>(&event), sizeof event);
        input_event sync {};   // the driver's report separator, not a key
        bytes.append(reinterpret_cast<const char *>(&sync), sizeof sync);
    }
    return bytes;
}

// The reader appends through the sender while the test thread polls count(), so both take the
// lock.
struct SentMessages
{
    QMutex lock;
    QList<QPair<QString, QByteArray>> messages;
    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // reader it is given to.
    ReadUSBInfoThread::Sender sender()
    {
        return [this](const QString &name, const QByteArray &payload) {
            QMutexLocker guard(&lock);
            messages.append({ name, payload });
        };
    }
    int count()
    {
        QMutexLocker guard(&lock);
        return messages.size();
    }
};

} // namespace

// The supervisor's device threads: the USB reader and the power-drop watch,
// on FIFOs that play the input and interrupt devices.
class tst_SupervisorDeviceThreads : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usbReadings_data();
    void usbReadings();
    void readerNumbers_data();
    void readerNumbers();
    void powerDrop_data();
    void powerDrop();

private:
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<TLoger> m_logger;
    RecordingCommandRunner m_commands;
};

// Runs before each data row. The recording runner takes the place of the real one, so the reboot
// expected in powerDrop() is noted and not carried out; it is a member kept across the rows, hence
// the clear().
void tst_SupervisorDeviceThreads::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/threads.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
}

// The global pointers are cleared before the objects behind them go, and the logger goes before
// the root that holds its file.
void tst_SupervisorDeviceThreads::cleanup()
{
    CommandRunner::setInstance(nullptr);
    PanelAutostartMetaDate::setLogger(nullptr);
    HMIMetaInfo::setClean();
    m_logger.reset();
    m_root.reset();
}

void tst_SupervisorDeviceThreads::usbReadings_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<KeyPresses>("keys");
    // Bytes per write: 0 sends everything at once, and a negative value makes no pipe, so there is
    // no device to open.
    QTest::addColumn<int>("chunk");
    QTest::addColumn<QByteArrayList>("expected");

    // Key 42 held around key 30 gives a capital A, key 2 gives 1, and key 28 ends the reading. The
    // number in front comes from the device name: 12 as it stands for type 2, but 12 - 2 = 10 for
    // type 110.
    const KeyPresses shiftedA1 { { 42, 1 }, { 30, 1 }, { 30, 0 }, { 42, 0 }, { 2, 1 }, { 2, 0 }, { 28, 1 }, { 28, 0 } };
    QTest::newRow("shift") << "/dev/input/event12" << 2 << shiftedA1 << 0 << QByteArrayList { "12 A1" };
    QTest::newRow("A40i numbering") << "/dev/input/event12" << 110 << shiftedA1 << 0 << QByteArrayList { "10 A1" };
    // Seven does not divide the size of an event record, so writes end inside records and the
    // reader has to join the pieces.
    QTest::newRow("cut into pieces") << "/dev/input/event3" << 2 << shiftedA1 << 7 << QByteArrayList { "3 A1" };
    // Key 99 adds nothing, so 2, 99, 3 and 28 give "12". In the second reading key 40 gives an
    // apostrophe at first, and the byte 0x82 once key 54 is down.
    QTest::newRow("unknown keys, two readings")
        << "/dev/input/event3" << 2
        << KeyPresses { { 2, 1 }, { 99, 1 }, { 3, 1 }, { 28, 1 }, { 40, 1 }, { 57, 1 }, { 54, 1 }, { 40, 1 }, { 28, 1 } }
        << 0 << QByteArrayList { "3 12", QByteArray("3 ' \x82", 5) };
    // A device that cannot be opened still sends one message, with -1 in place of a reading.
    QTest::newRow("unopenable") << "/dev/input/event5" << 2 << KeyPresses() << -1 << QByteArrayList { "5 -1" };
}

void tst_SupervisorDeviceThreads::usbReadings()
{
    QFETCH(QString, device);
    QFETCH(int, deviceType);
    QFETCH(KeyPresses, keys);
    QFETCH(int, chunk);
    QFETCH(QByteArrayList, expected);

    HMIMetaInfo::setDeviceType(deviceType);
    // Pipe and message list are declared before the reader, so they still exist when the reader is
    // destroyed at the end of the test.
    std::unique_ptr<DevicePipe> pipe;
    if (chunk >= 0) {
        pipe = std::make_unique<DevicePipe>(*m_root, device);
        QVERIFY(pipe->isOpen());
    }
    SentMessages sent;
    ReadUSBInfoThread reader;
    reader.setSender(sent.sender());
    reader.setDevicePath(device);
    reader.startReading();
    if (pipe) {
        const QByteArray bytes = inputEvents(keys);
        // A chunk of 0 makes a single pass: the step is the full size, and mid() with -1 takes all
        // the rest. With 7, the 2 ms pause gives the reader a chance to run between the pieces.
        for (int at = 0; at < bytes.size(); at += chunk > 0 ? chunk : bytes.size()) {
            QVERIFY(pipe->write(bytes.mid(at, chunk > 0 ? chunk : -1)));
            QThread::msleep(chunk > 0 ? 2 : 0);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), expected.size(), 10000);

    // A quiet device does not hold the stop back.
    QElapsedTimer stopping;
    stopping.start();
    reader.stopReading();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    // Counted again after the stop, so that an extra message sent while stopping would show.
    QCOMPARE(sent.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(sent.messages.at(i).first, QStringLiteral("UsbIdToReadData"));
        QCOMPARE(sent.messages.at(i).second, expected.at(i));
    }
}

void tst_SupervisorDeviceThreads::readerNumbers_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("expected");

    // The boards' readers start at event 2 (3): every event number is lowered
    // as a number, so event 10 and up keep their second digit.
    QTest::newRow("plain board") << "/dev/input/event7" << 2 << QByteArray("7");
    QTest::newRow("A40i event 2") << "/dev/input/event2" << 110 << QByteArray("0");
    QTest::newRow("A40i event 11") << "/dev/input/event11" << 110 << QByteArray("9");
    QTest::newRow("T113 event 20") << "/dev/input/event20" << 130 << QByteArray("18");
    // Type 115 takes off three, 5 - 3 = 2, where 110 and 130 take off two.
    QTest::newRow("KQ board 115 event 5") << "/dev/input/event5" << 115 << QByteArray("2");
    // Types 109 and 110 are neighbours with different results: 5 stays 5 here, against 5 - 2 = 3
    // in the next row.
    QTest::newRow("board 109 event 5") << "/dev/input/event5" << 109 << QByteArray("5");
    QTest::newRow("A40i 110 event 5") << "/dev/input/event5" << 110 << QByteArray("3");
}

void tst_SupervisorDeviceThreads::readerNumbers()
{
    QFETCH(QString, device);
    QFETCH(int, deviceType);
    QFETCH(QByteArray, expected);
    QCOMPARE(ReadUSBInfoThread::readerNumber(device, deviceType), expected);
}

void tst_SupervisorDeviceThreads::powerDrop_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("powerGoes");

    QTest::newRow("state 1") << 110 << QByteArray("\x01", 1) << true << true;
    // The length is given because a plain C string would end at the zero byte and leave the state
    // empty.
    QTest::newRow("state 0") << 110 << QByteArray("\x00", 1) << true << false;
    QTest::newRow("type 108") << 108 << QByteArray("\x01", 1) << false << false;
}

void tst_SupervisorDeviceThreads::powerDrop()
{
    QFETCH(int, deviceType);
    QFETCH(QByteArray, state);
    QFETCH(bool, opens);
    QFETCH(bool, powerGoes);

    HMIMetaInfo::setDeviceType(deviceType);
    DevicePipe pipe(*m_root, QStringLiteral("/dev/bx300_pw_int"));
    QVERIFY(pipe.isOpen());
    PowerDetThread detector;
    // The spy connects before the thread starts, so that no early signal is missed.
    QSignalSpy poweroff(&detector, &PowerDetThread::sig_poweroff);
    detector.startDetecting();
    // Here the thread has to end by itself. The byte is written after that, so finding it still in
    // the pipe shows that nothing went on reading.
    if (!opens) {
        QVERIFY(detector.wait(5000));
        QVERIFY(pipe.write(state));
        QCOMPARE(pipe.left(), state);   // nobody took it
        QCOMPARE(poweroff.count(), 0);
        return;
    }
    // The state is written once the detector reports that it is watching, so the drop comes during
    // the watch and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(detector.isWatching(), 5000);
    QVERIFY(pipe.write(state));
    if (powerGoes) {
        QTRY_COMPARE_WITH_TIMEOUT(poweroff.count(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_commands.commandLines(), QStringList { QStringLiteral("reboot") }, 5000);
        // Looked at after the reboot was recorded: the time is expected to be on file by then.
        QFile endTime(m_root->filePath(QStringLiteral("/bootlogo/end_time")));
        QVERIFY(endTime.open(QIODevice::ReadOnly));
        QVERIFY(QDateTime::fromString(QString::fromLatin1(endTime.readAll()).trimmed(),
                                      QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(pipe.left().isEmpty(), 5000);
        // Leaves time for a signal or a command that state 0 must not cause; checked at once, a
        // late one would go unnoticed.
        QTest::qWait(200);
        QCOMPARE(poweroff.count(), 0);
        QVERIFY(m_commands.commandLines().isEmpty());
    }
    QElapsedTimer stopping;
    stopping.start();
    detector.stopDetecting();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
}

QTEST_MAIN(tst_SupervisorDeviceThreads)
#include "tst_SupervisorDeviceThreads.moc"
