/*
 * Holds the messages that open and close a session, with the functions that turn them into bytes
 * and back. The create response supplies the nonce and certificate that the client's signature in
 * the activation request covers, so the two exchanges must run in that order. One of the token
 * functions fills that request's userIdentityToken.
 */
#ifndef UASESSIONMESSAGES_H
#define UASESSIONMESSAGES_H

#include "UaDiscoveryMessages.h"

struct UaSignatureData
{
    std::string algorithm;
    std::vector<uint8_t> signature;

    void encode(UaBinaryEncoder &e) const;
    void decode(UaBinaryDecoder &d);
};

struct UaCreateSessionRequest
{
    UaApplicationDescription clientDescription;
    std::string endpointUrl;
    std::string sessionName;
    std::vector<uint8_t> clientNonce;
    std::vector<uint8_t> clientCertificate;
    // In milliseconds; the server answers with the value it will really apply,
    // revisedSessionTimeout.
    double requestedSessionTimeout = 0;
    uint32_t maxResponseMessageSize = 0;
};

struct UaCreateSessionResponse
{
    UaNodeId sessionId;
    // Goes into the header of later requests to tie them to the session; sessionId does not serve
    // for that.
    UaNodeId authenticationToken;
    double revisedSessionTimeout = 0;
    std::vector<uint8_t> serverNonce;
    std::vector<uint8_t> serverCertificate;
    std::vector<UaEndpointDescription> serverEndpoints;
    UaSignatureData serverSignature;
    uint32_t maxRequestMessageSize = 0;
};

struct UaActivateSessionRequest
{
    UaSignatureData clientSignature;
    UaExtensionObject userIdentityToken;
    // Proves possession of the private key when the identity is a certificate; the X509 token
    // itself holds just the certificate.
    UaSignatureData userTokenSignature;
};

void encodeCreateSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const UaCreateSessionRequest &r);
// False when a read failed; r may then be partly filled and must not be used.
bool decodeCreateSessionResponse(UaBinaryDecoder &d, UaCreateSessionResponse &r);
void encodeActivateSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                  const UaActivateSessionRequest &r);
// The server's new nonce and the results of the software certificates.
bool decodeActivateSessionResponse(UaBinaryDecoder &d, std::vector<uint8_t> &serverNonce);
// With deleteSubscriptions false the server keeps the session's subscriptions until their own
// lifetime runs out.
void encodeCloseSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header, bool deleteSubscriptions);

// Identity tokens, as the bodies of their structures.
UaExtensionObject uaAnonymousToken(const std::string &policyId);
UaExtensionObject uaUserNameToken(const std::string &policyId, const std::string &userName,
                                  const std::vector<uint8_t> &password, const std::string &encryptionAlgorithm);
UaExtensionObject uaX509Token(const std::string &policyId, const std::vector<uint8_t> &certificate);

#endif
