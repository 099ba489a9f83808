#ifndef QTLOCKEDFILE_H
#define QTLOCKEDFILE_H

#include "PanelSharedGlobal.h"

#include <QFile>

// A file with an advisory lock on the file itself, shared for readers or
// exclusive for a writer, taken on the open file description: it meets the
// fcntl and lockf locks of other processes on the same file, and two
// QtLockedFile objects of one process exclude each other like two
// processes. The lock goes with unlock(), close() or the object.
class PANELSHARED_EXPORT QtLockedFile : public QFile
{
    Q_OBJECT

public:
    enum LockMode { NoLock = 0, ReadLock, WriteLock };

    QtLockedFile() = default;
    explicit QtLockedFile(const QString &name);
    ~QtLockedFile() override;

    // A shared lock needs the file open for reading, an exclusive one for
    // writing. With `block` false a lock held elsewhere refuses at once;
    // otherwise the call waits for it. False also when the file is not open.
    bool lock(LockMode mode, bool block = true);
    bool unlock();
    bool isLocked() const { return m_lockMode != NoLock; }
    LockMode lockMode() const { return m_lockMode; }

    void close() override;

private:
    bool setLock(short type, bool block);

    LockMode m_lockMode = NoLock;
};

#endif
