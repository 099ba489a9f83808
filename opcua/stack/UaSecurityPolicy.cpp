/*
 * Turns a policy Id into its name, its URI and its algorithm URIs, finds a policy by URI, and cuts
 * a channel's symmetric keys out of a derived byte stream. Names are the base: uriOf builds on
 * nameOf, and byUri compares against uriOf, so a policy added to the enum needs its name and its
 * table entry here. Policies are shared constant objects handed out by reference.
 */
#include "UaSecurityPolicy.h"

namespace {

const char kPrefix[] = "http://opcfoundation.org/UA/SecurityPolicy#";

} // namespace

const UaSecurityPolicy &UaSecurityPolicy::byId(Id id)
{
    static const UaSecurityPolicy policies[] = { UaSecurityPolicy(Id::None),
                                                 UaSecurityPolicy(Id::Basic128Rsa15),
                                                 UaSecurityPolicy(Id::Basic256),
                                                 UaSecurityPolicy(Id::Basic256Sha256),
                                                 UaSecurityPolicy(Id::Aes128Sha256RsaOaep),
                                                 UaSecurityPolicy(Id::Aes256Sha256RsaPss),
                                                 UaSecurityPolicy(Id::Unknown) };
    // The Id is the index, so the table must keep the order of the enum: Basic256Sha256 is 3 and
    // finds the fourth entry.
    return policies[int(id)];
}

const UaSecurityPolicy &UaSecurityPolicy::byUri(const std::string &uri)
{
    // The comparison is exact, case included; a URI that matches none gives the Unknown policy,
    // which isSupported refuses.
    for (int i = 0; i < int(Id::Unknown); ++i) {
        if (uriOf(Id(i)) == uri)
            return byId(Id(i));
    }
    return byId(Id::Unknown);
}

std::string UaSecurityPolicy::nameOf(Id id)
{
    switch (id) {
    case Id::None:
        return "None";
    case Id::Basic128Rsa15:
        return "Basic128Rsa15";
    case Id::Basic256:
        return "Basic256";
    case Id::Basic256Sha256:
        return "Basic256Sha256";
    case Id::Aes128Sha256RsaOaep:
        return "Aes128_Sha256_RsaOaep";
    case Id::Aes256Sha256RsaPss:
        return "Aes256_Sha256_RsaPss";
    case Id::Unknown:
        break;
    }
    return std::string();
}

std::string UaSecurityPolicy::uriOf(Id id)
{
    const std::string name = nameOf(id);
    return name.empty() ? std::string() : kPrefix + name;
}

bool UaSecurityPolicy::isSupported() const
{
    return m_id == Id::None || m_id == Id::Basic256Sha256 || m_id == Id::Aes128Sha256RsaOaep
           || m_id == Id::Aes256Sha256RsaPss;
}

std::string UaSecurityPolicy::asymmetricSignatureAlgorithm() const
{
    if (isNone())
        return std::string();
    return m_id == Id::Aes256Sha256RsaPss ? "http://opcfoundation.org/UA/security/rsa-pss-sha2-256"
                                          : "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
}

std::string UaSecurityPolicy::asymmetricEncryptionAlgorithm() const
{
    if (isNone())
        return std::string();
    return m_id == Id::Aes256Sha256RsaPss ? "http://opcfoundation.org/UA/security/rsa-oaep-sha2-256"
                                          : "http://www.w3.org/2001/04/xmlenc#rsa-oaep";
}

UaChannelKeys UaSecurityPolicy::deriveKeys(const UaCrypto::Bytes &secret, const UaCrypto::Bytes &seed) const
{
    UaChannelKeys keys;
    // Aes128Sha256RsaOaep needs 32 + 16 + 16 = 64 bytes, Basic256Sha256 32 + 32 + 16 = 80.
    const size_t total = signingKeyLength() + encryptionKeyLength() + symmetricBlockSize();
    const UaCrypto::Bytes stream = UaCrypto::pSha256(secret, seed, total);
    // A failed derivation shows only as empty keys.
    if (stream.size() != total)
        return keys;
    // Both sides must cut in this order. For Aes128Sha256RsaOaep, bytes 0 to 31 sign, 32 to 47
    // encrypt and 48 to 63 are the IV.
    auto at = stream.begin();
    keys.signingKey.assign(at, at + long(signingKeyLength()));
    at += long(signingKeyLength());
    keys.encryptingKey.assign(at, at + long(encryptionKeyLength()));
    at += long(encryptionKeyLength());
    keys.iv.assign(at, at + long(symmetricBlockSize()));
    return keys;
}
