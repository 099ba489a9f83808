#ifndef MITSUBISHIANSWERCASES_H
#define MITSUBISHIANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the monitor-protocol family and the FX serial devices.
// Input: one byte choosing the device (G1M, G2M, G3M, FX1N, FX2N, FX3U,
// FX5U), one choosing the planned block, then the bytes the serial line
// delivers. They run through the whole exchange, and once more straight
// through recvAnswer and checkAnswer over a copy of exactly the bytes taken:
// the length taken never passes the bytes delivered nor the answer asked
// for, the data accepted never passes what the request asked for.
int runMonitorAnswerInput(const uint8_t *data, size_t size);

// Random answers for the MC protocol. Input: one byte choosing the case
// (codec 1E, 3E, 4E in ASCII and binary; MELSEC-Q/L binary and ASCII; FX5U
// Ethernet ASCII and binary), then for the codec the answer itself, for a
// device a byte choosing the planned block and the bytes the link delivers.
int runMcAnswerInput(const uint8_t *data, size_t size);

#endif
