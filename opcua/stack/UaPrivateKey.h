#ifndef UAPRIVATEKEY_H
#define UAPRIVATEKEY_H

#include <openssl/evp.h>

#include <memory>
#include <string>

// An RSA key pair (or a public key alone) held by libcrypto.
class UaPrivateKey
{
public:
    UaPrivateKey() = default;
    // Takes over one reference to key.
    explicit UaPrivateKey(EVP_PKEY *key);

    static UaPrivateKey generateRsa(int bits);
    // Reads a PEM key file; an empty key when it cannot be read or decoded.
    static UaPrivateKey loadPem(const std::string &path, const std::string &password = std::string());
    static UaPrivateKey fromPem(const std::string &pem, const std::string &password = std::string());
    // Writes the key as unencrypted PEM, readable by its owner only (0600),
    // through a temporary file renamed into place.
    bool savePem(const std::string &path) const;
    std::string toPem() const;

    bool isNull() const { return !m_key; }
    bool isRsa() const;
    EVP_PKEY *get() const { return m_key.get(); }

private:
    struct Free
    {
        void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    };
    std::shared_ptr<EVP_PKEY> m_key;
};

#endif
