/*
 * Finds out what was plugged in or pulled by comparing each scan with the list the previous one
 * left. Disks and input devices are scanned separately but share one m_record, whose counts run on
 * while the states describe a single scan. Each scan therefore sends a copy with the other kind's
 * states set to zero. Sending and unmounting are queued on a pool of one thread, in the order they
 * were handed over. Destruction stops the readers and then waits for that queue.
 */
#include "RemovableWatch.h"

#include "ClientRemoteCall.h"
#include "CommandRunner.h"
#include "HMIFunctionType.h"
#include "PanelAutostartMetaDate.h"
#include "ReadUSBInfoThread.h"
#include "ServerAutoRun.h"

namespace {

using Devices = QList<UtilsHelper::RemovableDev>;

// Type and path together identify a disk: the same path under another type counts as one disk gone
// and one come.
bool sameDisk(const UtilsHelper::RemovableDev &a, const UtilsHelper::RemovableDev &b)
{
    return a.type == b.type && a.devPath == b.devPath;
}

bool holdsDisk(const Devices &list, const UtilsHelper::RemovableDev &disk)
{
    for (const auto &entry : list) {
        if (sameDisk(entry, disk))
            return true;
    }
    return false;
}

bool holdsType(const Devices &list, int type)
{
    for (const auto &entry : list) {
        if (entry.type == type)
            return true;
    }
    return false;
}

bool holdsInput(const Devices &list, const QString &devPath)
{
    for (const auto &entry : list) {
        if (entry.devPath == devPath)
            return true;
    }
    return false;
}

// 2: went, 1: came, 3 (in and out within one scan): the mark stays.
template <typename Set>
void mark(quint16 state, Set set)
{
    // UtilsHelper gets true for 1 and false for 2. State 0, nothing changed, calls nothing either.
    if (state == 1 || state == 2)
        set(state == 1);
}

} // namespace

RemovableWatch::RemovableWatch(QObject *parent)
    : QObject(parent)
{
    // One thread makes the pool a queue: with more, a record could overtake the umount or an
    // earlier record.
    m_worker.setMaxThreadCount(1);
}

RemovableWatch::~RemovableWatch()
{
    closeReaders();
    m_worker.waitForDone();
}

bool RemovableWatch::scanDisks(bool *diskAdded)
{
    Devices now;
    UtilsHelper::getRemovableDevPath(now, true);
    // States are per scan and start at 0; the counts beside them are kept.
    m_record.udiskState = 0;
    m_record.sdCardState = 0;
    for (const auto &disk : qAsConst(now)) {
        if (holdsDisk(m_disks, disk))
            continue;
        // A disk of another type changes no state and no count, but it stays in the list and
        // counts for the return value.
        if (disk.type == HMIFunction_UDiskLog) {
            m_record.udiskState = 1;
            ++m_record.udiskInsertions;
        } else if (disk.type == HMIFunction_SdCardLog) {
            m_record.sdCardState = 1;
            ++m_record.sdCardInsertions;
        }
    }
    // Has to be read before the removals are added. When one USB disk replaces another within a
    // scan the state is 1 here and 3 after the loop below, which would no longer equal 1.
    if (diskAdded)
        *diskAdded = m_record.udiskState == 1 || m_record.sdCardState == 1;
    bool unmount = false;
    for (const auto &disk : qAsConst(m_disks)) {
        if (holdsDisk(now, disk))
            continue;
        if (disk.type == HMIFunction_UDiskLog) {
            ++m_record.udiskRemovals;
            m_record.udiskState |= 2;
            // A disk that took the pulled one's place within this scan is
            // mounted there now: it stays.
            unmount = !holdsType(now, HMIFunction_UDiskLog);
        } else if (disk.type == HMIFunction_SdCardLog) {
            ++m_record.sdCardRemovals;
            m_record.sdCardState |= 2;
        }
    }
    mark(m_record.sdCardState, UtilsHelper::setMountedSdCardStatus);
    mark(m_record.udiskState, UtilsHelper::setMountedUdiskStatus);
    // Replaced only now, as both loops need the previous list.
    m_disks = now;
    if (unmount) {
        const QString mountPoint = UtilsHelper::boardPath(QStringLiteral("/mnt/udisk"));
        // Queued before the record, so the runtime hears of the removal after umount has run. The
        // path is captured by value because the job outlives this call.
        m_worker.start([mountPoint] { runCommand(QStringLiteral("umount"), { mountPoint }); });
    }
    // Each record tells the changes of the scan that sends it (and every count).
    MountStatusRecord disks = m_record;
    disks.hidState = 0;
    disks.hidReserved = 0;
    // Sent at every scan, changed or not, unlike the record of the input devices.
    send(disks);
    return !now.isEmpty();
}

