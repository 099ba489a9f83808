/*
 * Reads the settings of eth0 and eth1 from the board, formats them as fixed-width text fields and
 * writes each interface as one register block. On IoT panels the raw eth0 settings also go to the
 * module, and each interface's address is looked up among the controller connections. The last
 * report and the last conflict state are remembered between calls, so both are passed on only when
 * they change.
 */
#include "NetworkStatusRegisters.h"

#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "StatusServiceLink.h"
#include "SystemRegisterWriter.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>

namespace {

constexpr int FieldBytes = NetworkStatusRegisters::FieldWords * 2;
constexpr int Eth0Fields = 6;
constexpr int Eth1Fields = 4;

// Text fields laid out as the register memory holds them (bytes in order).
template <int Fields>
class FieldBlock
{
public:
    void setText(int field, const char *text)
    {
        char *out = reinterpret_cast<char *>(m_words) + field * FieldBytes;
        // Clearing the whole field first removes the rest of a longer earlier text. With 24 bytes
        // per field, 23 characters remain for the text.
        std::memset(out, 0, FieldBytes);
        // The last byte of a field stays zero: a text is cut to fit.
        std::memcpy(out, text, std::min<size_t>(std::strlen(text), FieldBytes - 1));
    }
    void setMac(int field, const quint8 *mac)
    {
        char text[48]; // setText cuts it to the field
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                      mac[5]);
        setText(field, text);
    }
    void setAddress(int field, const quint8 *ip)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
        setText(field, text);
    }
    bool write(SystemRegisterWriter &writer, int address) const
    {
        // All fields go out in a single write that starts at address.
        return writer.writeWords(address, m_words, Fields * NetworkStatusRegisters::FieldWords);
    }

private:
    quint16 m_words[Fields * NetworkStatusRegisters::FieldWords] = {};
};

void parseAddress(const char *text, quint8 *out)
{
    struct in_addr address;
    // inet_pton stores network byte order, so the four bytes come out in dotted order, like
    // cfg.ip. Text that is not an address gives four zeros.
    if (inet_pton(AF_INET, text, &address) == 1)
        std::memcpy(out, &address.s_addr, 4);
    else
        std::memset(out, 0, 4);
}

} // namespace

NetworkStatusRegisters::NetworkStatusRegisters(const BoardStatusSource &board, StatusServiceLink &link)
    : m_board(board), m_link(link)
{
}

quint32 NetworkStatusRegisters::addressValue(const quint8 *ip4)
{
    return (quint32(ip4[0]) << 24) | (quint32(ip4[1]) << 16) | (quint32(ip4[2]) << 8) | quint32(ip4[3]);
}

void NetworkStatusRegisters::publish(SystemRegisterWriter &writer, bool iotPanel)
{
    const int deviceType = m_board.deviceType();
    publishEth0(writer, iotPanel, deviceType);
    publishEth1(writer, iotPanel, deviceType);
}

void NetworkStatusRegisters::publishEth0(SystemRegisterWriter &writer, bool iotPanel, int deviceType)
{
    BoardStatusSource::InterfaceConfig cfg;
    // Without a configuration nothing is written or reported, and the conflict state stays as it
    // was.
    if (!m_board.interfaceConfig("eth0", &cfg))
        return;
    BoardStatusSource::DnsServers dns;
    // The result is not tested: dns starts zeroed, so servers that were not filled in are
    // published as empty fields.
    m_board.dnsServers(&dns);
    // setText and parseAddress read up to a NUL, so one is forced at the end of both texts.
    dns.first[sizeof dns.first - 1] = '\0';
    dns.second[sizeof dns.second - 1] = '\0';
    FieldBlock<Eth0Fields> block;
    block.setMac(0, cfg.mac);
    block.setAddress(1, cfg.ip);
    block.setAddress(2, cfg.netmask);
    block.setAddress(3, cfg.gateway);
    block.setText(4, dns.first);
    block.setText(5, dns.second);
    block.write(writer, Eth0Address);
    if (!iotPanel)
        return;
    reportToIot(cfg, dns);
    // The conflict is tracked on each IoT panel, but for eth0 the alarm is raised only on A40i
    // device types.
    checkConflict(0, cfg.ip, HMIMetaInfo::isA40iDeviceType(deviceType));
}

void NetworkStatusRegisters::publishEth1(SystemRegisterWriter &writer, bool iotPanel, int deviceType)
{
    BoardStatusSource::InterfaceConfig cfg;
    if (!m_board.interfaceConfig("eth1", &cfg))
        return;
    FieldBlock<Eth1Fields> block;
    block.setMac(0, cfg.mac);
    block.setAddress(1, cfg.ip);
    block.setAddress(2, cfg.netmask);
    block.setAddress(3, cfg.gateway);
    block.write(writer, Eth1Address);
    // For eth1 the alarm depends on a different device test than for eth0.
    if (iotPanel)
        checkConflict(1, cfg.ip, HMIMetaInfo::isIotDeviceType(deviceType));
}

void NetworkStatusRegisters::reportToIot(const BoardStatusSource::InterfaceConfig &cfg,
                                         const BoardStatusSource::DnsServers &dns)
{
    // 26 bytes: the MAC in 0 to 5, then IP at 6, netmask at 10, gateway at 14 and the two name
    // servers at 18 and 22.
    std::array<quint8, 26> report;
    std::memcpy(report.data(), cfg.mac, 6);
    std::memcpy(report.data() + 6, cfg.ip, 4);
    std::memcpy(report.data() + 10, cfg.netmask, 4);
    std::memcpy(report.data() + 14, cfg.gateway, 4);
    parseAddress(dns.first, report.data() + 18);
    parseAddress(dns.second, report.data() + 22);
    // The flag makes the first report go out even if it equals the zeroed buffer.
    if (m_iotReported && report == m_lastIotReport)
        return;
    // Remembered before sending, and sendIotCommand returns no result, so the same settings are
    // not sent a second time.
    m_lastIotReport = report;
    m_iotReported = true;
    qDebug("ip change ,send iot ip ");
    m_link.sendIotCommand(IotAddressCommand,
                          QByteArray(reinterpret_cast<const char *>(report.data()), int(report.size())));
}

void NetworkStatusRegisters::checkConflict(int interfaceIndex, const quint8 *ip4, bool raise)
{
    const bool conflict = m_link.isConnectionAddress(addressValue(ip4));
    // A reference, so that the assignment below updates the stored state of this interface.
    bool &last = m_conflict[size_t(interfaceIndex)];
    // Only a change goes further. The state starts as false, so a start without a conflict raises
    // nothing, while one with a conflict raises "Occur".
    if (conflict == last)
        return;
    // Updated before raise is tested, so the state stays current where no alarm is wanted.
    last = conflict;
    if (!raise)
        return;
    const QString state = conflict ? QCoreApplication::translate("StatusThread", "Occur")
                                   : QCoreApplication::translate("StatusThread", "Release");
    m_link.raiseSystemAlarm(IpConflictAlarm, QString(),
                            QCoreApplication::translate("StatusThread", "IP address conflict:%1.").arg(state));
}
