/*
 * Wraps an OpenSSL X.509 certificate together with its DER bytes: parses it, creates a self-signed
 * one, saves it and answers questions about it. Loading and creating both end in fromDer(), which
 * sets the parsed form and the bytes together, so both are present or both are empty. Creation
 * signs with the given key, encodes the result and parses it again. The queries read the parsed
 * form and give an empty, zero or false answer when there is none.
 */
#include "UaCertificate.h"

#include "UaCrypto.h"
#include "UaFiles.h"
#include "UaText.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace {

// Takes only the first entry of the kind; with two organization units the second is not seen.
// OpenSSL allocates the UTF-8 text, hence the copy and the free.
std::string nameEntry(X509_NAME *name, int nid)
{
    if (!name)
        return std::string();
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return std::string();
    ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return std::string();
    std::string text(reinterpret_cast<char *>(utf8), size_t(length));
    OPENSSL_free(utf8);
    return text;
}

UaCertificateName nameOf(X509_NAME *name)
{
    UaCertificateName out;
    out.commonName = nameEntry(name, NID_commonName);
    out.organization = nameEntry(name, NID_organizationName);
    out.organizationUnit = nameEntry(name, NID_organizationalUnitName);
    out.locality = nameEntry(name, NID_localityName);
    out.state = nameEntry(name, NID_stateOrProvinceName);
    out.country = nameEntry(name, NID_countryName);
    out.domainComponent = nameEntry(name, NID_domainComponent);
    return out;
}

void addEntry(X509_NAME *name, const char *field, const std::string &value)
{
    if (!value.empty())
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(value.c_str()),
                                   -1, -1, 0);
}

std::string timeText(const ASN1_TIME *time)
{
    struct tm parts = {};
    // ASN1_TIME_to_tm() takes a null time as the current time, so null is caught first.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return std::string();
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

bool addExtension(X509 *cert, int nid, const std::string &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here; the key identifier extensions take their
    // data from it.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext() stores a copy, so this one is freed either way.
    X509_EXTENSION_free(ext);
    return ok;
}

} // namespace

UaCertificate UaCertificate::fromDer(const uint8_t *data, size_t size)
{
    UaCertificate c;
    if (!data || size == 0 || size > (1u << 20))
        return c;
    // d2i_X509() moves p past the parsed certificate while data stays at the start, so their
    // difference is the certificate's length.
    const unsigned char *p = data;
    X509 *cert = d2i_X509(nullptr, &p, long(size));
    if (!cert)
        return c;
    // Trailing bytes: a chain or garbage. Only the leaf is taken, as the
    // protocol sends a chain as certificates one after the other.
    const size_t used = size_t(p - data);
    c.m_cert.reset(cert, Free());
    c.m_der.assign(data, data + used);
    return c;
}

