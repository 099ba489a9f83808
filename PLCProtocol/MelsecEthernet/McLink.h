#ifndef MCLINK_H
#define MCLINK_H

namespace UDRuntime {
class PhysicalDevice;
}

// The reception of one 3E answer on a TCP link: TCP is a stream, so an
// answer may come in pieces; it is read on until its own length field
// (binary bytes 7-8, ASCII characters 14-17) is met, within the buffer, a
// few silent reads allowed between pieces.
namespace McLink {

enum : int { BinaryHeader = 9, AsciiHeader = 18, SilentReads = 4 };

// The answer's length, 0 when nothing came, below 0 for a failed link.
int receive(UDRuntime::PhysicalDevice *link, unsigned char *buffer, int size, bool ascii);

// Value of `digits` hex characters (either case) at p; -1 when one is not hex.
long hexValue(const unsigned char *p, int digits);

} // namespace McLink

#endif
