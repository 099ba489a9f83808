#ifndef IOTSTATUSREGISTERS_H
#define IOTSTATUSREGISTERS_H

#include <QtCore/QtGlobal>

#include <array>

class SystemRegisterWriter;

// Registers 9300 to 9364 of IoT panels, published from the IoT module's
// 1682-byte value block (setRuntimeServerData).
class IotStatusRegisters
{
public:
    static constexpr int BlockBytes = 1682;

    // Publishes `block` (BlockBytes bytes).
    void publish(const quint8 *block, SystemRegisterWriter &writer);

private:
    void publishClock(const quint8 *block, SystemRegisterWriter &writer);

    std::array<quint8, 7> m_lastClock{};
    bool m_clockSent = false;
};

#endif
