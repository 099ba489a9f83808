/*
 * Turns board measurements and service state into system registers through one
 * SystemRegisterWriter. writeStartRegisters() runs once before the first pass; after that, pass()
 * counts calls and decides which group is due. The command word is polled on every pass, the clock
 * and idle time follow at a shorter interval than the network, load, board and IoT groups. The
 * counter, alarm flag and last activity value live in the object without a lock, so the calls
 * belong on one thread.
 */
#include "SystemRegisterPublisher.h"

#include "BoardStatusSource.h"
#include "ComPortInfo.h"
#include "PRO_RuntimeServer.h"
#include "RuntimeStatusMemory.h"
#include "ShortVersionInfo.h"
#include "StatusServiceLink.h"
#include "UtilsHelper.h"

#include <cstdio>

namespace {

constexpr int DeviceTypeAddress = 9105;
constexpr int SerialNumberAddress = 9106;
constexpr int SerialNumberWords = 20;
constexpr int VersionAddress = 9126;
constexpr int VersionCopyAddress = 9138;
constexpr int SystemVersionAddress = 9150;
constexpr int HardwareVersionAddress = 9162;
constexpr int VersionWords = 12;
constexpr int CpuUsageAddress = 9174;
constexpr int UptimeAddress = 9176;
constexpr int FlashUsageAddress = 9365;
constexpr int RtcVoltageAddress = 10050;
constexpr int FlashCapacityAddress = 10051;
// Indexed by port - 1.
constexpr int SerialBlockAddress[] = { 9197, 9209, 9221 };

constexpr int MemoryAlarmHigh = 94;   // above: raise
constexpr int MemoryAlarmLow = 50;    // at or below: arm again

// The newest project-version constant of the runtime.
constexpr LongVersionInfo RuntimeVersion = { 1, 4, 0, 76 };

// Saturates instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464, and a
// negative value becomes 0.
quint16 clampWord(qint64 value)
{
    return quint16(qBound<qint64>(0, value, 0xFFFF));
}

} // namespace

SystemRegisterPublisher::SystemRegisterPublisher(PRO_RuntimeServer &server, StatusServiceLink &link,
                                                 const BoardStatusSource &board, RuntimeStatusMemory *shared)
    : m_server(server),
      m_link(link),
      m_board(board),
      m_shared(shared),
      m_writer(server),
      m_network(board, link)
{
}

void SystemRegisterPublisher::writeStartRegisters()
{
    m_writer.writeWord(DeviceTypeAddress, quint16(m_board.deviceType()));
    char text[SerialNumberWords * 2];
    std::snprintf(text, sizeof text, "SerialNumber:%d", 0);
    m_writer.writeText(SerialNumberAddress, SerialNumberWords, text);
    // Held in a variable because both writes below use the pointer from constData().
    const QByteArray version = UtilsHelper::newVersionToString(RuntimeVersion, true).toLatin1();
    m_writer.writeText(VersionAddress, VersionWords, version.constData());
    m_writer.writeText(VersionCopyAddress, VersionWords, version.constData());
    std::snprintf(text, sizeof text, "%d.%d", 5, 1);
    m_writer.writeText(SystemVersionAddress, VersionWords, text);
    std::snprintf(text, sizeof text, "%d.%d", 0, 0);
    m_writer.writeText(HardwareVersionAddress, VersionWords, text);
    const quint16 zeros[3] = { 0, 0, 0 };
    m_writer.writeWords(CpuUsageAddress, zeros, 3);
    writeSerialPortBlocks();
}

// A port without a configuration is skipped and its block keeps what it held.
void SystemRegisterPublisher::writeSerialPortBlocks()
{
    for (int port = 1; port <= 3; ++port) {
        ComPortInfo info;
        if (!m_link.comPortConfig(port, &info))
            continue;
        const quint32 baud = quint32(info.baudRate);
        // The baud rate takes two words, low word first: 115200 goes out as 49664 and 1.
        const quint16 block[6] = { info.mode, quint16(baud & 0xFFFF), quint16(baud >> 16),
                                   info.dataBits, info.parity, info.stopBits };
        m_writer.writeWords(SerialBlockAddress[port - 1], block, 6);
    }
}

void SystemRegisterPublisher::pass()
{
    // Counting before testing makes the first clock due on pass 20 and the first slow group on
    // pass 100, about 1 and 5 seconds after the start. The limit is no multiple of either
    // interval, so the wrap to 0 makes both due early once: the clock runs at 85899340 and again
    // four passes later.
    if (++m_passes >= PassCounterLimit)
        m_passes = 0;
    handleCommandWord();
    if (m_passes % ClockPassInterval == 0)
        publishClock();
    if (m_passes % SlowPassInterval == 0)
        publishSlowRegisters();
}

