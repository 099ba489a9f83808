#ifndef REGADDR_H
#define REGADDR_H

// An address in the panel's register memory: area 0 bit memory, 1 word
// memory, 2 retained word memory. `bit` 0..15 addresses one bit of the word
// at `address`; a negative `bit` addresses whole units (bits in area 0, words
// otherwise). When `indexed`, `indexOffset` is added to the address.
// The memory's read and write operations update `address` (indexing, the bit
// index of a bit read) and `count` (the count actually used).
struct RegAddr
{
    int area = 1;
    int address = 0;
    int bit = -1;
    int count = 1;
    bool indexed = false;
    int indexOffset = 0;
};

#endif
