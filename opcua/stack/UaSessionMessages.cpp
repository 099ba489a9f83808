/*
 * Writes and reads the bodies of the services that create, activate and close a session, in OPC UA
 * binary. Fields carry no names on the wire, so the order of the statements is the format. An
 * encoder writes the request's type id, the header and then its fields; a decoder starts after the
 * response header, makes its reads unchecked and reports the decoder's state at the end. The token
 * functions build the identity that the activation request carries.
 */
#include "UaSessionMessages.h"

void UaSignatureData::encode(UaBinaryEncoder &e) const
{
    // A null string has length -1 on the wire and an empty one 0; "no algorithm" is sent as null.
    if (algorithm.empty())
        e.writeNullString();
    else
        e.writeString(algorithm);
    e.writeByteString(signature.data(), signature.size());
}

void UaSignatureData::decode(UaBinaryDecoder &d)
{
    // Null and empty both end up as an empty string here, so the difference is lost on reading.
    algorithm = d.readString();
    signature = d.readByteString();
}

void encodeCreateSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const UaCreateSessionRequest &r)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::CreateSessionRequest));
    header.encode(e);
    r.clientDescription.encode(e);
    e.writeNullString();   // server uri
    e.writeString(r.endpointUrl);
    e.writeString(r.sessionName);
    e.writeByteString(r.clientNonce);
    e.writeByteString(r.clientCertificate);
    e.writeDouble(r.requestedSessionTimeout);
    e.writeUInt32(r.maxResponseMessageSize);
}

bool decodeCreateSessionResponse(UaBinaryDecoder &d, UaCreateSessionResponse &r)
{
    r.sessionId = d.readNodeId();
    r.authenticationToken = d.readNodeId();
    r.revisedSessionTimeout = d.readDouble();
    r.serverNonce = d.readByteString();
    r.serverCertificate = d.readByteString();
    // The count must come back non-negative even for a null array, sent as length -1: cast to
    // size_t, that would ask for an enormous vector.
    const int32_t endpoints = d.readArrayLength(40);
    r.serverEndpoints.assign(size_t(endpoints), UaEndpointDescription());
    for (UaEndpointDescription &endpoint : r.serverEndpoints)
        endpoint.decode(d);
    const int32_t softwareCertificates = d.readArrayLength(8);
    // The entries are dropped but must be read, since the server's signature follows them. Testing
    // ok() ends the loop early when the data runs out before the announced count.
    for (int32_t i = 0; i < softwareCertificates && d.ok(); ++i) {
        d.readByteString();
        d.readByteString();
    }
    r.serverSignature.decode(d);
    r.maxRequestMessageSize = d.readUInt32();
    return d.ok();
}

void encodeActivateSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header,
                                  const UaActivateSessionRequest &r)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::ActivateSessionRequest));
    header.encode(e);
    r.clientSignature.encode(e);
    // An array is its length and then its elements, so a lone 0 is a complete empty array;
    // omitting it would shift the fields after it.
    e.writeInt32(0);   // software certificates
    e.writeInt32(0);   // locale ids
    e.writeExtensionObject(r.userIdentityToken);
    r.userTokenSignature.encode(e);
}

bool decodeActivateSessionResponse(UaBinaryDecoder &d, std::vector<uint8_t> &serverNonce)
{
    serverNonce = d.readByteString();
    const int32_t results = d.readArrayLength(4);
    // Each result is a four-byte status code, so three results skip 12 bytes; their values do not
    // affect the outcome.
    d.skip(size_t(results) * 4);
    d.skipDiagnosticInfos();
    return d.ok();
}

void encodeCloseSessionRequest(UaBinaryEncoder &e, const UaRequestHeader &header, bool deleteSubscriptions)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::CloseSessionRequest));
    header.encode(e);
    e.writeBoolean(deleteSubscriptions);
}

namespace {

UaExtensionObject token(uint32_t encodingId, const std::vector<uint8_t> &body)
{
    UaExtensionObject object;
    object.typeId = UaNodeId(0, encodingId);
    // 1 marks the body as a byte string holding the binary-encoded structure.
    object.encoding = 1;
    object.body.assign(body.begin(), body.end());
    return object;
}

} // namespace

UaExtensionObject uaAnonymousToken(const std::string &policyId)
{
    std::vector<uint8_t> body;
    UaBinaryEncoder e(body);
    e.writeString(policyId);
    return token(UaEncodingId::AnonymousIdentityToken, body);
}

// The password bytes go out as given: any encryption is done before the call, and
// encryptionAlgorithm only names it.
UaExtensionObject uaUserNameToken(const std::string &policyId, const std::string &userName,
                                  const std::vector<uint8_t> &password, const std::string &encryptionAlgorithm)
{
    std::vector<uint8_t> body;
    UaBinaryEncoder e(body);
    e.writeString(policyId);
    e.writeString(userName);
    e.writeByteString(password);
    if (encryptionAlgorithm.empty())
        e.writeNullString();
    else
        e.writeString(encryptionAlgorithm);
    return token(UaEncodingId::UserNameIdentityToken, body);
}

UaExtensionObject uaX509Token(const std::string &policyId, const std::vector<uint8_t> &certificate)
{
    std::vector<uint8_t> body;
    UaBinaryEncoder e(body);
    e.writeString(policyId);
    e.writeByteString(certificate);
    return token(UaEncodingId::X509IdentityToken, body);
}
