#ifndef S7ANSWERCASES_H
#define S7ANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the S7 client and the S7 Ethernet devices. Input: one
// byte choosing the checker, one choosing its scenario, one the size of the
// pieces the stream arrives in (0: whole), one of flags (bit 0: connection
// confirm and setup answer given, so the rest answers the jobs; bit 1: the
// peer closes when the bytes run out instead of falling silent; bit 2: a
// setup answer confirming 240 bytes instead of 480), then what the peer sends.
//
// Checkers: multi-variable reads of the client, area writes of the client,
// the answer checks on their own (over a copy of exactly the bytes given),
// and the S7 Ethernet devices reading and writing strings and values
// through the engine.
int runS7AnswerInput(const uint8_t *data, size_t size);

#endif
