#include "RemoteDBOutbox.h"

#include <algorithm>

RemoteDBOutbox::RemoteDBOutbox(int capacity)
    : m_capacity(std::max(1, capacity))
{
}

bool RemoteDBOutbox::append(RemoteDBRow row)
{
    bool dropped = false;
    if (int(m_rows.size()) >= m_capacity) {
        m_rows.pop_front();
        ++m_dropped;
        dropped = true;
    }
    m_rows.push_back(std::move(row));
    return dropped;
}

int RemoteDBOutbox::batchSize() const
{
    return std::min(int(m_rows.size()), kBatch);
}

void RemoteDBOutbox::removeFirst(int count)
{
    const int n = std::min(count, int(m_rows.size()));
    m_rows.erase(m_rows.begin(), m_rows.begin() + n);
}

void RemoteDBOutbox::markWaited(int count)
{
    const int n = std::min(count, int(m_rows.size()));
    for (int i = 0; i < n; ++i)
        m_rows[size_t(i)].waited = true;
}
