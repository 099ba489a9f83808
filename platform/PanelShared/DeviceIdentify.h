#ifndef DEVICEIDENTIFY_H
#define DEVICEIDENTIFY_H

#include "PanelSharedGlobal.h"
#include <QtCore/QByteArray>

// The panel's identity: model, serial number, production date and the IoT
// module's identifiers. Stored as a 160-byte record, field by field; texts
// are local 8-bit bytes, zero-filled after the text, cut to their field (a
// text as long as its field has no terminating zero).
struct PANELSHARED_EXPORT DeviceIdentify
{
    static constexpr int kRecordBytes = 160;
    // Offset and size of each text field in the record.
    struct Field
    {
        int offset;
        int size;
    };
    static constexpr int kDeviceTypeOffset = 7;
    static constexpr Field kSerialNumber { 8, 24 };
    static constexpr Field kProductionDate { 32, 16 };
    static constexpr Field kIotSequence { 48, 16 };
    static constexpr Field kIotRandomCode { 64, 16 };
    static constexpr Field kIotKey { 80, 40 };
    static constexpr Field kIccid { 120, 24 };
    static constexpr Field kBoardSerial { 144, 16 };

    quint8 deviceType = 0;
    QByteArray serialNumber;
    QByteArray productionDate;
    QByteArray iotSequence;
    QByteArray iotRandomCode;
    QByteArray iotKey;
    QByteArray iccid;
    QByteArray boardSerial;

    QByteArray toBytes() const;
    // False (record untouched) unless `bytes` is one whole record.
    static bool fromBytes(const QByteArray &bytes, DeviceIdentify *record);
};

#endif
