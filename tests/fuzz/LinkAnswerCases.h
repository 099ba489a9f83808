#ifndef LINKANSWERCASES_H
#define LINKANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for the maker's link devices on a scripted line. Byte 0
// picks the device (0 G1M serial lists, mode 0; 1 G5M serial, mode 2; 2
// CX405 over TCP, mode 1; 3 G3M link over TCP; 4 Brisk serial lists),
// byte 1 the planned scenario, the rest is what the line delivers: the
// whole exchange, the answer checks and the list parses. The length
// accepted never passes the bytes received nor the length asked.
int runLinkAnswerInput(const uint8_t *data, size_t size);

// The G5M monitor (byte 0 even) and the Brisk single-item frames (odd),
// likewise.
int runG5mBriskAnswerInput(const uint8_t *data, size_t size);

#endif
