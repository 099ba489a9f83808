/*
 * Checks a peer's certificate with OpenSSL against certificates and revocation lists read from
 * folders. verify() builds a fresh store for each call: trusted certificates become the anchors,
 * issuer certificates are only offered as links of a chain, and the lists of both revocation
 * folders go in together. The OpenSSL outcome is then mapped to a UaStatus code. verify() does not
 * look at the application URI, which callers check separately with checkApplicationUri().
 * addTrusted() writes into the folder that verify() takes its anchors from.
 */
#include "UaTrustList.h"

#include "UaFiles.h"
#include "UaStatusCodes.h"

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {

struct StoreFree
{
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
struct StoreCtxFree
{
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
struct CertStackFree
{
    // Frees the certificates along with the stack, so the stack must own a reference to each one
    // pushed on it.
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

// Tries DER first, then PEM. The caller owns the result, which is null when neither form fits.
X509 *readCertificate(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (X509 *cert = d2i_X509(nullptr, &p, long(bytes.size())))
        return cert;
    BIO *bio = BIO_new_mem_buf(bytes.data(), int(bytes.size()));
    X509 *cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    return cert;
}

X509_CRL *readCrl(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    if (X509_CRL *crl = d2i_X509_CRL(nullptr, &p, long(bytes.size())))
        return crl;
    BIO *bio = BIO_new_mem_buf(bytes.data(), int(bytes.size()));
    X509_CRL *crl = bio ? PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    return crl;
}

template<typename Each>
void forEachFile(const std::string &folder, Each each)
{
    if (folder.empty())
        return;
    for (const std::string &path : UaFiles::filesIn(folder)) {
        std::string bytes;
        // A file that cannot be read is passed over, as are those the callers cannot parse, so one
        // stray file does not stop the whole check.
        if (UaFiles::readFile(path, bytes, 1 << 20))
            each(bytes);
    }
}

// A CA without a revocation list is not refused for that alone: most
// installations list none. A list that is there is applied.
int verifyCallback(int ok, X509_STORE_CTX *ctx)
{
    // Returning 1 lets the verification go on. The error is reset as well, because the context
    // would otherwise still hold it at the end.
    if (!ok && X509_STORE_CTX_get_error(ctx) == X509_V_ERR_UNABLE_TO_GET_CRL) {
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    return ok;
}

uint32_t statusFor(int error)
{
    switch (error) {
    case X509_V_OK:
        return UaStatus::Good;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return UaStatus::BadCertificateTimeInvalid;
    case X509_V_ERR_CERT_REVOKED:
        return UaStatus::BadCertificateRevoked;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        return UaStatus::BadCertificateInvalid;
    default:
        // An unknown issuer ends here, and so does every error not listed above: an unfamiliar
        // code refuses the certificate.
        return UaStatus::BadCertificateUntrusted;
    }
}

} // namespace

UaTrustList::UaTrustList(std::string trustedCerts, std::string trustedCrls, std::string issuerCerts,
                         std::string issuerCrls)
    : m_trustedCerts(std::move(trustedCerts)),
      m_trustedCrls(std::move(trustedCrls)),
      m_issuerCerts(std::move(issuerCerts)),
      m_issuerCrls(std::move(issuerCrls))
{
}

bool UaTrustList::makeFolders() const
{
    bool ok = true;
    for (const std::string *folder : { &m_trustedCerts, &m_trustedCrls, &m_issuerCerts, &m_issuerCrls }) {
        // The call stands before ok so that one failure does not keep the remaining folders from
        // being made. An empty path is skipped and does not count as a failure.
        if (!folder->empty())
            ok = UaFiles::makeFolders(*folder) && ok;
    }
    return ok;
}

uint32_t UaTrustList::verify(const UaCertificate &certificate, std::string *reason) const
{
    if (certificate.isNull()) {
        if (reason)
            *reason = "no certificate";
        return UaStatus::BadCertificateInvalid;
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), CertStackFree> untrusted(sk_X509_new_null());
    if (!store || !untrusted)
        return UaStatus::BadOutOfMemory;
    bool haveCrl = false;
    forEachFile(m_trustedCerts, [&](const std::string &bytes) {
        if (X509 *cert = readCertificate(bytes)) {
            // The store takes a reference of its own, so this one is released right after.
            X509_STORE_add_cert(store.get(), cert);
            X509_free(cert);
        }
    });
    forEachFile(m_issuerCerts, [&](const std::string &bytes) {
        // The stack takes over this reference, so there is no X509_free here.
        if (X509 *cert = readCertificate(bytes))
            sk_X509_push(untrusted.get(), cert);
    });
    for (const std::string *folder : { &m_trustedCrls, &m_issuerCrls }) {
        forEachFile(*folder, [&](const std::string &bytes) {
            if (X509_CRL *crl = readCrl(bytes)) {
                X509_STORE_add_crl(store.get(), crl);
                X509_CRL_free(crl);
                haveCrl = true;
            }
        });
    }
    // Lets a chain end at any certificate in the store, not just a self-signed one. Without it a
    // peer's certificate put in the trusted folder would be refused when its CA is not there too.
    unsigned long flags = X509_V_FLAG_PARTIAL_CHAIN;
    // Revocation is checked only once at least one list was read. CRL_CHECK covers the peer's
    // certificate and CRL_CHECK_ALL extends that to the chain, where verifyCallback() lets a CA
    // without a list pass.
    if (haveCrl)
        flags |= X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
    X509_STORE_set_flags(store.get(), flags);
    X509_STORE_set_verify_cb(store.get(), verifyCallback);

    // Declared after store and untrusted so that it is destroyed before them: it points to both
    // without owning them.
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), certificate.get(), untrusted.get()) != 1)
        return UaStatus::BadOutOfMemory;
    const int result = X509_verify_cert(ctx.get());
    const int error = result == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
    if (reason)
        *reason = error == X509_V_OK ? std::string() : X509_verify_cert_error_string(error);
    return statusFor(error);
}

uint32_t UaTrustList::checkApplicationUri(const UaCertificate &certificate, const std::string &uri)
{
    if (uri.empty() || certificate.applicationUri() == uri)
        return UaStatus::Good;
    return UaStatus::BadCertificateUriInvalid;
}

std::string UaTrustList::trustedPathFor(const UaCertificate &certificate) const
{
    std::string folder = m_trustedCerts;
    // "/pki/trusted" and "/pki/trusted/" thus give the same path.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + certificate.thumbprintHex() + ".der";
}

bool UaTrustList::addTrusted(const UaCertificate &certificate) const
{
    if (certificate.isNull() || !UaFiles::makeFolders(m_trustedCerts))
        return false;
    return certificate.saveDer(trustedPathFor(certificate));
}
