/*
 * Answers Modbus RTU requests arriving on a serial line. After prepare() has opened the driver,
 * serve() waits for the descriptor, readFrame() gathers bytes until the line falls silent, and
 * handleFrame() checks length, checksum and station before the core replies through the driver's
 * context. Both steps share m_frame, so one frame is finished before the next is read. The station
 * is atomic and read anew for each frame, so it may change while serving.
 */
#include "ServerModBus.h"

#include "UartModbusDriver.h"

#include <QtCore/QThread>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int IdlePollMs = 100;

// Waits (time-limited) for the descriptor to become readable.
bool waitReadable(int fd, int ms)
{
    pollfd p{ fd, POLLIN, 0 };
    return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

} // namespace

ServerModBus::ServerModBus(RegisterMemory &memory)
    : m_core(memory)
{
}

ServerModBus::~ServerModBus()
{
    // Must run here: once this destructor has ended, the base class can no longer reach the
    // serve() and finish() overrides, and m_core is gone.
    stop();
}

void ServerModBus::setDriver(UartModbusDriver *driver)
{
    if (!isStarted())
        m_driver = driver;
}

quint16 ServerModBus::crc16(const quint8 *data, int length)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1u) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

bool ServerModBus::prepare()
{
    return m_driver && m_driver->open();
}

void ServerModBus::finish()
{
}

void ServerModBus::serve()
{
    const int fd = m_driver->fd();
    const int gapMs = m_driver->timeout();
    while (!stopRequested()) {
        if (!waitReadable(fd, IdlePollMs))
            continue;
        const int length = readFrame(fd, gapMs);
        if (length > 0)
            handleFrame(length);
        else if (length < 0)
            QThread::msleep(IdlePollMs); // line hung up: do not spin
    }
}

// Collects bytes until the line stays silent for one frame gap. Returns the
// frame length, 0 for an overlong frame (dropped whole), -1 when the line
// reports readable but gives nothing (a closed peer).
int ServerModBus::readFrame(int fd, int gapMs)
{
    int length = 0;
    bool overflow = false;
    bool gotAny = false;
    do {
        // Wrapping to the start keeps draining an overlong frame; a read of size 0 would return 0
        // and look like a hang-up. Exactly 256 bytes followed by silence is still a valid frame.
        if (length == MaxFrame) {
            overflow = true;
            length = 0;
        }
        const ssize_t n = ::read(fd, m_frame + length, size_t(MaxFrame - length));
        if (n > 0) {
            length += int(n);
            gotAny = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    } while (!stopRequested() && waitReadable(fd, gapMs));
    if (!gotAny)
        return -1;
    return overflow ? 0 : length;
}

void ServerModBus::handleFrame(int length)
{
    // Station, function code and two checksum bytes are the minimum; this also keeps the index
    // length - 2 from going negative.
    if (length < 4)
        return;
    const quint16 crc = crc16(m_frame, length - 2);
    if (m_frame[length - 2] != (crc & 0xFF) || m_frame[length - 1] != (crc >> 8))
        return;
    const int station = m_station.load();
    const int target = m_frame[0];
    if (target != station && target != 0)
        return;
    modbus_t *ctx = m_driver->context();
    modbus_set_slave(ctx, station);
    // The PDU starts behind the station byte and excludes the checksum, so an 8-byte request
    // carries 5 PDU bytes. Station 0 is a broadcast, which the last argument tells the core.
    m_core.answer(ctx, m_frame, 1, length - 3, 2, target == 0);
}
