#ifndef REMOVABLEWATCH_H
#define REMOVABLEWATCH_H

#include "MountStatusRecord.h"
#include "UtilsHelper.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include <memory>
#include <vector>

class ReadUSBInfoThread;

// The settings panel's look at removable disks and USB input devices: each
// scan compares the mounted disks (or the keyboard-like USB devices) with
// those of the previous scan, keeps the counts of the mount-status record,
// marks the disks mounted or not, starts a reader per code reader and stops
// it when it goes, and tells the runtime the whole record ("mountStatus").
//
// The GUI thread only compares lists: the call into the runtime and the
// "umount" of a pulled USB disk run on a worker of their own, one after the
// other in the order of the scans (a hung runtime or a slow disk never holds
// the display).
class RemovableWatch : public QObject
{
    Q_OBJECT

public:
    explicit RemovableWatch(QObject *parent = nullptr);
    ~RemovableWatch() override;

    // True when a disk is mounted; `diskAdded` (when given) tells whether one
    // came in this scan.
    bool scanDisks(bool *diskAdded);
    // True when an input device is there. The runtime hears of it only when
    // one came or went.
    bool scanInputDevices();
    // Stops every reader; their counts start again. The readers left (0).
    int closeReaders();

    const QList<UtilsHelper::RemovableDev> &disks() const { return m_disks; }
    const MountStatusRecord &record() const { return m_record; }
    QList<ReadUSBInfoThread *> readers() const;
    // Waits until what the scans so far handed to the worker is done.
    void waitForWorker();

private:
    void send(const MountStatusRecord &status);

    QList<UtilsHelper::RemovableDev> m_disks;
    QList<UtilsHelper::RemovableDev> m_inputs;
    MountStatusRecord m_record;
    std::vector<std::unique_ptr<ReadUSBInfoThread>> m_readers;
    QThreadPool m_worker;
};

#endif
