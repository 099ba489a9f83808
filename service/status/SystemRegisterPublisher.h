#ifndef SYSTEMREGISTERPUBLISHER_H
#define SYSTEMREGISTERPUBLISHER_H

#include "IdleTimeCounter.h"
#include "IotStatusRegisters.h"
#include "NetworkStatusRegisters.h"
#include "SystemRegisterWriter.h"

#include <QtCore/QtGlobal>

#include <array>

class BoardStatusSource;
class PRO_RuntimeServer;
class RuntimeStatusMemory;
class StatusServiceLink;

// What one pass of the status thread does, without the thread: the start
// registers, the command word 9999, the clock (9000-9006 and the
// supervisor's record), the idle time (10056), and every 100th pass the
// network blocks, load, flash and board registers and the memory alarm.
// The thread calls pass() every 50 ms; tests call it directly.
class SystemRegisterPublisher
{
public:
    static constexpr int CommandWord = 9999;
    static constexpr int ClockAddress = 9000;
    static constexpr int IdleTimeAddress = 10056;
    static constexpr int ClockPassInterval = 20;
    static constexpr int SlowPassInterval = 100;
    static constexpr quint32 PassCounterLimit = 85899344;
    static constexpr int MemoryAlarm = 100023;

    // `shared` may be null or detached: the clock then goes to the registers only.
    SystemRegisterPublisher(PRO_RuntimeServer &server, StatusServiceLink &link, const BoardStatusSource &board,
                            RuntimeStatusMemory *shared);

    void writeStartRegisters();
    // One pass: counts it and does what is due.
    void pass();
    // The parts of a pass, for the thread's tests.
    bool handleCommandWord();
    void publishClock();
    void publishSlowRegisters();

    quint32 passCount() const { return m_passes; }
    quint64 idleSeconds() const { return m_idle.idleSeconds(); }
    bool memoryAlarmArmed() const { return m_memoryAlarmArmed; }

private:
    void writeSerialPortBlocks();
    void publishLoad();
    void checkMemoryAlarm(int memoryUsage);
    void publishBoardRegisters();
    void publishIot();

    PRO_RuntimeServer &m_server;
    StatusServiceLink &m_link;
    const BoardStatusSource &m_board;
    RuntimeStatusMemory *m_shared;
    SystemRegisterWriter m_writer;
    NetworkStatusRegisters m_network;
    IotStatusRegisters m_iot;
    IdleTimeCounter m_idle;
    std::array<quint8, IotStatusRegisters::BlockBytes> m_iotBlock{};
    quint32 m_passes = 0;
    quint16 m_activity = 0;
    bool m_memoryAlarmArmed = false;
};

#endif
