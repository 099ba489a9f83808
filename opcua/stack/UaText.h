#ifndef UATEXT_H
#define UATEXT_H

#include <cstdint>
#include <string>
#include <vector>

// Small text helpers of the stack: base64 (opaque node ids) and hexadecimal
// (thumbprints, traces).
namespace UaText {

std::string toBase64(const std::string &bytes);
// False for text that is not base64.
bool fromBase64(const std::string &text, std::string &out);
std::string toHex(const uint8_t *data, size_t size, bool upper = true);
inline std::string toHex(const std::vector<uint8_t> &bytes, bool upper = true)
{
    return toHex(bytes.data(), bytes.size(), upper);
}

// "0x800A0000".
std::string statusText(uint32_t status);

} // namespace UaText

#endif
