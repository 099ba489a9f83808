/*
 * Wraps libcrypto's random, digest, HMAC, AES and RSA calls. Steps that can fail report it as
 * false or as an empty vector, and the contexts sit in unique_ptr types, so an early return frees
 * them. RSA encryption and decryption run block by block over one context, with block sizes taken
 * from rsaSize and rsaPlainBlockSize. Signing and verifying share one padding setup, so both sides
 * use the same parameters. pSha256 chains hmacSha256 to stretch a secret to the length asked for.
 */
#include "UaCrypto.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>

namespace {

struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

bool setOaep(EVP_PKEY_CTX *ctx, UaCrypto::RsaPadding padding)
{
    // The padding mode goes first, because libcrypto accepts the OAEP digest settings only while
    // OAEP is in force.
    if (EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) <= 0)
        return false;
    // One digest serves both the OAEP label hash and MGF1. It must match the overhead that
    // rsaPlainBlockSize subtracts for the same padding.
    const EVP_MD *md = padding == UaCrypto::RsaPadding::OaepSha256 ? EVP_sha256() : EVP_sha1();
    return EVP_PKEY_CTX_set_rsa_oaep_md(ctx, md) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) > 0;
}

bool setSignaturePadding(EVP_PKEY_CTX *ctx, UaCrypto::RsaSignature kind)
{
    if (kind == UaCrypto::RsaSignature::Pkcs1Sha256)
        return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0;
    // The salt is as long as the SHA-256 digest, 32 bytes. Verifying sets the same length, so a
    // signature made with another salt length is refused.
    return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) > 0
           && EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, 32) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) > 0;
}

} // namespace

