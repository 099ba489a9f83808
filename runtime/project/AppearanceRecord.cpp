/*
 * Converts appearance tables to and from fixed records of 31 bytes and looks up the row for a
 * value. Records have no count or separator, so each one is found by its position alone. The
 * lookup is a binary search and relies on the table's order, which is not checked here.
 */
#include "AppearanceRecord.h"

#include "StreamVersion.h"

#include <QDataStream>

QList<AppearanceRecord> AppearanceRecord::decode(const QByteArray &data)
{
    // low, high, foreground, background, flash: where each field ends.
    constexpr int kLowEnd = 4;
    constexpr int kHighEnd = 8;
    // A colour takes 11 bytes, a spec byte and five 16-bit values, so the ends run 8 + 11 = 19, 19
    // + 11 = 30 and 30 + 1 = 31.
    constexpr int kForegroundEnd = 19;
    constexpr int kBackgroundEnd = 30;
    constexpr int kRecordBytes = 31;
    QList<AppearanceRecord> records;
    for (int pos = 0; pos < data.size(); pos += kRecordBytes) {
        // mid() returns what is left when less than a record remains: 40 bytes give one full
        // record and a rest of 9, which fills only low and high.
        const QByteArray bytes = data.mid(pos, kRecordBytes);
        QDataStream in(bytes);
        in.setVersion(kProjectStreamVersion);
        in.setByteOrder(QDataStream::BigEndian);
        AppearanceRecord record;
        if (bytes.size() >= kLowEnd)
            in >> record.low;
        if (bytes.size() >= kHighEnd)
            in >> record.high;
        if (bytes.size() >= kForegroundEnd)
            in >> record.foreground;
        if (bytes.size() >= kBackgroundEnd)
            in >> record.background;
        if (bytes.size() >= kRecordBytes)
            in >> record.flash;
        records.append(record);
    }
    return records;
}

QByteArray AppearanceRecord::encode(const QList<AppearanceRecord> &records)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(kProjectStreamVersion);
    out.setByteOrder(QDataStream::BigEndian);
    for (const AppearanceRecord &record : records)
        out << record.low << record.high << record.foreground << record.background << record.flash;
    return data;
}

int AppearanceRecord::find(const QList<AppearanceRecord> &records, int key)
{
    int lo = 0;
    int hi = records.size() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const AppearanceRecord &record = records.at(mid);
        // With rows 0..9, 10..19 and 20..29, key 25 first meets row 1, moves lo to 2 and is found
        // there. An empty table starts with hi at -1 and skips the loop.
        if (key >= record.low && key <= record.high)
            return mid;
        if (key > record.high)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}
