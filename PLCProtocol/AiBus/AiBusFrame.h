#ifndef AIBUSFRAME_H
#define AIBUSFRAME_H

#include <QtGlobal>

// The AI bus of the Yudian instruments: 8-byte requests, 10-byte answers,
// 16-bit check values, as plain functions.
namespace AiBusFrame {

enum : int { Request = 8, Answer = 10, Malformed = 1 };

// Parameter (32), PV (33), SV (34), MV (35), alarm status (36).
inline bool isArea(int area) { return area >= 32 && area <= 36; }

// The request: a read of the frame's parameter, or a write of `value` to it.
void buildRequest(int area, int station, quint32 start, bool write, quint16 value, unsigned char *out);
// The answer checked against its check value; the asked value moved to
// answer[0..1] (low byte first). The data length (2 reads, 0 writes) or
// -Malformed.
int checkAnswer(int area, int station, bool write, unsigned char *answer, int len);

} // namespace AiBusFrame

#endif
