#include "util/terminal_text.h"

#include <cstdio>

namespace bv::util {

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    // Bounds for the first continuation byte. The E0, ED, F0 and F4 leads narrow them, as UTF-8
    // requires, to keep out overlong forms, surrogates and code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

} // namespace

std::string ForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char escaped[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += text[i++];
            continue;
        }
        if (b < 0x80) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned { b });
            out += escaped;
            ++i;
            continue;
        }
        const std::size_t n = sequenceLength(text, i);
        // For example, a lone 0x80, or 0xC3 as the last byte, becomes \x80 or \xC3, and the scan
        // moves on by one byte.
        if (n == 0) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned { b });
            out += escaped;
            ++i;
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls, U+0080..U+009F: some terminals take U+009B as an escape.
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(static_cast<unsigned char>(text[i + 1])));
            out += escaped;
            i += 2;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace bv::util
