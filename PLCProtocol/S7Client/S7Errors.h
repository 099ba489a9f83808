#ifndef S7ERRORS_H
#define S7ERRORS_H

// Results of the S7 client: 0 is success; the high bits say what failed, the
// low 16 bits carry the socket error (errno) where one is behind it. A
// refusal by the PLC or a fault of the call itself has 0 there, so callers
// can tell a dead link (time-out: 110) from an answer they did not like.
namespace S7Error {
enum : int {
    TcpConnect = 0x00010000,          // | errno
    TcpSend = 0x00020000,             // | errno
    TcpRecv = 0x00030000,             // | errno, 110 on a time-out
    IsoConnect = 0x00040000,          // | EPROTO: no or malformed connection confirm
    IsoFrame = 0x00050000,            // | EPROTO: TPKT or COTP header not as agreed
    NegotiatePdu = 0x00060000,        // | EPROTO: setup communication refused or malformed
    BadAnswer = 0x00070000,           // | EPROTO: S7 answer fields past its bytes or not ours
    PlcRefused = 0x00080000,          // error class and code in the answer header
    AddressOutOfRange = 0x00900000,   // item code 0x05
    ItemNotAvailable = 0x00A00000,    // item code 0x0A: no such object (a missing DB)
    AccessDenied = 0x00B00000,        // item code 0x03
    ItemRefused = 0x00C00000,         // any other item code
    InvalidParams = 0x00D00000,       // the call's own arguments
    NotConnected = 0x00E00000         // | ENOTCONN
};

constexpr int socketError(int result) { return result & 0xFFFF; }
} // namespace S7Error

#endif
