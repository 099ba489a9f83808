#ifndef BENCH_SERVERCOUNTEDTURN_H
#define BENCH_SERVERCOUNTEDTURN_H

#include "CommDriver.h"
#include "ModbusTestServer.h"

#include <QElapsedTimer>
#include <QThread>

// One turn of a polling driver counted where its frames land, at the Modbus
// test server: the driver is started, given 50 ms to settle, counted for
// `seconds` and stopped. Cycles are the answers over `framesPerCycle`;
// failures the requests left unanswered. `Turn` holds cycles, seconds and
// failures.
template <typename Turn>
Turn serverCountedTurn(CommDriver &driver, ModbusTestServer &server, double seconds, int framesPerCycle)
{
    Turn turn;
    ModbusTestServer::Stats before;
    ModbusTestServer::Stats after;
    driver.start();
    QThread::msleep(50);
    server.stats(&before);
    QElapsedTimer timer;
    timer.start();
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
    server.stats(&after);
    turn.seconds = double(timer.nsecsElapsed()) / 1e9;
    driver.stop(true);
    turn.cycles = double(after.answered - before.answered) / framesPerCycle;
    turn.failures = long(after.requests - before.requests) - long(after.answered - before.answered);
    return turn;
}

#endif
