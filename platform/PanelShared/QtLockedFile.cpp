/*
 * Locks a whole open file through fcntl's open file description commands. lock() checks the held
 * state and the open mode, setLock() makes the system call, and m_lockMode remembers what is held.
 * The file must be open before lock() is called.
 */
#include "QtLockedFile.h"

#include <cerrno>
#include <fcntl.h>

QtLockedFile::QtLockedFile(const QString &name)
    : QFile(name)
{
}

QtLockedFile::~QtLockedFile()
{
    unlock();
}

bool QtLockedFile::setLock(short type, bool block)
{
    struct flock request = {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;   // the whole file, however long it grows
    request.l_pid = 0;   // required for locks on the open file description
    int result;
    // A signal can interrupt the wait; EINTR only means asking again.
    do
        result = ::fcntl(handle(), block ? F_OFD_SETLKW : F_OFD_SETLK, &request);
    while (result == -1 && errno == EINTR);
    return result == 0;
}

bool QtLockedFile::lock(LockMode mode, bool block)
{
    if (!isOpen() || mode == NoLock)
        return mode == NoLock ? unlock() : false;
    if (mode == m_lockMode)
        return true;
    if ((mode == ReadLock && !(openMode() & QIODevice::ReadOnly))
        || (mode == WriteLock && !(openMode() & QIODevice::WriteOnly)))
        return false;
    if (!setLock(mode == ReadLock ? F_RDLCK : F_WRLCK, block))
        return false;
    m_lockMode = mode;
    return true;
}

bool QtLockedFile::unlock()
{
    if (m_lockMode == NoLock)
        return true;
    // Once the file is closed there is no descriptor to unlock, so only the remembered mode is
    // reset.
    if (isOpen() && !setLock(F_UNLCK, false))
        return false;
    m_lockMode = NoLock;
    return true;
}

void QtLockedFile::close()
{
    // Must come before QFile::close(), while the handle is still valid.
    unlock();
    QFile::close();
}