UaCertificate UaCertificate::loadDer(const std::string &path)
{
    std::string bytes;
    if (!UaFiles::readFile(path, bytes, 1 << 20))
        return UaCertificate();
    return fromDer(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

UaCertificate UaCertificate::createSelfSigned(const UaCertificateRequest &request, const UaPrivateKey &key)
{
    if (key.isNull())
        return UaCertificate();
    X509 *cert = X509_new();
    if (!cert)
        return UaCertificate();
    // From here on every return releases the certificate.
    std::shared_ptr<X509> holder(cert, Free());
    // Versions count from zero: 2 means v3, which extensions need.
    X509_set_version(cert, 2);
    const std::vector<uint8_t> serial = UaCrypto::randomBytes(16);
    BIGNUM *bn = BN_bin2bn(serial.data(), int(serial.size()), nullptr);
    if (bn) {
        BN_clear_bit(bn, 127);   // a positive serial number
        BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
        BN_free(bn);
    }
    // Starts one minute in the past, so that a peer whose clock is slightly behind can accept it.
    // The end counts from now, not from this start.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), request.validSeconds);
    X509_NAME *name = X509_get_subject_name(cert);
    addEntry(name, "CN", request.subject.commonName);
    addEntry(name, "O", request.subject.organization);
    addEntry(name, "OU", request.subject.organizationUnit);
    addEntry(name, "L", request.subject.locality);
    addEntry(name, "ST", request.subject.state);
    addEntry(name, "C", request.subject.country);
    addEntry(name, "DC", request.subject.domainComponent);
    // Copies the name, so all subject entries must be added before.
    X509_set_issuer_name(cert, name);
    // Must come before the extensions, as the subject key identifier is a hash of this key.
    X509_set_pubkey(cert, key.get());

    std::string alternative;
    if (!request.applicationUri.empty())
        alternative = "URI:" + request.applicationUri;
    // URI urn:a with names b and c gives URI:urn:a,DNS:b,DNS:c; without a URI it starts at DNS:b.
    for (const std::string &dns : request.dnsNames)
        alternative += (alternative.empty() ? "DNS:" : ",DNS:") + dns;
    // Stops at the first failure. The subject key identifier goes before the authority one, which
    // is taken from it.
    bool ok = addExtension(cert, NID_basic_constraints, "critical,CA:FALSE")
              && addExtension(cert, NID_key_usage,
                              "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment")
              && addExtension(cert, NID_ext_key_usage, "serverAuth,clientAuth")
              && addExtension(cert, NID_subject_key_identifier, "hash")
              && addExtension(cert, NID_authority_key_identifier, "keyid:always");
    if (ok && !alternative.empty())
        ok = addExtension(cert, NID_subject_alt_name, alternative);
    // Signing comes last because the signature covers the fields set above.
    if (!ok || X509_sign(cert, key.get(), EVP_sha256()) <= 0)
        return UaCertificate();
    unsigned char *der = nullptr;
    const int length = i2d_X509(cert, &der);
    if (length <= 0)
        return UaCertificate();
    UaCertificate c = fromDer(der, size_t(length));
    OPENSSL_free(der);
    return c;
}

bool UaCertificate::saveDer(const std::string &path) const
{
    if (m_der.empty())
        return false;
    // Mode 0644 lets the owner write and others read; the file holds the certificate, not the
    // private key.
    return UaFiles::writeFileAtomically(path, std::string(m_der.begin(), m_der.end()), 0644);
}

std::vector<uint8_t> UaCertificate::thumbprint() const
{
    return m_der.empty() ? std::vector<uint8_t>() : UaCrypto::sha1(m_der.data(), m_der.size());
}

std::string UaCertificate::thumbprintHex() const
{
    return UaText::toHex(thumbprint());
}

UaCertificateName UaCertificate::subject() const
{
    return m_cert ? nameOf(X509_get_subject_name(m_cert.get())) : UaCertificateName();
}

UaCertificateName UaCertificate::issuer() const
{
    return m_cert ? nameOf(X509_get_issuer_name(m_cert.get())) : UaCertificateName();
}

std::string UaCertificate::applicationUri() const
{
    if (!m_cert)
        return std::string();
    auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(m_cert.get(), NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return std::string();
    std::string uri;
    // Stops at the first non-empty URI and passes over other kinds of name. The text is copied
    // because the list is freed below.
    for (int i = 0; i < sk_GENERAL_NAME_num(names) && uri.empty(); ++i) {
        const GENERAL_NAME *entry = sk_GENERAL_NAME_value(names, i);
        if (entry->type == GEN_URI) {
            const ASN1_IA5STRING *text = entry->d.uniformResourceIdentifier;
            uri.assign(reinterpret_cast<const char *>(ASN1_STRING_get0_data(text)), size_t(ASN1_STRING_length(text)));
        }
    }
    GENERAL_NAMES_free(names);
    return uri;
}

std::string UaCertificate::serialNumberHex() const
{
    if (!m_cert)
        return std::string();
    const ASN1_INTEGER *serial = X509_get0_serialNumber(m_cert.get());
    return UaText::toHex(ASN1_STRING_get0_data(serial), size_t(ASN1_STRING_length(serial)));
}

std::string UaCertificate::validFrom() const
{
    return m_cert ? timeText(X509_get0_notBefore(m_cert.get())) : std::string();
}

std::string UaCertificate::validTo() const
{
    return m_cert ? timeText(X509_get0_notAfter(m_cert.get())) : std::string();
}

bool UaCertificate::isValidNow() const
{
    if (!m_cert)
        return false;
    // The compare gives 0 on error, so with strict signs an unreadable time counts as not valid.
    return X509_cmp_current_time(X509_get0_notBefore(m_cert.get())) < 0
           && X509_cmp_current_time(X509_get0_notAfter(m_cert.get())) > 0;
}

bool UaCertificate::isSelfSigned() const
{
    // Decided by equal subject and issuer names alone.
    return m_cert && X509_NAME_cmp(X509_get_subject_name(m_cert.get()), X509_get_issuer_name(m_cert.get())) == 0;
}

UaPrivateKey UaCertificate::publicKey() const
{
    // X509_get_pubkey() returns a counted reference, handed to the wrapper; keyBits() only borrows
    // the key and frees nothing.
    return m_cert ? UaPrivateKey(X509_get_pubkey(m_cert.get())) : UaPrivateKey();
}

int UaCertificate::keyBits() const
{
    EVP_PKEY *key = m_cert ? X509_get0_pubkey(m_cert.get()) : nullptr;
    return key ? EVP_PKEY_get_bits(key) : 0;
}
