#ifndef TS7CLIENT_H
#define TS7CLIENT_H

#include "S7Pdu.h"
#include "S7Transport.h"
#include "TS7DataItem.h"

#include <cstdint>
#include <memory>
#include <string>

// A client of S7 controllers over ISO-on-TCP (RFC 1006): connects (TCP, COTP
// connection with the TSAPs of the connection type, rack and slot, S7 setup
// communication), then reads and writes bytes of the I, Q, M and DB areas.
// Plain C++ and blocking: every call returns within its time-outs (connect
// time-out for ConnectTo, send and receive time-outs per request), so the
// caller's thread needs no event loop.
//
// Results: 0 good, else an S7Error code whose low 16 bits hold the socket
// error behind it (110 for a time-out) or 0 for a refusal by the PLC and for
// faults of the call. After any error on the link itself (a time-out, a lost
// connection, an answer that does not fit what was asked) the client drops
// the connection: the byte stream can no longer be trusted.
class TS7Client
{
public:
    TS7Client();
    virtual ~TS7Client();

    TS7Client(const TS7Client &) = delete;
    TS7Client &operator=(const TS7Client &) = delete;

    // CONNTYPE_PG, CONNTYPE_OP or CONNTYPE_BASIC: the remote TSAP's high byte.
    int SetConnectionType(uint16_t connectionType);
    // p_u16_RemotePort, p_i32_ConnectTimeout, p_i32_SendTimeout, p_i32_RecvTimeout (ms, > 0).
    int SetParam(int paramNumber, int value);
    // Closes a live connection first; the whole connect is bounded by the connect time-out.
    int ConnectTo(const char *address, int rack, int slot);
    int Disconnect();

    // Bytes (S7WLByte) or characters (S7WLChar) of one area; as many requests as the PDU needs.
    int ReadArea(int area, int dbNumber, int start, int amount, int wordLen, void *pUsrData);
    int WriteArea(int area, int dbNumber, int start, int amount, int wordLen, void *pUsrData);
    // Reads every item, packing as many into one request as the PDU takes; 0
    // when the exchanges went through, the items' own results in Result.
    int ReadMultiVars(TS7DataItem *items, int itemsCount);

    static std::string ErrorText(int error);

protected:
    // Replaces the TCP socket (tests and fuzzing drive the client over a script).
    void setTransport(std::unique_ptr<S7Transport> transport);
    bool linkConnected() const { return m_connected; }
    int pduLength() const { return m_pduLength; }

private:
    enum { FrameBufferSize = 2048 };

    S7Transport::Deadline deadlineIn(int milliseconds) const;
    int connectSlot(const char *address, uint16_t remoteTsap);
    // Sends request bytes and takes the answer's S7 PDU (behind the COTP
    // header) into m_answer; its length in *pduLen.
    int exchange(int requestLen, S7Transport::Deadline recvDeadline, int *pduLen);
    int receivePdu(S7Transport::Deadline deadline, int *pduLen);
    int readPieces(int count);
    int failLink(int error);
    static bool validItem(int area, int dbNumber, int start, int amount, int wordLen, const void *data);

    std::unique_ptr<S7Transport> m_link;
    uint16_t m_connectionType = CONNTYPE_PG;
    uint16_t m_port = 102;
    int m_connectTimeout = 3000;
    int m_sendTimeout = 3000;
    int m_recvTimeout = 3000;
    int m_pduLength = 0;
    uint16_t m_ref = 0;
    bool m_connected = false;
    S7Pdu::Piece m_pieces[S7Pdu::MaxItemsPerRequest];
    uint8_t m_request[FrameBufferSize];
    uint8_t m_answer[FrameBufferSize];
};

#endif
