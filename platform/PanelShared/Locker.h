#ifndef LOCKER_H
#define LOCKER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QMutex>

// A mutual-exclusion lock shared between threads. Meets BasicLockable, so
// std::lock_guard<Locker> works; lock()/unlock() pairs are the old form.
class PANELSHARED_EXPORT Locker
{
public:
    Locker() = default;
    ~Locker() = default;
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock(int timeoutMs = 0) { return m_mutex.tryLock(timeoutMs); }

private:
    QMutex m_mutex;
};

#endif
