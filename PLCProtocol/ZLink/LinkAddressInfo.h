#ifndef LINKADDRESSINFO_H
#define LINKADDRESSINFO_H

// Where a tag sits in a link list: its first list address, the list entries
// it takes and the unit size of its area (0 bit, 2 word, 4 double word).
struct LinkAddressInfo
{
    int address = 0;
    int count = 0;
    int unitSize = 0;
};

#endif
