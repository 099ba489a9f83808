/*
 * Names the 32-bit results that pass between server, stack and caller, and sorts them by severity.
 * The values are those of the OPC UA standard and are compared with what servers send, so they
 * cannot be renumbered. Every constant here has its low 16 bits at zero; a received code may carry
 * extra information there, so the severity tests mask the high bits instead of comparing whole
 * codes.
 */
#ifndef UASTATUSCODES_H
#define UASTATUSCODES_H

#include <cstdint>

// OPC UA status codes the client produces or looks at. The two high bits tell
// the severity: 00 Good, 01 Uncertain, 10 Bad.
namespace UaStatus {

constexpr uint32_t Good = 0x00000000;
// The bare severity with no specific reason, as is Bad below.
constexpr uint32_t Uncertain = 0x40000000;
constexpr uint32_t Bad = 0x80000000;

constexpr uint32_t BadUnexpectedError = 0x80010000;
constexpr uint32_t BadInternalError = 0x80020000;
constexpr uint32_t BadOutOfMemory = 0x80030000;
constexpr uint32_t BadCommunicationError = 0x80050000;
constexpr uint32_t BadEncodingError = 0x80060000;
constexpr uint32_t BadDecodingError = 0x80070000;
constexpr uint32_t BadEncodingLimitsExceeded = 0x80080000;
constexpr uint32_t BadUnknownResponse = 0x80090000;
// The high half holds severity and reason: in 0x800A0000 the top bits 10 say Bad and 0x00A is the
// reason, a time-out.
constexpr uint32_t BadTimeout = 0x800A0000;
constexpr uint32_t BadServiceUnsupported = 0x800B0000;
constexpr uint32_t BadShutdown = 0x800C0000;
constexpr uint32_t BadServerNotConnected = 0x800D0000;
constexpr uint32_t BadNothingToDo = 0x800F0000;
constexpr uint32_t BadTooManyOperations = 0x80100000;
constexpr uint32_t BadCertificateInvalid = 0x80120000;
constexpr uint32_t BadSecurityChecksFailed = 0x80130000;
constexpr uint32_t BadCertificateTimeInvalid = 0x80140000;
constexpr uint32_t BadCertificateUriInvalid = 0x80170000;
constexpr uint32_t BadCertificateUntrusted = 0x801A0000;
constexpr uint32_t BadCertificateRevoked = 0x801D0000;
constexpr uint32_t BadUserAccessDenied = 0x801F0000;
constexpr uint32_t BadIdentityTokenInvalid = 0x80200000;
constexpr uint32_t BadIdentityTokenRejected = 0x80210000;
constexpr uint32_t BadSessionIdInvalid = 0x80250000;
constexpr uint32_t BadSessionClosed = 0x80260000;
constexpr uint32_t BadSessionNotActivated = 0x80270000;
constexpr uint32_t BadSubscriptionIdInvalid = 0x80280000;
constexpr uint32_t BadNodeIdUnknown = 0x80340000;
constexpr uint32_t BadIndexRangeInvalid = 0x80360000;
constexpr uint32_t BadOutOfRange = 0x803C0000;
constexpr uint32_t BadNotSupported = 0x803D0000;
constexpr uint32_t BadContinuationPointInvalid = 0x804A0000;
constexpr uint32_t BadSecurityModeRejected = 0x80540000;
constexpr uint32_t BadSecurityPolicyRejected = 0x80550000;
constexpr uint32_t BadApplicationSignatureInvalid = 0x80580000;
constexpr uint32_t BadTypeMismatch = 0x80740000;
// The server holds as many publish requests as it will queue; BadNoSubscription instead means the
// session has no subscription to publish for.
constexpr uint32_t BadTooManyPublishRequests = 0x80780000;
constexpr uint32_t BadNoSubscription = 0x80790000;
constexpr uint32_t BadTcpMessageTypeInvalid = 0x807E0000;
constexpr uint32_t BadTcpSecureChannelUnknown = 0x807F0000;
// Concerns the size of a message at the transport level, whereas BadRequestTooLarge and
// BadResponseTooLarge concern a service's request or response.
constexpr uint32_t BadTcpMessageTooLarge = 0x80800000;
constexpr uint32_t BadTcpInternalError = 0x80820000;
constexpr uint32_t BadTcpEndpointUrlInvalid = 0x80830000;
constexpr uint32_t BadRequestInterrupted = 0x80840000;
constexpr uint32_t BadSecureChannelClosed = 0x80860000;
constexpr uint32_t BadSecureChannelTokenUnknown = 0x80870000;
constexpr uint32_t BadSequenceNumberInvalid = 0x80880000;
constexpr uint32_t BadConnectionRejected = 0x80AC0000;
constexpr uint32_t BadDisconnect = 0x80AD0000;
constexpr uint32_t BadConnectionClosed = 0x80AE0000;
constexpr uint32_t BadInvalidState = 0x80AF0000;
constexpr uint32_t BadRequestTooLarge = 0x80B80000;
constexpr uint32_t BadResponseTooLarge = 0x80B90000;

// Looks at the top bit alone, so the unused severity 11 counts as Bad too: 0xC0000000 is bad, and
// neither good nor uncertain. Each code thus passes exactly one of the three tests.
inline bool isBad(uint32_t code) { return (code & 0x80000000u) != 0; }
// Both high bits must be clear, so this is stricter than !isBad(): 0x40000000 is not bad, yet not
// good either. Codes other than 0 can be good, so comparing with Good would reject some successes.
inline bool isGood(uint32_t code) { return (code & 0xC0000000u) == 0; }
inline bool isUncertain(uint32_t code) { return (code & 0xC0000000u) == 0x40000000u; }

} // namespace UaStatus

#endif
