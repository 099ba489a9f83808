#ifndef TS7DATAITEM_H
#define TS7DATAITEM_H

#include <cstdint>

// One variable of a multi-variable read: where it lives, how many bytes, the
// caller's buffer, and the result the client fills in (0 good).
struct TS7DataItem
{
    int Area;       // S7AreaPE .. S7AreaDB
    int WordLen;    // S7WLByte or S7WLChar
    int Result;     // set by the client
    int DBNumber;   // data block number (S7AreaDB only)
    int Start;      // first byte
    int Amount;     // bytes
    void *pdata;    // at least Amount bytes
};

// Memory areas of the S7 addressing.
constexpr int S7AreaPE = 0x81;   // process inputs
constexpr int S7AreaPA = 0x82;   // process outputs
constexpr int S7AreaMK = 0x83;   // flags
constexpr int S7AreaDB = 0x84;   // data blocks

// Word lengths: the transport size of a request item.
constexpr int S7WLByte = 2;
constexpr int S7WLChar = 3;

// Connection types: the high byte of the remote TSAP.
constexpr int CONNTYPE_PG = 1;
constexpr int CONNTYPE_OP = 2;
constexpr int CONNTYPE_BASIC = 3;

// Parameters of SetParam.
constexpr int p_u16_RemotePort = 2;
constexpr int p_i32_ConnectTimeout = 3;   // bounds the whole of ConnectTo
constexpr int p_i32_SendTimeout = 4;
constexpr int p_i32_RecvTimeout = 5;

#endif