namespace UaCrypto {

Bytes randomBytes(size_t size)
{
    Bytes out(size);
    // An empty result means failure unless size was 0, so callers must compare the length they
    // get.
    if (size && RAND_bytes(out.data(), int(size)) != 1)
        out.clear();
    return out;
}

Bytes sha1(const uint8_t *data, size_t size)
{
    Bytes out(SHA_DIGEST_LENGTH);
    SHA1(data, size, out.data());
    return out;
}

Bytes sha256(const uint8_t *data, size_t size)
{
    Bytes out(SHA256_DIGEST_LENGTH);
    SHA256(data, size, out.data());
    return out;
}

bool hmacSha256(const Bytes &key, const uint8_t *data, size_t size, uint8_t *out)
{
    unsigned int length = 0;
    return HMAC(EVP_sha256(), key.data(), int(key.size()), data, size, out, &length) != nullptr && length == 32;
}

// Each round adds 32 bytes and the surplus is cut at the end: for length 80 three rounds make 96
// bytes, then the last 16 are dropped. A failing HMAC gives an empty result instead of a shorter
// one.
Bytes pSha256(const Bytes &secret, const Bytes &seed, size_t length)
{
    // A(0) = seed, A(i) = HMAC(secret, A(i-1)); output = HMAC(secret, A(i) + seed) ...
    Bytes out;
    // The last round overshoots by at most 31 bytes, so this room spares the loop any
    // reallocation.
    out.reserve(length + 32);
    Bytes a = seed;
    Bytes block(32);
    Bytes input;
    while (out.size() < length) {
        Bytes next(32);
        if (!hmacSha256(secret, a.data(), a.size(), next.data()))
            return Bytes();
        // The chain goes on from A(i) alone; the output block must not feed back into it.
        a = next;
        input = a;
        input.insert(input.end(), seed.begin(), seed.end());
        if (!hmacSha256(secret, input.data(), input.size(), block.data()))
            return Bytes();
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(length);
    return out;
}

bool aesCbc(bool encrypt, const Bytes &key, const Bytes &iv, uint8_t *data, size_t size)
{
    // Without padding, CBC can only handle full 16-byte blocks, and the IV is one block long.
    if (size % 16 != 0 || iv.size() != 16)
        return false;
    const EVP_CIPHER *cipher = key.size() == 16 ? EVP_aes_128_cbc() : key.size() == 32 ? EVP_aes_256_cbc() : nullptr;
    if (!cipher)
        return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return false;
    // With padding left on, encryption would write an extra block beyond the caller's buffer, and
    // decryption would hold back the last block to check its padding. It is set after the init,
    // which chooses the cipher.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int produced = 0;
    if (size && EVP_CipherUpdate(ctx.get(), data, &produced, data, int(size)) != 1)
        return false;
    int last = 0;
    // With padding off the final call adds no bytes, so success means that exactly size bytes were
    // replaced in place.
    return EVP_CipherFinal_ex(ctx.get(), data + produced, &last) == 1 && size_t(produced + last) == size;
}

size_t rsaSize(EVP_PKEY *key)
{
    return key ? size_t(EVP_PKEY_get_size(key)) : 0;
}

size_t rsaPlainBlockSize(EVP_PKEY *key, RsaPadding padding)
{
    const size_t size = rsaSize(key);
    // OAEP costs two digests plus 2 bytes: 2 * 32 + 2 = 66 or 2 * 20 + 2 = 42. A 256-byte key thus
    // carries 190 or 214 plain bytes per block, and a key too small for the overhead carries 0.
    const size_t overhead = padding == RsaPadding::OaepSha256 ? 66 : 42;
    return size > overhead ? size - overhead : 0;
}

bool rsaEncrypt(EVP_PKEY *publicKey, RsaPadding padding, const uint8_t *data, size_t size, Bytes &out)
{
    const size_t plainBlock = rsaPlainBlockSize(publicKey, padding);
    const size_t cipherBlock = rsaSize(publicKey);
    // Catches a null or too small key before plainBlock is used as a divisor and as the loop's
    // step.
    if (plainBlock == 0)
        return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 || !setOaep(ctx.get(), padding))
        return false;
    out.clear();
    // Rounds up to full blocks: 300 bytes at 214 per block make 2 blocks, or 512 bytes with a
    // 256-byte key.
    out.reserve((size + plainBlock - 1) / plainBlock * cipherBlock);
    for (size_t at = 0; at < size; at += plainBlock) {
        const size_t n = std::min(plainBlock, size - at);
        size_t produced = cipherBlock;
        const size_t start = out.size();
        out.resize(start + cipherBlock);
        // On failure out may already hold earlier blocks, so its content counts only when the
        // result is true.
        if (EVP_PKEY_encrypt(ctx.get(), out.data() + start, &produced, data + at, n) <= 0 || produced != cipherBlock)
            return false;
    }
    return true;
}

bool rsaDecrypt(EVP_PKEY *privateKey, RsaPadding padding, const uint8_t *data, size_t size, Bytes &out)
{
    const size_t cipherBlock = rsaSize(privateKey);
    // An empty input passes this test and yields an empty out with true.
    if (cipherBlock == 0 || size % cipherBlock != 0)
        return false;
    PkeyCtx ctx(EVP_PKEY_CTX_new(privateKey, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 || !setOaep(ctx.get(), padding))
        return false;
    out.clear();
    out.reserve(size);
    for (size_t at = 0; at < size; at += cipherBlock) {
        const size_t start = out.size();
        // On input this is the room available, a full modulus; the call replaces it with the plain
        // length, which is shorter, and the block is then trimmed to it.
        size_t produced = cipherBlock;
        out.resize(start + cipherBlock);
        if (EVP_PKEY_decrypt(ctx.get(), out.data() + start, &produced, data + at, cipherBlock) <= 0)
            return false;
        out.resize(start + produced);
    }
    return true;
}

bool rsaSign(EVP_PKEY *privateKey, RsaSignature kind, const uint8_t *data, size_t size, Bytes &signature)
{
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    // The digest context owns pctx, so it is not freed here. The padding must be set before any
    // data is signed.
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, EVP_sha256(), nullptr, privateKey) != 1
        || !setSignaturePadding(pctx, kind))
        return false;
    size_t length = 0;
    // The call without a buffer only asks for the largest signature size; the second call signs
    // and sets the real length.
    if (EVP_DigestSign(ctx.get(), nullptr, &length, data, size) != 1)
        return false;
    signature.resize(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, data, size) != 1)
        return false;
    signature.resize(length);
    return true;
}

bool rsaVerify(EVP_PKEY *publicKey, RsaSignature kind, const uint8_t *data, size_t size, const uint8_t *signature,
               size_t signatureSize)
{
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, publicKey) != 1
        || !setSignaturePadding(pctx, kind))
        return false;
    // A mismatch gives 0 and an error may give a negative value; comparing with 1 turns both into
    // false.
    return EVP_DigestVerify(ctx.get(), signature, signatureSize, data, size) == 1;
}

bool equalInConstantTime(const uint8_t *a, const uint8_t *b, size_t size)
{
    return CRYPTO_memcmp(a, b, size) == 0;
}

} // namespace UaCrypto
