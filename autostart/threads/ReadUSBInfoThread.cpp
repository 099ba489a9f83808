/*
 * Reads key events from a USB reader that acts as a keyboard and turns them into lines of text.
 * The thread waits for the device, gathers bytes into whole event records and feeds them one by
 * one to takeEvent(), which collects characters until Enter is pressed. sendReading() then passes
 * the reader's number and the text to the TCP server and emits the same text as a signal. The
 * reading, shift and complete fields carry the state between events.
 */
#include "ReadUSBInfoThread.h"

#include "HMIMetaInfo.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

constexpr quint16 kKeyEvent = 1;
constexpr quint16 kEnter = 28;
constexpr quint16 kLeftShift = 42;
constexpr quint16 kRightShift = 54;

struct KeyChars
{
    quint8 code;
    char plain;
    char shifted;
};

// Linux key codes with their characters, plain and with shift. A code not listed here gives 0 from
// keyChar() and adds nothing to the reading.
constexpr KeyChars kKeys[] = {
    { 2, '1', '!' }, { 3, '2', '@' }, { 4, '3', '#' }, { 5, '4', '$' }, { 6, '5', '%' },
    { 7, '6', '^' }, { 8, '7', '&' }, { 9, '8', '*' }, { 10, '9', '(' }, { 11, '0', ')' },
    { 12, '-', '_' }, { 13, '=', '+' },
    { 16, 'q', 'Q' }, { 17, 'w', 'W' }, { 18, 'e', 'E' }, { 19, 'r', 'R' }, { 20, 't', 'T' },
    { 21, 'y', 'Y' }, { 22, 'u', 'U' }, { 23, 'i', 'I' }, { 24, 'o', 'O' }, { 25, 'p', 'P' },
    { 30, 'a', 'A' }, { 31, 's', 'S' }, { 32, 'd', 'D' }, { 33, 'f', 'F' }, { 34, 'g', 'G' },
    { 35, 'h', 'H' }, { 36, 'j', 'J' }, { 37, 'k', 'K' }, { 38, 'l', 'L' }, { 39, ';', ':' },
    { 40, '\'', char(130) }, { 43, '\\', '|' },
    { 44, 'z', 'Z' }, { 45, 'x', 'X' }, { 46, 'c', 'C' }, { 47, 'v', 'V' }, { 48, 'b', 'B' },
    { 49, 'n', 'N' }, { 50, 'm', 'M' }, { 51, ',', '<' }, { 52, '.', '>' }, { 53, '/', '?' },
    { 57, ' ', ' ' },
};

} // namespace

ReadUSBInfoThread::ReadUSBInfoThread(QObject *parent)
    : QThread(parent)
{
    TcpServer *server = TcpServer::instance();
    m_send = [server](const QString &name, const QByteArray &payload) { server->sendMessage(name, payload); };
}

ReadUSBInfoThread::~ReadUSBInfoThread()
{
    stopReading();
}

void ReadUSBInfoThread::startReading()
{
    m_running = true;
    if (!isRunning()) {
        // Drops a stop left from the last run, which would otherwise end the new thread at its
        // first wait.
        m_wait.rearm();
        start();
    }
}

void ReadUSBInfoThread::stopReading()
{
    if (!isRunning() && !m_running)
        return;
    m_running = false;
    m_wait.stop();
    wait();
}

char ReadUSBInfoThread::keyChar(int code, bool shifted)
{
    for (const KeyChars &key : kKeys) {
        if (key.code == code)
            return shifted ? key.shifted : key.plain;
    }
    return 0;
}

QByteArray ReadUSBInfoThread::readerNumber(const QString &devicePath, int deviceType)
{
    // The last "event" counts: "/dev/input/event10" gives "10". A path without it gives no digits,
    // so the number comes back empty.
    const int at = devicePath.lastIndexOf(QLatin1String("event"));
    const QString digits = at < 0 ? QString() : devicePath.mid(at + 5);
    bool ok = false;
    int number = digits.toInt(&ok);
    if (!ok)
        return digits.toLatin1();
    // These boards count their readers from 2 up, from 3 where a KQ
    // controller (or type 51's extra input) takes one more event; the runtime
    // from 0. Lowering the number, not its first character, keeps "1" and
    // "10" right.
    if (HMIMetaInfo::isA40iDeviceType(deviceType) || HMIMetaInfo::isT113DeviceType(deviceType))
        number -= HMIMetaInfo::has_KQ(deviceType) || deviceType == 51 ? 3 : 2;
    // With 2 taken off, "event10" becomes "8"; other device types keep the number from the path.
    return QByteArray::number(number);
}

void ReadUSBInfoThread::takeEvent(quint16 type, quint16 code, qint32 value)
{
    if (type != kKeyEvent)
        return;
    // Value 1 is a press, 0 a release and 2 an auto-repeat; only the press of Enter completes a
    // reading.
    if (code == kEnter && value == 1) {
        m_complete = true;
        return;
    }
    if (code == kLeftShift || code == kRightShift) {
        m_shift = value == 1;
        return;
    }
    if (value != 1)
        return;
    const char c = keyChar(code, m_shift);
    // Characters past the limit are dropped, but Enter still sends what was collected up to there.
    if (c != 0 && m_reading.size() < kMaxReading)
        m_reading.append(c);
}

void ReadUSBInfoThread::sendReading()
{
    // Built before the fields are reset: reader 0 with the keys 1, 2, 3 gives "0 123". Enter alone
    // sends the number and a blank.
    const QByteArray text = readerNumber(m_devicePath, HMIMetaInfo::deviceType()) + ' ' + m_reading;
    m_reading.clear();
    m_shift = false;
    m_complete = false;
    if (m_send)
        m_send(QStringLiteral("UsbIdToReadData"), text);
    emit signals_readData(QString::fromLatin1(text));
}

void ReadUSBInfoThread::run()
{
    // A stop may come between start() and this point; the device is then not opened at all.
    if (!m_running)
        return;
    const QByteArray path = UtilsHelper::boardPathLocal8Bit(m_devicePath);
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A reader that cannot be opened is reported under its number with "-1" in place of a
        // reading, to the server only, without the signal.
        if (m_send)
            m_send(QStringLiteral("UsbIdToReadData"), readerNumber(m_devicePath, HMIMetaInfo::deviceType()) + " -1");
        return;
    }
    // Events arrive whole from the driver; a pipe may cut one, so the bytes
    // are gathered until a whole record is there.
    QByteArray pending;
    char buffer[sizeof(input_event) * 16];
    while (m_running && m_wait.wait(fd) == DeviceWait::Readable) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // Nothing to read after all: back to the loop's condition, which also looks at the
            // running flag again.
            if (errno == EAGAIN || errno == EINTR)
                continue;
            break;
        }
        pending.append(buffer, int(got));
        int used = 0;
        // Where a record is 24 bytes, 60 pending bytes give two events and the last 12 wait for
        // the next read.
        while (pending.size() - used >= int(sizeof(input_event))) {
            input_event event {};
            // Copied out rather than cast, since a record inside the byte buffer need not be
            // aligned for input_event.
            std::memcpy(&event, pending.constData() + used, sizeof event);
            used += int(sizeof event);
            takeEvent(event.type, event.code, event.value);
            // Checked after each event, not after the batch, so keys that follow Enter in the same
            // read start a new reading.
            if (m_complete)
                sendReading();
        }
        pending.remove(0, used);
    }
    // The loop can also end through a device error or end of file; with the flag down,
    // stopReading() returns at once when the thread has finished.
    m_running = false;
    ::close(fd);
}
