#ifndef SERVERMODBUSTCP_H
#define SERVERMODBUSTCP_H

#include "BaseServer.h"
#include "ModbusSlaveCore.h"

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

    explicit ServerModBusTcp(RegisterMemory &memory);
    ~ServerModBusTcp() override;

    // Only while stopped; the driver stays the caller's.
    void setDriver(NetServerDriver *driver);
    NetServerDriver *driver() const { return m_driver; }
    // The bound port (0 while not listening).
    unsigned short localPort() const;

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
        quint8 buffer[MaxFrame];
    };

    void acceptClient();
    void readClient(Client &client);
    bool handleFrames(Client &client);
    void closeClient(Client &client);
    void dropStalledClients();
    int clientLimit() const;

    ModbusSlaveCore m_core;
    NetServerDriver *m_driver = nullptr;
    modbus_t *m_ctx = nullptr;
    std::array<Client, MaxClients> m_clients;
};

#endif
