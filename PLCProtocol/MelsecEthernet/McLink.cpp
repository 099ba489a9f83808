/*
 * Collects one answer from a link that may deliver it in pieces, reading until the header's length
 * field is satisfied, the buffer is full or the link stays silent.
 */
#include "McLink.h"

#include "PhysicalDevice.h"

namespace McLink {

long hexValue(const unsigned char *p, int digits)
{
    long v = 0;
    for (int i = 0; i < digits; ++i) {
        const unsigned char c = p[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

int receive(UDRuntime::PhysicalDevice *link, unsigned char *buffer, int size, bool ascii)
{
    if (!link || !buffer || size <= 0)
        return -1;
    int n = link->read(buffer, size);
    // A first read without data passes its result straight to the caller.
    if (n <= 0)
        return n;
    const int head = ascii ? AsciiHeader : BinaryHeader;
    for (int silent = 0; n < size;) {
        // The length field can be read only once the whole header is there.
        if (n >= head) {
            const long length = ascii ? hexValue(buffer + 14, 4) : long(buffer[7] | (buffer[8] << 8));
            // A damaged length field ends the reception: the check refuses the answer.
            if (length < 0 || n >= head + length)
                break;
        }
        const int more = link->read(buffer + n, size - n);
        // A later failure still returns the bytes received so far.
        if (more < 0)
            break;
        if (more == 0) {
            // Empty reads add up over the whole answer, since arriving data does not reset the
            // count.
            if (++silent > SilentReads)
                break;
            continue;
        }
        n += more;
    }
    return n;
}

} // namespace McLink
