/*
 * Turns an introduction frame into an object and back. network() and serial() fill an object from
 * settings and parse() fills one from received bytes. write() produces the bytes, so it has to
 * mirror the offsets parse() reads: the kind at byte 0, the kind's own fields from byte 1, filler
 * from byte 8.
 */
#include "MultiScreenIntro.h"

#include <QtCore/QStringList>

#include <cstring>

namespace {

constexpr unsigned char Filler = 0xFF;
constexpr int TrailerStart = 8;

} // namespace

MultiScreenIntro MultiScreenIntro::network(const QString &ip, int port, int protocolId)
{
    MultiScreenIntro intro;
    intro.m_frame = true;
    intro.m_kind = Network;
    // A text that is not a dotted IPv4 address leaves zeros: it matches no controller.
    const QStringList parts = ip.trimmed().split(QLatin1Char('.'));
    if (parts.size() == 4) {
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const uint value = parts.at(i).toUInt(&ok);
            intro.m_ip[i] = (ok && value <= 255) ? static_cast<unsigned char>(value) : 0;
        }
    }
    intro.m_port = static_cast<quint16>(port);
    // Only one byte travels in the frame; cutting the id here keeps it equal to what parse() reads
    // on the other side.
    intro.m_protocolId = protocolId & 0xFF;
    return intro;
}

MultiScreenIntro MultiScreenIntro::serial(int portNumber, int protocolId)
{
    MultiScreenIntro intro;
    intro.m_frame = true;
    intro.m_kind = Serial;
    intro.m_portNumber = portNumber & 0xFF;
    intro.m_protocolId = protocolId & 0xFF;
    return intro;
}

MultiScreenIntro MultiScreenIntro::parse(const unsigned char *data, int size)
{
    MultiScreenIntro intro;
    // Pointer and size are tested first, so the filler bytes are read only from a full frame.
    if (!data || size != Size || data[8] != Filler || data[9] != Filler || data[10] != Filler)
        return intro;
    intro.m_frame = true;
    if (data[0] == Network) {
        intro.m_kind = Network;
        std::memcpy(intro.m_ip, data + 1, sizeof intro.m_ip);
        // High byte first: 0x1F, 0x90 gives 31 * 256 + 144 = 8080.
        intro.m_port = static_cast<quint16>(data[5] * 256 + data[6]);
        intro.m_protocolId = data[7];
    } else if (data[0] == Serial) {
        intro.m_kind = Serial;
        intro.m_portNumber = data[1];
        intro.m_protocolId = data[2];
    }
    return intro;
}

void MultiScreenIntro::write(unsigned char *out) const
{
    std::memset(out, 0, Size);
    out[0] = static_cast<unsigned char>(m_kind);
    if (m_kind == Network) {
        std::memcpy(out + 1, m_ip, sizeof m_ip);
        out[5] = static_cast<unsigned char>(m_port >> 8);
        out[6] = static_cast<unsigned char>(m_port & 0xFF);
        out[7] = static_cast<unsigned char>(m_protocolId);
    } else {
        // Bytes 3 to 7 keep the zeros set above.
        out[1] = static_cast<unsigned char>(m_portNumber);
        out[2] = static_cast<unsigned char>(m_protocolId);
    }
    std::memset(out + TrailerStart, Filler, Size - TrailerStart);
}

QString MultiScreenIntro::ip() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(m_ip[0]).arg(m_ip[1]).arg(m_ip[2]).arg(m_ip[3]);
}

QString MultiScreenIntro::portName() const
{
    return QStringLiteral("COM%1").arg(m_portNumber);
}
