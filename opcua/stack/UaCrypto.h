#ifndef UACRYPTO_H
#define UACRYPTO_H

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

// The cryptographic steps of the secure channel on libcrypto's EVP calls.
// Every function reports failure by its result and never throws.
namespace UaCrypto {

using Bytes = std::vector<uint8_t>;

Bytes randomBytes(size_t size);
Bytes sha1(const uint8_t *data, size_t size);
Bytes sha256(const uint8_t *data, size_t size);
// HMAC-SHA256 of data into out (32 bytes).
bool hmacSha256(const Bytes &key, const uint8_t *data, size_t size, uint8_t *out);
// The TLS P_SHA256 expansion of secret and seed to length bytes.
Bytes pSha256(const Bytes &secret, const Bytes &seed, size_t length);

// AES-CBC without padding over whole blocks, in place (key 16 or 32 bytes).
bool aesCbc(bool encrypt, const Bytes &key, const Bytes &iv, uint8_t *data, size_t size);

enum class RsaPadding { OaepSha1, OaepSha256 };
enum class RsaSignature { Pkcs1Sha256, PssSha256 };

// Size of the key's modulus in bytes (0 for no key).
size_t rsaSize(EVP_PKEY *key);
// Plain bytes that one encrypted block carries.
size_t rsaPlainBlockSize(EVP_PKEY *key, RsaPadding padding);
// Encrypts data block by block (each block the key's size when encrypted).
bool rsaEncrypt(EVP_PKEY *publicKey, RsaPadding padding, const uint8_t *data, size_t size, Bytes &out);
bool rsaDecrypt(EVP_PKEY *privateKey, RsaPadding padding, const uint8_t *data, size_t size, Bytes &out);
bool rsaSign(EVP_PKEY *privateKey, RsaSignature kind, const uint8_t *data, size_t size, Bytes &signature);
bool rsaVerify(EVP_PKEY *publicKey, RsaSignature kind, const uint8_t *data, size_t size, const uint8_t *signature,
               size_t signatureSize);

// Compares without an early exit, so that timing tells nothing about a signature.
bool equalInConstantTime(const uint8_t *a, const uint8_t *b, size_t size);

} // namespace UaCrypto

#endif
