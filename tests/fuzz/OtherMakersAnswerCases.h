#ifndef OTHERMAKERSANSWERCASES_H
#define OTHERMAKERSANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the drivers of other makers' controllers. Input: one
// byte choosing the device where a target has several, one choosing the
// planned block, then the bytes the line hands out (in the pieces the reads
// ask for). They run through the whole exchange (the Keyence contact read
// with its MBR request), then once more straight through recvAnswer and
// checkAnswer over a copy of exactly the bytes taken: every receive loop
// ends, the length taken never passes the bytes delivered, the data
// accepted never passes what was taken nor what the request asked for.
int runKeyenceAnswerInput(const uint8_t *data, size_t size);
int runMewtocolAnswerInput(const uint8_t *data, size_t size);
// FATEK, AI bus, Master-K, FA-M3 serial, FA-M3 TCP, LG XBC and SOHO.
int runSmallSerialAnswerInput(const uint8_t *data, size_t size);

#endif