bool SystemRegisterPublisher::handleCommandWord()
{
    // Read and clear in one step: a master's second command between the
    // read and the clear is not lost.
    RegisterMemory &memory = m_server.memory();
    const quint16 command = memory.locked([](RegisterMemory::Tables &t) {
        const quint16 value = t.words[CommandWord];
        t.words[CommandWord] = 0;
        return value;
    });
    if (command == 0)
        return false;
    // The notification and the reset come after locked() has returned, so neither runs inside the
    // locked step. Any non-zero command has the same effect; its value is not examined further.
    memory.notifyWrite(RegisterMemory::WordArea, CommandWord, 1);
    m_link.resetConnectionErrors();
    return true;
}

// With an invalid date the clock registers and the shared record keep their last time, but the
// activity counter is still read, so user activity continues to reach the idle count.
void SystemRegisterPublisher::publishClock()
{
    const QDateTime now = m_board.currentDateTime();
    if (now.isValid()) {
        const QDate date = now.date();
        const QTime time = now.time();
        // Qt numbers the weekdays 1 to 7 from Monday; the remainder turns Sunday's 7 into 0 and
        // leaves the others as they are.
        const RuntimeStatusMemory::ClockWordArray words = {
            { quint16(date.year()), quint16(date.month()), quint16(date.day()), quint16(time.hour()),
              quint16(time.minute()), quint16(time.second()), quint16(date.dayOfWeek() % 7) }
        };
        m_writer.writeWords(ClockAddress, words.data(), int(words.size()));
        if (m_shared && m_shared->isAttached()) {
            m_activity = m_shared->activityCounter();
            m_shared->writeClock(words);
        }
    } else if (m_shared && m_shared->isAttached()) {
        m_activity = m_shared->activityCounter();
    }
    // takeUserOperation() clears the flag it reports, so it is called once per round; a second
    // call would miss the operation. Without an attached record m_activity keeps its last value.
    m_idle.update(now, m_link.takeUserOperation(), m_activity);
    m_writer.writeUInt64(IdleTimeAddress, m_idle.idleSeconds());
}

void SystemRegisterPublisher::publishSlowRegisters()
{
    const bool iotPanel = m_board.boardFileExists(QStringLiteral("/etc/HMI_IOT"));
    m_network.publish(m_writer, iotPanel);
    publishLoad();
    publishBoardRegisters();
    // The block is published only after a successful copy, so a failed one does not send out the
    // previous contents of m_iotBlock again.
    if (iotPanel && m_link.copyIotValueBlock(m_iotBlock.data()))
        m_iot.publish(m_iotBlock.data(), m_writer);
}

void SystemRegisterPublisher::publishLoad()
{
    const qint64 uptime = m_board.uptimeSeconds();
    // Uptime is kept in whole minutes: 7290 seconds give 121. A negative measurement gives 0.
    m_writer.writeUInt32(UptimeAddress, uptime > 0 ? quint32(uptime / 60) : 0);
    const int memory = m_board.memoryUsage();
    const quint16 load[2] = { quint16(m_board.cpuUsage()), quint16(memory) };
    m_writer.writeWords(CpuUsageAddress, load, 2);
    checkMemoryAlarm(memory);
    m_writer.writeWord(FlashUsageAddress, quint16(m_board.flashUsage()));
}

void SystemRegisterPublisher::checkMemoryAlarm(int memoryUsage)
{
    // A usage that cannot be measured (negative) is no shortage.
    if (memoryUsage < 0)
        return;
    const int percent = memoryUsage & 0xFF;
    // The flag is true from the alarm until usage has fallen far enough, so one shortage raises
    // one alarm: after 95 raises it, 60 and then 96 stay silent, and only a reading of 50 or less
    // lets the next 95 raise it again.
    if (!m_memoryAlarmArmed && percent > MemoryAlarmHigh) {
        m_memoryAlarmArmed = true;
        m_link.raiseSystemAlarm(MemoryAlarm, QString(), QStringLiteral("__#ARG#__"));
    } else if (m_memoryAlarmArmed && percent <= MemoryAlarmLow) {
        m_memoryAlarmArmed = false;
    }
}

// Either marker file is enough; on other boards both registers stay unwritten. A capacity of 8 GiB
// goes out as 8192.
void SystemRegisterPublisher::publishBoardRegisters()
{
    if (!m_board.boardFileExists(QStringLiteral("/etc/HMI_T113"))
        && !m_board.boardFileExists(QStringLiteral("/etc/HMI_KR5150P")))
        return;
    m_writer.writeWord(RtcVoltageAddress, quint16(m_board.rtcVoltage()));
    // One word cannot hold bytes: the capacity goes out in MiB.
    m_writer.writeWord(FlashCapacityAddress, clampWord(m_board.flashCapacity() >> 20));
}
