/*
 * Creates, loads and writes OpenSSL private keys as PEM; a failure shows as an empty key or an
 * empty string. Loading a file ends in fromPem() and saving starts with toPem(). Copies share one
 * key through m_key's reference count.
 */
#include "UaPrivateKey.h"

#include "UaFiles.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

} // namespace

UaPrivateKey::UaPrivateKey(EVP_PKEY *key) : m_key(key, Free())
{
}

UaPrivateKey UaPrivateKey::generateRsa(int bits)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY *key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0)
        EVP_PKEY_keygen(ctx, &key);
    // Freeing a null context does nothing, so failed and successful paths both end here; key stays
    // null unless generation produced one.
    EVP_PKEY_CTX_free(ctx);
    return key ? UaPrivateKey(key) : UaPrivateKey();
}

UaPrivateKey UaPrivateKey::loadPem(const std::string &path, const std::string &password)
{
    std::string pem;
    if (!UaFiles::readFile(path, pem, 1 << 20))
        return UaPrivateKey();
    return fromPem(pem, password);
}

UaPrivateKey UaPrivateKey::fromPem(const std::string &pem, const std::string &password)
{
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio)
        return UaPrivateKey();
    // With no callback given, a non-null last argument is taken as the passphrase; a null one
    // would make OpenSSL prompt on the terminal.
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr,
                                            const_cast<char *>(password.empty() ? "" : password.c_str()));
    return key ? UaPrivateKey(key) : UaPrivateKey();
}

std::string UaPrivateKey::toPem() const
{
    if (!m_key)
        return std::string();
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::string();
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return size > 0 ? std::string(data, size_t(size)) : std::string();
}

bool UaPrivateKey::savePem(const std::string &path) const
{
    const std::string pem = toPem();
    // An empty string means toPem() failed; nothing is written then, so an existing file stays as
    // it was.
    return !pem.empty() && UaFiles::writeFileAtomically(path, pem, 0600);
}

bool UaPrivateKey::isRsa() const
{
    return m_key && EVP_PKEY_get_base_id(m_key.get()) == EVP_PKEY_RSA;
}
