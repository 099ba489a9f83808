#ifndef UACERTIFICATE_H
#define UACERTIFICATE_H

#include "UaPrivateKey.h"

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The names of a certificate's subject or issuer that the client shows.
struct UaCertificateName
{
    std::string commonName;
    std::string organization;
    std::string organizationUnit;
    std::string locality;
    std::string state;
    std::string country;
    std::string domainComponent;
};

// What a self-signed certificate made here carries.
struct UaCertificateRequest
{
    UaCertificateName subject;
    std::string applicationUri;
    std::vector<std::string> dnsNames;
    long validSeconds = 0;
};

// An X.509 certificate held by libcrypto.
class UaCertificate
{
public:
    UaCertificate() = default;

    // Decodes DER bytes; an empty certificate when they are not one whole certificate.
    static UaCertificate fromDer(const uint8_t *data, size_t size);
    static UaCertificate fromDer(const std::vector<uint8_t> &der) { return fromDer(der.data(), der.size()); }
    static UaCertificate loadDer(const std::string &path);
    // A self-signed certificate (SHA-256, not a CA) for key.
    static UaCertificate createSelfSigned(const UaCertificateRequest &request, const UaPrivateKey &key);

    bool isNull() const { return !m_cert; }
    X509 *get() const { return m_cert.get(); }
    const std::vector<uint8_t> &der() const { return m_der; }
    bool saveDer(const std::string &path) const;

    // SHA-1 of the DER bytes, as the protocol's thumbprints are.
    std::vector<uint8_t> thumbprint() const;
    std::string thumbprintHex() const;
    UaCertificateName subject() const;
    UaCertificateName issuer() const;
    // The first URI of the subject's alternative names.
    std::string applicationUri() const;
    std::string serialNumberHex() const;
    // Validity in the form 2024-05-01T12:00:00Z.
    std::string validFrom() const;
    std::string validTo() const;
    bool isValidNow() const;
    bool isSelfSigned() const;
    // The public key (a reference held by the returned key).
    UaPrivateKey publicKey() const;
    int keyBits() const;

private:
    struct Free
    {
        void operator()(X509 *c) const { X509_free(c); }
    };
    std::shared_ptr<X509> m_cert;
    std::vector<uint8_t> m_der;
};

#endif
