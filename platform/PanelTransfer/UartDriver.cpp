/*
 * Drives a serial port through termios on a non-blocking descriptor. config() keeps the settings,
 * and apply() puts them on the line at open(), or at once when the port is open already. Small
 * reads fill a block of read-ahead and hand it out in pieces; a write marks an answer as pending,
 * which makes the next read from the line begin with a wait. Closing the port or flushing its
 * input discards the block, so old bytes don't pass for a new answer.
 */
#include "UartDriver.h"
#include "FdWaiter.h"
#include "UtilsHelper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudCode
{
    int baud;
    speed_t code;
};

constexpr BaudCode kBauds[] = {
    { 1200, B1200 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 }, { 19200, B19200 },
    { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
    { 460800, B460800 }, { 921600, B921600 },
};

// Leaves `code` untouched when the rate is not in the table, so apply()'s preset of B9600 would
// stay.
bool baudCode(int baud, speed_t *code)
{
    for (const BaudCode &b : kBauds) {
        if (b.baud == baud) {
            *code = b.code;
            return true;
        }
    }
    return false;
}

// isValidConfig() lets only 5 to 8 through, so the default case stands for 8.
tcflag_t dataBitsFlag(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

UartDriver::UartDriver() = default;

UartDriver::UartDriver(const char *portName)
{
    setPortName(portName);
}

UartDriver::~UartDriver()
{
    close();
}

void UartDriver::setPortName(const char *portName)
{
    m_portName = portName ? QByteArray(portName) : QByteArray();
}

const char *UartDriver::getPortName(unsigned char n)
{
    switch (n) {
    case 0: return "/dev/ttyS0";
    case 1: return "/dev/ttyS1";
    case 2: return "/dev/ttyS2";
    case 3: return "/dev/ttyS3";
    default: return "";
    }
}

// stopBits and timeout are not checked; apply() takes any stopBits other than 0 as two.
bool UartDriver::isValidConfig(const tagConfigInfo &cfg)
{
    speed_t code;
    return baudCode(cfg.baudRate, &code) && cfg.dataBits >= 5 && cfg.dataBits <= 8
        && cfg.parity >= 0 && cfg.parity <= 2 && cfg.flowControl >= 0 && cfg.flowControl <= 2
        && cfg.mode >= 0 && cfg.mode <= 2;
}

bool UartDriver::config(const tagConfigInfo *cfg)
{
    if (!cfg)
        return false;
    m_config = *cfg;
    // Set before the check, so the new time-out is in force even when the other values are
    // refused.
    BaseDriver::setTimeout(cfg->timeout);
    if (!isValidConfig(m_config))
        return false;
    return isOpen() ? apply() : true;
}

bool UartDriver::isOpen() const
{
    return m_fd >= 0;
}

bool UartDriver::open()
{
    if (isOpen())
        return true;
    if (m_portName.isEmpty() || !isValidConfig(m_config))
        return false;
    const QByteArray path = UtilsHelper::boardPathLocal8Bit(QString::fromLocal8Bit(m_portName));
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps open() from waiting for a carrier signal.
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    if (!::isatty(m_fd) || !apply()) {
        close();
        return false;
    }
    // Drops bytes queued before the settings took hold, which may have come in at another speed.
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

bool UartDriver::apply()
{
    struct termios tio;
    if (tcgetattr(m_fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    speed_t speed = B9600;
    baudCode(m_config.baudRate, &speed);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    // The port still carries its earlier settings here. CSIZE is a mask of several bits, so
    // setting a new size without clearing it could mix two sizes.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | dataBitsFlag(m_config.dataBits);
    if (m_config.parity == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (m_config.parity == 2)
        tio.c_cflag |= PARENB;
    if (m_config.stopBits != 0)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (m_config.flowControl == 1)
        tio.c_cflag |= CRTSCTS;
    else if (m_config.flowControl == 2)
        tio.c_iflag |= IXON | IXOFF;
    // reads wait in poll(), never in the tty layer
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return false;
    applyLineMode();
    return true;
}

void UartDriver::applyLineMode()
{
    // Ports without a kernel RS-485 driver (plain UARTs, ptys) refuse the
    // request; their transceiver is then wired for the line mode already.
    struct serial_rs485 rs485;
    std::memset(&rs485, 0, sizeof rs485);
    if (m_config.mode == 1)
        rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    (void)::ioctl(m_fd, TIOCSRS485, &rs485);
}

void UartDriver::close()
{
    dropReadAhead();
    m_answerPending = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int UartDriver::read(void *buffer, int length)
{
    return readFor(buffer, length, timeout());
}

int UartDriver::readFor(void *buffer, int length, int ms)
{
    if (!isOpen())
        return -1;
    if (!buffer || length <= 0)
        return 0;
    // The line is read only when the block is used up, which keeps the bytes in order. With 10
    // bytes left and 20 asked for, the call returns 10 without waiting.
    if (m_aheadPos == m_aheadLen) {
        dropReadAhead();
        const FdWaiter::Start start = m_answerPending ? FdWaiter::WaitFirst : FdWaiter::ReadFirst;
        m_answerPending = false;
        // A read of 256 bytes or more goes straight into the caller's buffer and saves the copy
        // through m_ahead.
        if (length >= kReadAheadSize)
            return FdWaiter::readSome(m_fd, buffer, length, ms, FdWaiter::EmptyReadIsNoData, start);
        const int n = FdWaiter::readSome(m_fd, m_ahead, kReadAheadSize, ms, FdWaiter::EmptyReadIsNoData, start);
        if (n <= 0)
            return n;
        m_aheadLen = n;
    }
    return takeReadAhead(buffer, length);
}

int UartDriver::write(const void *data, int length)
{
    if (!isOpen())
        return -1;
    // room for the frame at the line's speed, plus the time-out
    const int lineMs = m_config.baudRate > 0 ? int(qint64(length) * 11 * 1000 / m_config.baudRate) : 0;
    // Eleven bits are counted per byte: 96 bytes at 9600 baud take 96 * 11 * 1000 / 9600 = 110 ms,
    // so a time-out of 200 gives 310 ms in all. A time-out below 100 counts as 100.
    const int written = FdWaiter::writeAll(m_fd, data, length, lineMs + qMax(timeout(), 100), false);
    m_answerPending = written > 0;
    return written;
}

void UartDriver::flush(flushMod mode)
{
    if (!isOpen())
        return;
    const int queue = mode == FlushInput ? TCIFLUSH : (mode == FlushOutput ? TCOFLUSH : TCIOFLUSH);
    if (mode != FlushOutput)
        dropReadAhead();
    tcflush(m_fd, queue);
}
