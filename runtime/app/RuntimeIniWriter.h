#ifndef RUNTIMEINIWRITER_H
#define RUNTIMEINIWRITER_H

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>

// Writes keys of the project's "runtime.ini" on a thread of its own: a write
// waits for the disk (the file, then its folder, are synced), which the GUI
// thread must not. A write follows the first value set by a short delay;
// values set meanwhile are merged into it, so a burst of changes (an
// operator stepping through languages) costs one write and the last value
// set for a key is the one that stays. Whatever is still pending when the
// writer goes, or when flush() is called, is written then.
class RuntimeIniWriter
{
public:
    static constexpr int kDelayMs = 1000;

    explicit RuntimeIniWriter(const QString &projectFolder, int delayMs = kDelayMs);
    ~RuntimeIniWriter();
    RuntimeIniWriter(const RuntimeIniWriter &) = delete;
    RuntimeIniWriter &operator=(const RuntimeIniWriter &) = delete;

    void setValue(const QString &key, const QVariant &value);
    // Returns once every value set so far is on the disk.
    void flush();

private:
    void writePending();

    const QString m_projectFolder;
    QMutex m_pendingLock;   // guards m_pending
    QMap<QString, QVariant> m_pending;
    QMutex m_writeLock;   // one write at a time, in the order the values were taken
    QThread m_thread;
    QObject m_worker;   // lives in m_thread with its timer; the writes are queued to it
    QTimer *m_delay;    // owned by m_worker
};

#endif
