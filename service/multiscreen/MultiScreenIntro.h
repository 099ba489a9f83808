#ifndef MULTISCREENINTRO_H
#define MULTISCREENINTRO_H

#include <QtCore/QString>

// The 11-byte frame with which a slave panel tells the master which of the
// master's controllers it wants to reach: a network controller (kind 1: its
// IPv4 address, TCP port and protocol id) or a serial port (kind 2: the port
// number and protocol id). The last three bytes are 0xFF.
class MultiScreenIntro
{
public:
    enum Kind : int { Invalid = 0, Network = 1, Serial = 2 };
    static constexpr int Size = 11;

    // What the master answers to an accepted / refused introduction.
    static constexpr unsigned char Accepted = 0xFF;
    static constexpr unsigned char Refused = 0x01;
    static constexpr int ReplySize = 3;

    static MultiScreenIntro network(const QString &ip, int port, int protocolId);
    static MultiScreenIntro serial(int portNumber, int protocolId);
    // Reads a received frame; Invalid unless it has exactly Size bytes ending in three 0xFF.
    // A frame of that shape with an unknown kind keeps kind() Invalid but isFrame() true.
    static MultiScreenIntro parse(const unsigned char *data, int size);

    // The frame bytes; `out` holds at least Size bytes.
    void write(unsigned char *out) const;

    bool isFrame() const { return m_frame; }
    Kind kind() const { return m_kind; }
    QString ip() const;
    quint16 port() const { return m_port; }
    int portNumber() const { return m_portNumber; }
    // "COM%1" of the port number.
    QString portName() const;
    int protocolId() const { return m_protocolId; }

private:
    bool m_frame = false;
    Kind m_kind = Invalid;
    unsigned char m_ip[4] = { 0, 0, 0, 0 };
    quint16 m_port = 0;
    int m_portNumber = 0;
    int m_protocolId = -1;
};

#endif
