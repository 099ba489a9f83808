/*
 * Holds the data that discovery exchanges: applications, the endpoints they offer and the login
 * policies of each endpoint. An endpoint nests its server's description and a list of policies,
 * and its decode calls theirs in turn. The free functions at the end frame these structures as
 * requests and responses.
 */
#ifndef UADISCOVERYMESSAGES_H
#define UADISCOVERYMESSAGES_H

#include "UaMessageHeaders.h"

// The discovery services' structures: who a server is and how to reach it.
struct UaApplicationDescription
{
    std::string applicationUri;
    std::string productUri;
    UaLocalizedText applicationName;
    int32_t applicationType = 0;   // 0 server, 1 client, 2 both, 3 discovery server
    // This and discoveryProfileUri are filled by decode, but encode writes null strings for them.
    std::string gatewayServerUri;
    std::string discoveryProfileUri;
    std::vector<std::string> discoveryUrls;

    void encode(UaBinaryEncoder &e) const;
    void decode(UaBinaryDecoder &d);
};

struct UaUserTokenPolicy
{
    enum TokenType : int32_t { Anonymous = 0, UserName = 1, Certificate = 2, IssuedToken = 3 };
    std::string policyId;
    // Kept as a plain integer, so a value outside TokenType survives decoding and must be expected
    // by code that switches on it.
    int32_t tokenType = Anonymous;
    std::string issuedTokenType;
    std::string issuerEndpointUrl;
    std::string securityPolicyUri;

    void decode(UaBinaryDecoder &d);
};

struct UaEndpointDescription
{
    std::string endpointUrl;
    UaApplicationDescription server;
    // The bytes as received; decoding does not check that they form a certificate.
    std::vector<uint8_t> serverCertificate;
    int32_t securityMode = 0;   // UaSecurityMode
    std::string securityPolicyUri;
    std::vector<UaUserTokenPolicy> userIdentityTokens;
    std::string transportProfileUri;
    uint8_t securityLevel = 0;

    void decode(UaBinaryDecoder &d);
};

namespace UaTransportProfile {
// These are identifiers to compare as text with transportProfileUri, not addresses to fetch, so
// they must match to the letter.
constexpr const char *UaTcp = "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";
constexpr const char *SoapHttpUaXml = "http://opcfoundation.org/UA-Profile/Transport/soaphttp-wssc-uaxml";
constexpr const char *SoapHttpUaBinary = "http://opcfoundation.org/UA-Profile/Transport/soaphttp-wssc-uabinary";
constexpr const char *SoapHttpUaXmlUaBinary =
    "http://opcfoundation.org/UA-Profile/Transport/soaphttp-wssc-uaxml-uabinary";
constexpr const char *HttpsUaBinary = "http://opcfoundation.org/UA-Profile/Transport/https-uabinary";
constexpr const char *HttpsUaSoapXml = "http://opcfoundation.org/UA-Profile/Transport/https-uasoapxml";
} // namespace UaTransportProfile

void encodeGetEndpointsRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const std::string &endpointUrl);
// The response decoders expect the type id and the response header to have been read from d
// already.
bool decodeGetEndpointsResponse(UaBinaryDecoder &d, std::vector<UaEndpointDescription> &endpoints);
void encodeFindServersRequest(UaBinaryEncoder &e, const UaRequestHeader &header, const std::string &endpointUrl);
bool decodeFindServersResponse(UaBinaryDecoder &d, std::vector<UaApplicationDescription> &servers);

#endif
