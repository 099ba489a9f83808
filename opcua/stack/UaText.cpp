/*
 * Turns status codes and raw bytes into text for people or text formats, and Base64 back into
 * bytes. Both Base64 directions work on groups of 3 bytes and 4 characters through a 24-bit word,
 * using the standard alphabet with padding. The functions keep no state.
 */
#include "UaText.h"

#include <cstdio>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64; -1 marks a character outside the alphabet, including '='.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

namespace UaText {

std::string statusText(uint32_t status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", status);
    return text;
}

std::string toBase64(const std::string &bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs under two bytes. "Man"
    // becomes "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts stop bytes above 0x7F from being sign-extended over their neighbours'
        // bits.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8
                           | uint32_t(uint8_t(bytes[i + 2]));
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(kBase64[(v >> 6) & 63]);
        out.push_back(kBase64[v & 63]);
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    const size_t left = bytes.size() - i;
    if (left > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (left == 2)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out.push_back(kBase64[(v >> 18) & 63]);
        out.push_back(kBase64[(v >> 12) & 63]);
        out.push_back(left == 2 ? kBase64[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Strict: line breaks, spaces and missing padding are refused. Empty text is valid and gives no
// bytes. On false, out may hold the groups decoded so far.
bool fromBase64(const std::string &text, std::string &out)
{
    out.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + size_t(k)];
            // Padding counts only in the last two places of the last group; elsewhere '=' fails as
            // an unknown character.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Refuses a character after padding, as in "TQ=a".
            if (pad > 0)
                return false;
            v[k] = base64Value(c);
            if (v[k] < 0)
                return false;
        }
        const uint32_t word = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(char((word >> 16) & 0xFF));
        // Each '=' takes one byte off the group, so "TQ==" gives just "M".
        if (pad < 2)
            out.push_back(char((word >> 8) & 0xFF));
        if (pad < 1)
            out.push_back(char(word & 0xFF));
    }
    return true;
}

std::string toHex(const uint8_t *data, size_t size, bool upper)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // High half first: 0xAF gives "af", or "AF" with upper.
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

} // namespace UaText
