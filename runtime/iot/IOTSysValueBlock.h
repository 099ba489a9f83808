#ifndef IOTSYSVALUEBLOCK_H
#define IOTSYSVALUEBLOCK_H

#include <QByteArray>
#include <QString>

// The IoT module's reported state in one fixed record of 1682 bytes, as the
// supervisor's IoT page and the runtime server read it: numbers
// little-endian, date-times as year (2 bytes), month, day, hour, minute,
// second, texts as a length byte and a fixed capacity (the Wi-Fi name without
// the length byte). Passwords are relayed to the setting items only, never
// kept: their fields stay zero.
class IOTSysValueBlock
{
public:
    static constexpr int kBytes = 1682;

    enum class Relay { None, WiFi, Apn };

    IOTSysValueBlock();

    // Stores one reported value; 0 when `name` is a key of the record, -1
    // (nothing changed) otherwise. A text longer than its field is cut.
    int setValue(const QString &name, const QString &value, Relay *relay = nullptr);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

#endif
