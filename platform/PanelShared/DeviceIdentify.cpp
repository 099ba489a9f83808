/*
 * Converts the identity between its struct and a fixed 160-byte record, using the same offsets in
 * both directions. A text survives the round trip if it fits its field and holds no zero byte.
 */
#include "DeviceIdentify.h"

#include <cstring>

namespace {

// Copies no terminator: a 4-byte serial number leaves the other 20 bytes of its field at the zeros
// toBytes() filled in, and a 30-byte one is cut to 24.
void putText(QByteArray &record, DeviceIdentify::Field field, const QByteArray &text)
{
    const int n = qMin(text.size(), field.size);
    std::memcpy(record.data() + field.offset, text.constData(), size_t(n));
}

QByteArray takeText(const QByteArray &record, DeviceIdentify::Field field)
{
    // A field filled to its last byte has no zero, so the search stays within this copy and cannot
    // run into the next field.
    const QByteArray bytes = record.mid(field.offset, field.size);
    const int end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

} // namespace

QByteArray DeviceIdentify::toBytes() const
{
    QByteArray record(kRecordBytes, '\0');
    record[kDeviceTypeOffset] = char(deviceType);
    putText(record, kSerialNumber, serialNumber);
    putText(record, kProductionDate, productionDate);
    putText(record, kIotSequence, iotSequence);
    putText(record, kIotRandomCode, iotRandomCode);
    putText(record, kIotKey, iotKey);
    putText(record, kIccid, iccid);
    putText(record, kBoardSerial, boardSerial);
    return record;
}

bool DeviceIdentify::fromBytes(const QByteArray &bytes, DeviceIdentify *record)
{
    if (bytes.size() != kRecordBytes || !record)
        return false;
    record->deviceType = quint8(bytes.at(kDeviceTypeOffset));
    record->serialNumber = takeText(bytes, kSerialNumber);
    record->productionDate = takeText(bytes, kProductionDate);
    record->iotSequence = takeText(bytes, kIotSequence);
    record->iotRandomCode = takeText(bytes, kIotRandomCode);
    record->iotKey = takeText(bytes, kIotKey);
    record->iccid = takeText(bytes, kIccid);
    record->boardSerial = takeText(bytes, kBoardSerial);
    return true;
}
