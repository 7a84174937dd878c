/*
 * Converts between raw bytes and code points in a single pass over buffers the caller provides.
 * The decoder tries a whole UTF-8 sequence at each position and falls back to one escaped byte,
 * while the encoder turns such escaped bytes back first. The length function follows the same
 * branches as the encoder, so the two must change together.
 */
#include "platform/Utf8Text.h"

namespace scheme {

static bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

size_t utf8Decode(const unsigned char* bytes, size_t n, CodePoint* out)
{
    size_t o = 0;
    size_t i = 0;
    while (i < n) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            out[o++] = b;
            ++i;
            continue;
        }
        size_t need = 0;
        CodePoint c = 0, min = 0;
        // The lead byte gives the count of continuation bytes, its own payload bits and the
        // smallest value that needs that length. For E2 82 AC, c goes 0x2, 0x82, 0x20AC, which
        // passes min 0x800.
        if (b >= 0xC2 && b <= 0xDF) { need = 1; c = b & 0x1F; min = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { need = 2; c = b & 0x0F; min = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { need = 3; c = b & 0x07; min = 0x10000; }
        bool ok = need > 0 && i + need < n;
        if (ok) {
            for (size_t k = 1; k <= need; ++k) {
                if (!isContinuation(bytes[i + k])) { ok = false; break; }
                c = (c << 6) | (bytes[i + k] & 0x3F);
            }
        }
        // Shortest form, no surrogates, nothing above U+10FFFF.
        if (ok && (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
        if (ok) {
            out[o++] = c;
            i += need + 1;
        } else {
            // One byte is escaped and decoding resumes at the next, so a valid character behind a
            // broken lead is still found.
            out[o++] = ByteEscapeBase + b;
            ++i;
        }
    }
    return o;
}

static bool isEscapedByte(CodePoint c) { return c >= ByteEscapeBase + 0x80 && c <= ByteEscapeBase + 0xFF; }

size_t utf8EncodedLength(CodePoint c)
{
    if (isEscapedByte(c)) return 1;
    if (c < 0 || c > 0x10FFFF) return 3;  // U+FFFD
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

size_t utf8Encode(CodePoint c, unsigned char* out)
{
    // Tested first, because U+DC80 to U+DCFF would otherwise take the three-byte branch below.
    if (isEscapedByte(c)) {
        out[0] = static_cast<unsigned char>(c - ByteEscapeBase);
        return 1;
    }
    if (c < 0 || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace scheme
