#ifndef OTHERMAKERANSWERCASES_H
#define OTHERMAKERANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for other makers' devices on a scripted line: byte 0
// picks the device, byte 1 the planned scenario, the rest is what the line
// delivers: the whole exchange, the reception and the answer check. The
// length accepted never passes the bytes received nor the data asked.

// Koyo SN: enquiry reply, then the blocks' answers through the session loop.
int runKoyoAnswerInput(const uint8_t *data, size_t size);
// Yaskawa MP23xx (byte 0 even) and MP3000 (odd).
int runYaskawaAnswerInput(const uint8_t *data, size_t size);

#endif
