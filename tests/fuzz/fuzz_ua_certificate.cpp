// A server certificate as the OPC UA client takes it: DER bytes into the
// description the library's user is shown, and the trust check against a
// trust list holding a CA of this harness.
#include "COpcUaClient.h"
#include "UaTrustList.h"

#include <cstdlib>
#include <string>

namespace {

// A trust list in a folder of its own, made once: a self-signed CA trusted.
const UaTrustList &trustList()
{
    static std::string folder;
    static UaTrustList list;
    if (folder.empty()) {
        char pattern[] = "/tmp/ua_certificate_fuzz_XXXXXX";
        folder = ::mkdtemp(pattern) ? pattern : "/tmp";
        list = UaTrustList(folder + "/trusted/certs", folder + "/trusted/crl", folder + "/issuers/certs",
                           folder + "/issuers/crl");
        list.makeFolders();
        UaCertificateRequest request;
        request.subject.commonName = "fuzz CA";
        request.applicationUri = "urn:fuzz";
        request.validSeconds = 3600;
        list.addTrusted(UaCertificate::createSelfSigned(request, UaPrivateKey::generateRsa(2048)));
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static COpcUaClient client;
    const std::vector<uint8_t> der(data, data + size);
    _OpcUaCertificateMsg message;
    client.GetServerCertMsg(der, message);
    const UaCertificate certificate = UaCertificate::fromDer(der);
    if (certificate.isNull())
        return 0;
    std::string reason;
    trustList().verify(certificate, &reason);
    UaTrustList::checkApplicationUri(certificate, message.applicationUri);
    if (certificate.thumbprintHex() != message.thumbprint)
        std::abort();
    return 0;
}
