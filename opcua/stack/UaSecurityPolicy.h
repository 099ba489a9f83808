#ifndef UASECURITYPOLICY_H
#define UASECURITYPOLICY_H

#include "UaCrypto.h"

#include <cstdint>
#include <string>

// Message security of a secure channel.
enum class UaSecurityMode : int32_t { Invalid = 0, None = 1, Sign = 2, SignAndEncrypt = 3 };

// The keys one side of a secure channel uses, derived from the two nonces.
struct UaChannelKeys
{
    UaCrypto::Bytes signingKey;
    UaCrypto::Bytes encryptingKey;
    UaCrypto::Bytes iv;
};

// The algorithms of one security policy. The client takes None,
// Basic256Sha256, Aes128_Sha256_RsaOaep and Aes256_Sha256_RsaPss; the two
// SHA-1 policies (Basic128Rsa15, Basic256) are withdrawn and refused.
class UaSecurityPolicy
{
public:
    enum class Id { None, Basic128Rsa15, Basic256, Basic256Sha256, Aes128Sha256RsaOaep, Aes256Sha256RsaPss, Unknown };

    static const UaSecurityPolicy &byId(Id id);
    static const UaSecurityPolicy &byUri(const std::string &uri);
    static std::string uriOf(Id id);
    // The policy's name: the text after '#' of its URI.
    static std::string nameOf(Id id);

    Id id() const { return m_id; }
    std::string uri() const { return uriOf(m_id); }
    bool isNone() const { return m_id == Id::None; }
    // False for the withdrawn and unknown policies.
    bool isSupported() const;

    size_t nonceLength() const { return isNone() ? 0 : 32; }
    size_t symmetricSignatureSize() const { return isNone() ? 0 : 32; }
    size_t symmetricBlockSize() const { return 16; }
    size_t encryptionKeyLength() const { return m_id == Id::Aes128Sha256RsaOaep ? 16 : 32; }
    size_t signingKeyLength() const { return 32; }

    UaCrypto::RsaPadding asymmetricPadding() const
    {
        return m_id == Id::Aes256Sha256RsaPss ? UaCrypto::RsaPadding::OaepSha256 : UaCrypto::RsaPadding::OaepSha1;
    }
    UaCrypto::RsaSignature asymmetricSignature() const
    {
        return m_id == Id::Aes256Sha256RsaPss ? UaCrypto::RsaSignature::PssSha256 : UaCrypto::RsaSignature::Pkcs1Sha256;
    }
    // Algorithm URIs carried in signatures and encrypted identity tokens.
    std::string asymmetricSignatureAlgorithm() const;
    std::string asymmetricEncryptionAlgorithm() const;

    // The keys of the side whose nonce is the seed: the client's keys take the
    // server nonce as secret and the client nonce as seed, and the other way round.
    UaChannelKeys deriveKeys(const UaCrypto::Bytes &secret, const UaCrypto::Bytes &seed) const;

private:
    explicit UaSecurityPolicy(Id id) : m_id(id) {}
    Id m_id;
};

#endif
