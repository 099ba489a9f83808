/*
 * Sends a request and its answer length in a single write.
 */
#include "MultiScreenFrame.h"

#include <cstring>

int MultiScreenFrame::write(NetClientDriver &link, const void *data, int size, int ackLen)
{
    if (!data || size <= 0 || size > kMaxFrame || !link.isOpen())
        return -1;
    std::memcpy(m_buffer, data, size_t(size));
    // Only the low byte fits: 260 goes out as 4.
    m_buffer[size] = char(ackLen);
    return link.write(m_buffer, size + 1) - 1;
}
