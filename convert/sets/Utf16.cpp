// UTF-16 as glibc's iconv reads and writes it: a byte-order mark at the
// start decides the order and is dropped; without one, little-endian; the
// output starts with the mark and is little-endian.
#include <cstdint>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one stream over one or more calls. The object keeps the byte order and whether the start
// has passed, but no unread bytes: the return value says how many were consumed, and the caller
// must pass the rest again at the front of the next input.
class Utf16Decoder final : public Decoder {
public:
    std::size_t Decode(std::span<const unsigned char> in, bool end, std::u32string& out,
                       std::vector<BadCode>& bad) override {
        const std::size_t n = in.size();
        std::size_t i = 0;
        if (m_first) {
            // One byte could be half of a mark, so nothing is consumed and m_first stays set until
            // a second byte or the end comes.
            if (n < 2 && !end) return 0;
            m_first = false;
            if (n >= 2 && in[0] == 0xFE && in[1] == 0xFF) {
                m_bigEndian = true;
                i = 2;
            } else if (n >= 2 && in[0] == 0xFF && in[1] == 0xFE) {
                i = 2;
            }
        }
        auto unit = [&](std::size_t at) -> unsigned {
            const unsigned first = in[at], second = in[at + 1];
            return m_bigEndian ? first << 8 | second : second << 8 | first;
        };
        auto reject = [&](std::uint32_t code, unsigned length) {
            // The place is taken before the push, so it is the index in out of the replacement
            // itself.
            bad.push_back({out.size(), code, length});
            out.push_back(kReplacement);
        };
        while (i < n) {
            // An odd last byte waits for its partner; at the end it becomes a bad code of length
            // 1.
            if (i + 2 > n) {
                if (!end) break;
                reject(in[i], 1);
                ++i;
                continue;
            }
            const unsigned u = unit(i);
            if (u < 0xD800 || u > 0xDFFF) {
                out.push_back(u);
                i += 2;
                continue;
            }
            if (u <= 0xDBFF) {
                // A high surrogate waits until the unit after it can be read; at the end it falls
                // through to reject.
                if (i + 4 > n && !end) break;
                if (i + 4 <= n) {
                    const unsigned low = unit(i + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                        i += 4;
                        continue;
                    }
                }
            }
            // Only this unit is consumed, so what follows is read afresh: D800 0041 gives U+FFFD
            // and then A.
            reject(u, 2);
            i += 2;
        }
        return i;
    }

private:
    bool m_first = true;
    bool m_bigEndian = false;
};

class Utf16Encoder final : public Encoder {
public:
    std::size_t Encode(std::u32string_view in, bool, std::string& out,
                       std::vector<std::uint32_t>& lost) override {
        auto put = [&out](unsigned u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        // The mark goes out on the first call even when in is empty, low byte first: FF FE.
        if (m_first) {
            put(0xFEFF);
            m_first = false;
        }
        for (std::size_t i = 0; i < in.size(); ++i) {
            char32_t v = in[i];
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                lost.push_back(static_cast<std::uint32_t>(i));
                v = kReplacement;
            }
            if (v < 0x10000) {
                put(v);
            } else {
                // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give D83D and its low
                // ten, 0x200, give DE00.
                put(0xD800 + ((v - 0x10000) >> 10));
                put(0xDC00 + ((v - 0x10000) & 0x3FF));
            }
        }
        return in.size();
    }

    bool Holds(char32_t v) const override { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

private:
    bool m_first = true;
};

}  // namespace

std::unique_ptr<Decoder> MakeUtf16Decoder() { return std::make_unique<Utf16Decoder>(); }
std::unique_ptr<Encoder> MakeUtf16Encoder() { return std::make_unique<Utf16Encoder>(); }

}  // namespace ziqiao
