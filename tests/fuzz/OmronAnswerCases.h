#ifndef OMRONANSWERCASES_H
#define OMRONANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the FINS devices. Input: one byte choosing the device
// (serial, TCP with its node handshake, UDP), one choosing the planned block
// (a multiple-item read among them), then the bytes the link delivers. They
// run through the whole exchange, and once more straight through recvAnswer
// and checkAnswer over a copy of exactly the bytes taken: the length taken
// never passes the bytes delivered, the data accepted never passes what was
// taken nor what the request asked for.
int runFinsAnswerInput(const uint8_t *data, size_t size);

// The same for the Host Link C-mode device: one byte choosing the block,
// then the line's bytes.
int runHostlinkAnswerInput(const uint8_t *data, size_t size);

#endif
