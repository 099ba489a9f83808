#ifndef MEWTOCOLTEXT_H
#define MEWTOCOLTEXT_H

#include <QtGlobal>

// Mewtocol command frames ("%" station "#" command, BCC, CR): the area
// table, the request texts and the answer checks as plain functions (the
// fuzz target links them alone).
namespace MewtocolText {

enum : int {
    Damaged = -3,        // short, malformed, foreign or BCC wrong
    MaxWords = 500,      // 4 x 500 + 9 characters fit the answer buffer
    FrameSize = 24 + 4 * MaxWords,
    WriteAnswer = 9,
};

struct Area
{
    int code;
    int elements;
    int unitSize;        // 0 bits (16 a word), 2 words
    const char *read;    // command after "#", without the addresses
    const char *write;   // nullptr: one contact at a time (letter)
    char letter;         // contact letter
    int digits;          // digits of the word numbers
};

const Area *areaOf(int code);
// Areas whose bit writes are one-contact commands.
inline bool isContactArea(int code) { return code >= 20 && code <= 26; }

struct Frame
{
    const Area *area = nullptr;
    int station = 1;
    quint32 start = 0;
    int count = 0;
    int bit = -1;
};

// The read request; its length (0: none) and *answer the expected length.
int buildRead(const Frame &f, unsigned char *out, int *answer);
// A word write from bytes in the controller's order; a one-contact write
// (set for a non-zero first byte) in the contact areas.
int buildWrite(const Frame &f, const unsigned char *data, int dataLen, unsigned char *out, int *answer);

// A read answer of exactly `expected` characters to `request`: its data
// bytes moved to answer[0]; their number, -(error number) or Damaged.
int checkRead(const unsigned char *request, unsigned char *answer, int len, int expected);
// A write answer: 0, -(error number) or Damaged.
int checkWrite(const unsigned char *request, const unsigned char *answer, int len);

} // namespace MewtocolText

#endif
