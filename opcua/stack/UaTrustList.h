#ifndef UATRUSTLIST_H
#define UATRUSTLIST_H

#include "UaCertificate.h"

#include <cstdint>
#include <string>

// The client's certificate store over four folders: trusted certificates and
// their revocation lists, issuer (CA) certificates and theirs. A peer's
// certificate is trusted when it, or a CA that signed it, lies in the trusted
// folder; issuers only complete chains. Each check reads the folders anew, so
// a file put there takes effect at the next connection.
class UaTrustList
{
public:
    UaTrustList() = default;
    UaTrustList(std::string trustedCerts, std::string trustedCrls, std::string issuerCerts, std::string issuerCrls);

    // Makes the four folders (0700); false when one cannot be made.
    bool makeFolders() const;
    // Good, or the Bad status naming why the certificate is refused: chain,
    // signature, validity dates, revocation.
    uint32_t verify(const UaCertificate &certificate, std::string *reason = nullptr) const;
    // Good when the certificate carries the application URI (empty: not checked).
    static uint32_t checkApplicationUri(const UaCertificate &certificate, const std::string &uri);
    // Stores the certificate as "<thumbprint>.der" in the trusted folder.
    bool addTrusted(const UaCertificate &certificate) const;
    std::string trustedPathFor(const UaCertificate &certificate) const;

    const std::string &trustedCertificatesFolder() const { return m_trustedCerts; }

private:
    std::string m_trustedCerts;
    std::string m_trustedCrls;
    std::string m_issuerCerts;
    std::string m_issuerCrls;
};

#endif
