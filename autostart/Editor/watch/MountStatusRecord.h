#ifndef MOUNTSTATUSRECORD_H
#define MOUNTSTATUSRECORD_H

#include "RemoteCallRecords.h"

#include <QtCore/QByteArray>

// What the settings panel tells the runtime of its removable disks and USB
// input devices with the remote call "mountStatus": 18 bytes, little-endian,
// laid field by field into the call's nine words.
struct MountStatusRecord
{
    // Bit 0: one came in this scan; bit 1: one went (3: in and out at once).
    quint16 udiskState = 0;
    quint16 sdCardState = 0;
    // 1 an input device came, 2 one went.
    quint8 hidState = 0;
    quint8 hidReserved = 0;
    // Since the start; they wrap at 65536.
    quint16 udiskRemovals = 0;
    quint16 udiskInsertions = 0;
    quint16 sdCardRemovals = 0;
    quint16 sdCardInsertions = 0;
    quint16 hidRemovals = 0;
    quint16 hidInsertions = 0;

    static constexpr int kBytes = tagMountStatus::kBytes;

    tagMountStatus toWords() const
    {
        tagMountStatus words;
        words.w[0] = udiskState;
        words.w[1] = sdCardState;
        words.w[2] = quint16(hidState | (hidReserved << 8));
        words.w[3] = udiskRemovals;
        words.w[4] = udiskInsertions;
        words.w[5] = sdCardRemovals;
        words.w[6] = sdCardInsertions;
        words.w[7] = hidRemovals;
        words.w[8] = hidInsertions;
        return words;
    }
    QByteArray toBytes() const { return toWords().toBytes(); }
};

#endif
