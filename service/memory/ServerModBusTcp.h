#ifndef SERVERMODBUSTCP_H
#define SERVERMODBUSTCP_H

#include "BaseServer.h"
#include "ModbusSlaveCore.h"
#include "SlaveAllowList.h"

#include <QtCore/QtGlobal>

#include <array>
#include <chrono>

class NetServerDriver;
class RegisterMemory;

// The panel's Modbus TCP slave. Requests are framed by their MBAP header;
// a header with a foreign protocol id or an impossible length ends that
// client's connection (its stream cannot be resynchronised); a request whose
// PDU does not match its function gets an exception answer.
class ServerModBusTcp : public BaseServer
{
public:
    static constexpr int MaxClients = 16;
    static constexpr int MaxFrame = 260; // MBAP header + 253-byte PDU
    // A request left unfinished this long ends its connection, so that
    // stalled clients cannot hold every client slot.
    static constexpr int PartialFrameMs = 3000;
    // With every slot taken, a new master gets the slot of the connection
    // that has made no request for longest, once that is at least this long
    // (idle sockets cannot lock the plant's masters out for longer); a
    // master that polls more often is never dropped for a newcomer.
    static constexpr int DefaultIdleLimitMs = 3000;
    // Keep-alive probing of accepted connections: a master gone without a
    // word (rebooted, cable pulled) is found after about a minute.
    static constexpr int KeepAliveIdleS = 30;
    static constexpr int KeepAliveIntervalS = 10;
    static constexpr int KeepAliveProbes = 3;

    explicit ServerModBusTcp(RegisterMemory &memory);
    ~ServerModBusTcp() override;

    // Only while stopped; the driver stays the caller's.
    void setDriver(NetServerDriver *driver);
    NetServerDriver *driver() const { return m_driver; }
    // The bound port (0 while not listening).
    unsigned short localPort() const;
    // Only while stopped.
    void setIdleLimitMs(int ms);
    // The masters served (by address; an empty list serves every one); a
    // connection from another is closed at accept and logged. Only while
    // stopped.
    void setAllowedMasters(const SlaveAllowList &masters) { m_allowedMasters = masters; }
    // Masters served at once: the driver's number, at most MaxClients.
    int clientLimit() const;

protected:
    bool prepare() override;
    void serve() override;
    void finish() override;

private:
    struct Client
    {
        int fd = -1;
        int fill = 0;
        std::chrono::steady_clock::time_point frameStart;
        std::chrono::steady_clock::time_point lastRequest;   // accept or last request answered
        quint8 buffer[MaxFrame];
    };

    void acceptClient();
    // The slot for a new connection: a free one, else that of the connection
    // idle longest when it is idle long enough (closed, logged); null when none.
    Client *slotForNewClient();
    void readClient(Client &client);
    bool handleFrames(Client &client);
    void closeClient(Client &client);
    void dropStalledClients();

    ModbusSlaveCore m_core;
    NetServerDriver *m_driver = nullptr;
    SlaveAllowList m_allowedMasters;
    modbus_t *m_ctx = nullptr;
    std::array<Client, MaxClients> m_clients;
    int m_idleLimitMs = DefaultIdleLimitMs;
};

#endif
