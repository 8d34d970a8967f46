#pragma once

#include <string_view>

#include "convert/ConversionTable.h"
#include "platform/ByteString.h"

namespace ziqiao::testing {

// The pair scan of one line exactly as written out, copying into a scratch
// buffer: slow and plain, for comparing the fast scan against.
// `lost`, when given, counts the pairs that became the filler although they
// were not the source's own ideographic space.
inline ByteString ReferenceScan(ConversionTable table, std::string_view line, bool simplified,
                                std::size_t* lost = nullptr) {
    ByteString out(line.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t j = 0;
    while (j < line.size()) {
        // The byte after the last is the end of the line, a zero.
        const unsigned b = in[j], c = j + 1 < line.size() ? in[j + 1] : 0u;
        const bool pair = b >= 0xA1 && c >= (simplified ? 0x40u : 0xA1u);
        if (!pair) {
            out[j] = static_cast<char>(b);
            ++j;
            continue;
        }
        unsigned char lead = static_cast<unsigned char>(b), trail = static_cast<unsigned char>(c);
        if (b != 0xFF && c != 0xFF) {
            if (simplified) {
                const unsigned char* e = table + 2 * ((b - 0xA1) * 191 + (c - 0x40));
                lead = e[0], trail = e[1];
            } else if (b >= 0xAA && b <= 0xAF) {
                lead = 0xA1, trail = 0x40;
            } else {
                const unsigned row = b <= 0xA9 ? b - 0xA1 : b - 0xA7;
                const unsigned char* e = table + 2 * (row * 94 + (c - 0xA1));
                lead = e[0], trail = e[1];
            }
        }
        const bool filler =
            simplified ? (lead == 0xA1 && trail == 0xA1) : (lead == 0xA1 && trail == 0x40);
        const bool space = b == 0xA1 && c == (simplified ? 0x40u : 0xA1u);
        if (lost != nullptr && filler && !space && b != 0xFF && c != 0xFF) ++*lost;
        out[j] = static_cast<char>(lead);
        out[j + 1] = static_cast<char>(trail);
        j += 2;
    }
    return out;
}

// The window's output for a source, built the plain way: split at line
// feeds of source + LF, tabs to eight blanks, the CR before a LF dropped,
// each line scanned and followed by CR LF.
inline ByteString ReferenceRun(ConversionTable table, const ByteString& source, bool simplified) {
    const ByteString text = source + "\n";
    ByteString out, line;
    for (char ch : text) {
        if (ch == '\t') {
            line.append(8, ' ');
        } else if (ch == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out += ReferenceScan(table, line, simplified) + "\r\n";
            line.clear();
        } else {
            line.push_back(ch);
        }
    }
    return out;
}

}  // namespace ziqiao::testing
