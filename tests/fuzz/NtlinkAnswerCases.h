#ifndef NTLINKANSWERCASES_H
#define NTLINKANSWERCASES_H

#include <cstddef>
#include <cstdint>

// Random answers for Omron NT Link. Byte 0 picks the part under test:
// 0, the device on a scripted line (byte 1 the planned block or list, then
// the line's bytes: the whole exchange, checkAnswer and the list parse);
// 1, the line probe's reading (byte 1 the request, byte 2 the unit, then
// the line's bytes: the wait for the poll code, then one exchange). The
// length accepted never passes the bytes received nor the length asked.
int runNtlinkAnswerInput(const uint8_t *data, size_t size);

#endif
