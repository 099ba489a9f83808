#ifndef MULTISCREENFRAME_H
#define MULTISCREENFRAME_H

#include "NetClientDriver.h"

// The request side of a multi-screen link, shared by the serial and network
// transports: the frame followed by one byte telling the master how long the
// controller's answer will be. The buffer is reused for every request.
class MultiScreenFrame
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kMaxFrame = kBufferSize - 1;

    // Bytes of the frame written (the length byte not counted); -1 when the
    // frame is empty or too long, or the link is not open.
    int write(NetClientDriver &link, const void *data, int size, int ackLen);

private:
    char m_buffer[kBufferSize];
};

#endif
