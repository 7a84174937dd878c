/*
 * Decodes the escapes in identifier and string text into the characters they stand for. Both entry
 * points copy text without a backslash as it is; otherwise they walk it by index and share
 * hexEscape, which appends one character and returns where to go on.
 */
#include "reader/Unescape.h"

namespace scheme {

namespace {

// The caller must have checked isHexDigit; other characters give meaningless values.
int hexValue(CodePoint c)
{
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isHexDigit(CodePoint c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isIntralineSpace(CodePoint c)
{
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes \x<hex>; starting at text[i] == 'x'; returns the index behind ';'.
size_t hexEscape(const CodePoint* text, size_t n, size_t i, CodePointString& out)
{
    ++i;
    int64_t v = 0;
    while (i < n && isHexDigit(text[i])) {
        // Accumulation stops above 0x10FFFF, so a long run cannot overflow v, while the index
        // still moves past every digit. For x3BB; the value goes 3, 0x3B, 0x3BB.
        if (v <= 0x10FFFF) v = v * 16 + hexValue(text[i]);
        ++i;
    }
    out.push_back(static_cast<CodePoint>(v));
    return i < n && text[i] == ';' ? i + 1 : i;
}

bool hasBackslash(const CodePoint* text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\\') return true;
    return false;
}

}  // namespace

CodePointString unescapeSymbol(const CodePoint* text, size_t n)
{
    if (!hasBackslash(text, n)) return CodePointString(text, n);
    CodePointString out;
    size_t i = 0;
    while (i < n) {
        // In an identifier only \x is decoded; a backslash before anything else is kept.
        if (text[i] == '\\' && i + 1 < n && text[i + 1] == 'x') {
            i = hexEscape(text, n, i + 1, out);
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

CodePointString unescapeString(const CodePoint* text, size_t n)
{
    if (!hasBackslash(text, n)) return CodePointString(text, n);
    CodePointString out;
    // Enough for any result, since an escape takes at least two characters and yields at most one.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const CodePoint c = text[i];
        // A backslash in last place is kept, and the test also ensures that text[i + 1] exists
        // below.
        if (c != '\\' || i + 1 == n) {
            out.push_back(c);
            ++i;
            continue;
        }
        const CodePoint d = text[i + 1];
        i += 2;
        switch (d) {
        case 'a': out.push_back(0x07); break;
        case 'b': out.push_back(0x08); break;
        case 't': out.push_back(0x09); break;
        case 'n': out.push_back(0x0A); break;
        case 'v': out.push_back(0x0B); break;
        case 'f': out.push_back(0x0C); break;
        case 'r': out.push_back(0x0D); break;
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        // The index is already behind the x, and hexEscape expects to start on it.
        case 'x': i = hexEscape(text, n, i - 1, out); break;
        default:
            // A line continuation: intraline space, a line ending, intraline
            // space; all dropped.
            i -= 1;
            while (i < n && isIntralineSpace(text[i])) ++i;
            // A carriage return with a following U+000A or U+0085 is one line ending, so both are
            // dropped together.
            if (i < n && text[i] == '\r') {
                ++i;
                if (i < n && (text[i] == '\n' || text[i] == 0x85)) ++i;
            } else if (i < n && (text[i] == '\n' || text[i] == 0x85 || text[i] == 0x2028)) {
                ++i;
            }
            while (i < n && isIntralineSpace(text[i])) ++i;
            break;
        }
    }
    return out;
}

}  // namespace scheme
