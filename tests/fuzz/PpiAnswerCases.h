#ifndef PPIANSWERCASES_H
#define PPIANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the S7-200 and S7-200 SMART PPI devices, station 2.
// Input: one byte choosing the device (0 S7-200, 1 SMART), one choosing the
// planned block (row of the scenario table), then the bytes the serial line
// delivers. They run through the whole exchange (acknowledgement wait,
// polls, reception with resync, answer check, delivery into the tags), and
// once more, from the second byte on (past the job's acknowledgement),
// straight through recvAnswer and, over a copy of exactly the
// bytes it took, checkAnswer and the delivery: the length taken never passes
// the bytes delivered, the data accepted never passes the telegram nor what
// the job asked for.
int runPpiAnswerInput(const uint8_t *data, size_t size);

#endif
