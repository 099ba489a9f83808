#ifndef S7PDU_H
#define S7PDU_H

#include <cstdint>

// The bytes of ISO-on-TCP (RFC 1006 TPKT, ISO 8073 COTP) and of the S7 jobs
// the client sends, and the checks of the answers. Requests are written into
// caller buffers whole, TPKT included; answers are checked field by field
// against the bytes received and never read past them.
namespace S7Pdu {

constexpr int TpktHeader = 4;
constexpr int DataHeader = 7;        // TPKT + COTP data header "02 F0 80"
constexpr int JobHeader = 10;        // S7 header of a request
constexpr int AckHeader = 12;        // S7 header of an answer (error class and code)
constexpr int ReadItem = 12;         // one variable of a Read Var request
constexpr int AnswerItemHeader = 4;  // return code, transport size, length
constexpr int WriteOverhead = JobHeader + 2 + ReadItem + AnswerItemHeader;
constexpr int MaxItemsPerRequest = 20;
constexpr int RequestedPdu = 480;
constexpr int MinPdu = 64;           // a smaller confirmed size leaves no room for data
constexpr int ConnectionRequestSize = 22;
constexpr int SetupRequestSize = DataHeader + JobHeader + 8;

// One variable (or a piece of one) in a Read Var request.
struct Piece
{
    uint8_t area;
    uint8_t wordLen;
    uint16_t dbNumber;
    int start;        // bytes
    int amount;       // bytes
    uint8_t *dest;
    int *result;      // written only while it still holds 0
};

inline uint16_t be16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }
inline void putBe16(uint8_t *p, int v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// COTP connection request: TPDU size 1024, the two TSAPs.
int connectionRequest(uint8_t *frame, uint16_t localTsap, uint16_t remoteTsap);
// 0, or an S7Error, for a whole TPKT frame that should be a connection confirm.
int checkConnectionConfirm(const uint8_t *frame, int len);
// 0, or an S7Error, for the 4-byte TPKT header; the frame's length in *frameLen.
int checkTpkt(const uint8_t *header, int maxFrame, int *frameLen);

// Requests; each returns the frame length.
int setupRequest(uint8_t *frame, int pduLength);
int readRequest(uint8_t *frame, uint16_t ref, const Piece *pieces, int count);
int writeRequest(uint8_t *frame, uint16_t ref, const Piece &target, const uint8_t *data);

// Answers: pdu points behind the COTP header, len counts its bytes.
int checkSetupAnswer(const uint8_t *pdu, int len, int *pduLength);
int checkReadAnswer(const uint8_t *pdu, int len, uint16_t ref, const Piece *pieces, int count);
int checkWriteAnswer(const uint8_t *pdu, int len, uint16_t ref);

// The result of an item's return code (0xFF: 0).
int itemResult(uint8_t returnCode);

} // namespace S7Pdu

#endif