bool RemovableWatch::scanInputDevices()
{
    Devices now;
    UtilsHelper::getUsbDevInfo(now);
    m_record.hidState = 0;
    m_record.hidReserved = 0;
    for (const auto &device : qAsConst(now)) {
        if (holdsInput(m_inputs, device.devPath)) {
            for (const auto &reader : m_readers) {
                // A known device whose reader has stopped running gets it started again, so a
                // reader that ended is picked up at the next scan.
                if (reader->devicePath() == device.devPath && !reader->isRunning())
                    reader->startReading();
            }
            continue;
        }
        m_record.hidState = 1;
        ++m_record.hidInsertions;
        auto reader = std::make_unique<ReadUSBInfoThread>();
        // The path is set before reading starts, and is also how later scans find the reader of a
        // device.
        reader->setDevicePath(device.devPath);
        reader->startReading();
        m_readers.push_back(std::move(reader));
    }
    for (const auto &device : qAsConst(m_inputs)) {
        if (device.type != UtilsHelper::kUsbInputDevice || holdsInput(now, device.devPath))
            continue;
        m_record.hidState = 2;
        ++m_record.hidRemovals;
        for (auto it = m_readers.begin(); it != m_readers.end();) {
            if ((*it)->devicePath() == device.devPath) {
                (*it)->stopReading();
                // erase() destroys the reader, already told to stop, and returns the next
                // position; advancing as well would skip one.
                it = m_readers.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_inputs = now;
    // The disk states belong to the disk scan's record: sent again here they
    // would announce the same disk twice (two alarms, logging restarted twice).
    if (m_record.hidState != 0) {
        MountStatusRecord inputs = m_record;
        inputs.udiskState = 0;
        inputs.sdCardState = 0;
        send(inputs);
    }
    return !now.isEmpty();
}

// The counts return to 0 only if there was a reader to stop. The size is taken after clearing, so
// the result is 0.
int RemovableWatch::closeReaders()
{
    if (!m_readers.empty()) {
        for (const auto &reader : m_readers)
            reader->stopReading();
        m_readers.clear();
        m_record.hidInsertions = 0;
        m_record.hidState = 0;
        m_record.hidReserved = 0;
        m_record.hidRemovals = 0;
    }
    const int left = int(m_readers.size());
    PanelAutostartMetaDate::log(1, "closeUsbThread:Thread.size():%d", left);
    return left;
}

// The pointers stay owned by m_readers: they are valid only until a scan drops the reader or
// closeReaders() runs.
QList<ReadUSBInfoThread *> RemovableWatch::readers() const
{
    QList<ReadUSBInfoThread *> list;
    for (const auto &reader : m_readers)
        list.append(reader.get());
    return list;
}

void RemovableWatch::waitForWorker()
{
    m_worker.waitForDone();
}

// The record is turned into bytes on the calling thread and captured by value, so the worker never
// reads m_record while a scan changes it.
void RemovableWatch::send(const MountStatusRecord &status)
{
    // Without a runtime the call fails at once; its result tells nothing.
    const QByteArray record = status.toBytes();
    m_worker.start([record] {
        ServerAutoRun::getClientRuntime()->remoteCall("mountStatus", record.constData(), record.size(), false,
                                                      nullptr, 0);
    });
}
