#ifndef NETWORKSTATUSREGISTERS_H
#define NETWORKSTATUSREGISTERS_H

#include "BoardStatusSource.h"

#include <QtCore/QtGlobal>

#include <array>

class StatusServiceLink;
class SystemRegisterWriter;

// The network blocks of the system registers: eth0 at 9007 (MAC, IP,
// netmask, gateway, two DNS servers; 12 words each) and eth1 at 10000 (MAC,
// IP, netmask, gateway). On IoT panels it also reports eth0's settings to
// the IoT module when they change, and raises system alarm 100211 when the
// panel's address appears in, or leaves, the controller connections.
class NetworkStatusRegisters
{
public:
    static constexpr int Eth0Address = 9007;
    static constexpr int Eth1Address = 10000;
    static constexpr int FieldWords = 12;
    static constexpr quint16 IotAddressCommand = 0xCAB1;
    static constexpr int IpConflictAlarm = 100211;

    NetworkStatusRegisters(const BoardStatusSource &board, StatusServiceLink &link);

    void publish(SystemRegisterWriter &writer, bool iotPanel);

    static quint32 addressValue(const quint8 *ip4);

private:
    void publishEth0(SystemRegisterWriter &writer, bool iotPanel, int deviceType);
    void publishEth1(SystemRegisterWriter &writer, bool iotPanel, int deviceType);
    void reportToIot(const BoardStatusSource::InterfaceConfig &cfg, const BoardStatusSource::DnsServers &dns);
    void checkConflict(int interfaceIndex, const quint8 *ip4, bool raise);

    const BoardStatusSource &m_board;
    StatusServiceLink &m_link;
    std::array<quint8, 26> m_lastIotReport{};
    bool m_iotReported = false;
    std::array<bool, 2> m_conflict{ { false, false } };
};

#endif
