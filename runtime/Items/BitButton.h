#ifndef BITBUTTON_H
#define BITBUTTON_H

// Stand-in for the bit button item until it is built: only the release hook the main
// window's destructor calls.
class BitButton
{
public:
    BitButton() = delete;

    static void releaseSharedObjects() {}
};

#endif
