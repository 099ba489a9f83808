#ifndef CONNECTIONSTATUSPUBLISHER_H
#define CONNECTIONSTATUSPUBLISHER_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CommConnection;
class TagServiceHooks;
struct ConnStatus;

// Publishes the state of the connections in the panel's system registers
// (word memory, system writes): a 6-word status block per COM port, a 15-word
// block for Ethernet, and one 16-bit fault mask per port kind, bit i set while
// the i-th connection (ascending id) of that port is not connected.
// Service thread only; the masks are also guarded by the pre-read lock.
class ConnectionStatusPublisher
{
public:
    enum : int {
        Com1Block = 9203,
        Com2Block = 9215,
        Com3Block = 9227,
        EthernetBlock = 9233,
        SerialBlockWords = 6,
        EthernetBlockWords = 15,
        IpTextBytes = 16,
        FaultMaskBase = 10051,
        EthernetPortKind = 4,
        MaskBits = 16
    };

    explicit ConnectionStatusPublisher(TagServiceHooks &hooks);
    ConnectionStatusPublisher(const ConnectionStatusPublisher &) = delete;
    ConnectionStatusPublisher &operator=(const ConnectionStatusPublisher &) = delete;

    // Writes the connection's block and updates its port's fault mask (not in
    // state 4, offline). Returns the port kind published (1-4), 0 for none.
    int publish(int connectionId, const CommConnection &connection, const ConnStatus &status);
    quint16 faultMask(int portKind) const;

    // 1-3 for "COM1".."COM3", 0 for anything else.
    static int comPortNumber(const QByteArray &physicalName);
    static void fillSerialBlock(const ConnStatus &status, quint16 *words);
    static void fillEthernetBlock(const QString &ip, int port, int connectionId, const ConnStatus &status,
                                  quint16 *words);

private:
    void updateFaultMask(int portKind, int connectionId, bool connected);
    void writeWords(int address, const quint16 *words, int count);

    TagServiceHooks &m_hooks;
    quint16 m_masks[EthernetPortKind + 1] = {};
};

#endif
