/*
 * Converts the discovery structures to and from the binary encoding. The fields have no tags, so
 * the order of the reads and writes is the format itself, and a skipped field would shift the ones
 * after it. The request encoders write the type id and header themselves, while the response
 * decoders start behind both.
 */
#include "UaDiscoveryMessages.h"

void UaApplicationDescription::encode(UaBinaryEncoder &e) const
{
    e.writeString(applicationUri);
    e.writeString(productUri);
    e.writeLocalizedText(applicationName);
    e.writeInt32(applicationType);
    // Null strings hold the places of gatewayServerUri and discoveryProfileUri, whose values are
    // not sent, so that discoveryUrls lands where a reader expects it.
    e.writeNullString();
    e.writeNullString();
    e.writeStringArray(discoveryUrls);
}

void UaApplicationDescription::decode(UaBinaryDecoder &d)
{
    applicationUri = d.readString();
    productUri = d.readString();
    applicationName = d.readLocalizedText();
    applicationType = d.readInt32();
    gatewayServerUri = d.readString();
    discoveryProfileUri = d.readString();
    discoveryUrls = d.readStringArray();
}

void UaUserTokenPolicy::decode(UaBinaryDecoder &d)
{
    policyId = d.readString();
    tokenType = d.readInt32();
    issuedTokenType = d.readString();
    issuerEndpointUrl = d.readString();
    securityPolicyUri = d.readString();
}

void UaEndpointDescription::decode(UaBinaryDecoder &d)
{
    endpointUrl = d.readString();
    server.decode(d);
    serverCertificate = d.readByteString();
    securityMode = d.readInt32();
    securityPolicyUri = d.readString();
    // A policy takes at least 20 bytes: four string lengths and one Int32, of 4 bytes each.
    const int32_t count = d.readArrayLength(20);
    userIdentityTokens.resize(size_t(count));
    for (UaUserTokenPolicy &policy : userIdentityTokens)
        policy.decode(d);
    transportProfileUri = d.readString();
    securityLevel = d.readByte();
}

void encodeGetEndpointsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const std::string &endpointUrl)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::GetEndpointsRequest));
    header.encode(e);
    e.writeString(endpointUrl);
    e.writeInt32(0);   // locale ids
    e.writeInt32(0);   // profile uris
}

bool decodeGetEndpointsResponse(UaBinaryDecoder &d, std::vector<UaEndpointDescription> &endpoints)
{
    const int32_t count = d.readArrayLength(40);
    // Starts from default entries, so nothing the caller had in the vector survives.
    endpoints.assign(size_t(count), UaEndpointDescription());
    for (UaEndpointDescription &endpoint : endpoints)
        endpoint.decode(d);
    // Checked once after the loop, so on false the vector may hold partly filled entries.
    return d.ok();
}

void encodeFindServersRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const std::string &endpointUrl)
{
    e.writeNodeId(UaNodeId(0, UaEncodingId::FindServersRequest));
    header.encode(e);
    e.writeString(endpointUrl);
    e.writeInt32(0);   // locale ids
    e.writeInt32(0);   // server uris
}

bool decodeFindServersResponse(UaBinaryDecoder &d, std::vector<UaApplicationDescription> &servers)
{
    // A description takes at least 25 bytes: six fields of 4 bytes or more, plus one mask byte for
    // the localized text.
    const int32_t count = d.readArrayLength(25);
    servers.assign(size_t(count), UaApplicationDescription());
    for (UaApplicationDescription &server : servers)
        server.decode(d);
    return d.ok();
}
