// The OPC UA secure channel as a server's messages reach it. The first byte
// picks the channel: without security (the input opens it: Acknowledge and
// OpenSecureChannel answer, then messages), or one of the three policies
// signed or encrypted with keys of known nonces. On a secured channel the
// second byte picks raw chunks, or chunks this harness signs and encrypts
// from the input's pieces (chunk kind, sequence step, padding and body
// drawn from it) so that padding, sequence and assembly are reached too.
#include "UaCrypto.h"
#include "UaFuzzLink.h"
#include "UaSecureChannel.h"
#include "UaStatusCodes.h"

#include <cstring>

namespace {

const UaSecurityPolicy::Id kPolicies[] = { UaSecurityPolicy::Id::Basic256Sha256,
                                           UaSecurityPolicy::Id::Aes128Sha256RsaOaep,
                                           UaSecurityPolicy::Id::Aes256Sha256RsaPss };

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Chunks of the server, made from the input: each piece is
// [kind][sequence step][padding mode][length][body...].
std::vector<uint8_t> sealedChunks(const uint8_t *data, size_t size, const UaSecurityPolicy &policy, bool encrypt,
                                  const UaChannelKeys &keys)
{
    std::vector<uint8_t> out;
    uint32_t sequence = 1;
    size_t at = 0;
    while (at + 4 <= size) {
        const char kinds[] = { 'F', 'C', 'A', 'F' };
        const char kind = kinds[data[at] % 4];
        sequence += data[at + 1] % 8 == 0 ? 2 : 1;
        const uint8_t paddingMode = data[at + 2];
        const size_t length = std::min<size_t>(data[at + 3] * 8u, size - at - 4);
        const uint8_t *body = data + at + 4;
        at += 4 + length;
        std::vector<uint8_t> c = { 'M', 'S', 'G', uint8_t(kind) };
        put32(c, 0);
        put32(c, 1);   // channel
        put32(c, 1);   // token
        put32(c, sequence);
        put32(c, data[0]);   // request id
        c.insert(c.end(), body, body + length);
        const size_t signature = policy.symmetricSignatureSize();
        if (encrypt) {
            const size_t plain = 8 + length + 1 + signature;
            size_t padding = (16 - plain % 16) % 16;
            uint8_t value = uint8_t(padding);
            if (paddingMode % 5 == 0)
                value ^= 0x01;   // a padding byte that lies
            c.insert(c.end(), padding + 1, value);
        }
        const size_t total = c.size() + signature;
        c[4] = uint8_t(total), c[5] = uint8_t(total >> 8), c[6] = uint8_t(total >> 16), c[7] = uint8_t(total >> 24);
        const size_t signedSize = c.size();
        c.resize(total);
        UaCrypto::hmacSha256(keys.signingKey, c.data(), signedSize, c.data() + signedSize);
        if (paddingMode % 7 == 0)
            c[signedSize] ^= 0x80;   // a signature that does not verify
        if (encrypt && (c.size() - 16) % 16 == 0)
            UaCrypto::aesCbc(true, keys.encryptingKey, keys.iv, c.data() + 16, c.size() - 16);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

void drain(UaSecureChannel &channel)
{
    UaSecureChannel::Message message;
    for (int i = 0; i < 10000; ++i) {
        if (channel.receive(message, 2000) != UaStatus::Good)
            break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 256 * 1024)
        return 0;
    const int choice = data[0] % 7;
    if (choice == 0) {
        UaFuzzLink link(std::vector<uint8_t>(data + 1, data + size));
        if (!link.isValid())
            return 0;
        UaSecureChannel channel;
        UaSecureChannel::Settings settings;
        settings.endpointUrl = "opc.tcp://fuzz:4840";
        settings.timeoutMs = 2000;
        link.startWriting();
        if (channel.openOn(link.stackEnd(), settings) == UaStatus::Good)
            drain(channel);
        return 0;
    }
    const UaSecurityPolicy &policy = UaSecurityPolicy::byId(kPolicies[(choice - 1) / 2]);
    const bool encrypt = (choice - 1) % 2 == 1;
    const UaCrypto::Bytes clientNonce(32, 0x11);
    const UaCrypto::Bytes serverNonce(32, 0x22);
    const UaChannelKeys serverKeys = policy.deriveKeys(clientNonce, serverNonce);
    std::vector<uint8_t> stream = data[1] % 2 == 0 ? std::vector<uint8_t>(data + 2, data + size)
                                                   : sealedChunks(data + 2, size - 2, policy, encrypt, serverKeys);
    UaFuzzLink link(std::move(stream));
    if (!link.isValid())
        return 0;
    UaSecureChannel channel;
    channel.openForTesting(link.stackEnd(), policy.id(), encrypt ? UaSecurityMode::SignAndEncrypt : UaSecurityMode::Sign,
                           1, 1, clientNonce, serverNonce);
    link.startWriting();
    drain(channel);
    return 0;
}
