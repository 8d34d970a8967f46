// UTF-8, strict: no overlong forms, surrogates or values beyond U+10FFFF. A
// byte-order mark is a character like any other, and so is kept.
#include <cstdint>

#include "convert/sets/DoubleByte.h"
#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Holds nothing between calls: a sequence cut off by the end of the input is left unconsumed, and
// the caller passes it again with the bytes that follow.
class Utf8Decoder final : public Decoder {
public:
    std::size_t Decode(std::span<const unsigned char> in, bool end, std::u32string& out,
                       std::vector<BadCode>& bad) override {
        const std::size_t n = in.size();
        const std::size_t base = out.size();
        // Each value written uses up at least one byte, so n places are enough and o needs no
        // bounds check; the exits trim out to what was written.
        out.resize(base + n);
        char32_t* o = out.data() + base;
        char32_t* const start = o;
        std::size_t i = 0;
        while (i < n) {
            const unsigned b = in[i];
            if (b < 0x80) {
                // The run counts bytes read and values written alike, so both positions move by
                // it.
                const std::size_t run = WidenAscii(in.data() + i, n - i, o);
                o += run;
                i += run;
                continue;
            }
            unsigned length = 0;
            char32_t value = 0;
            // The second byte's range, which rules out overlong forms,
            // surrogates and values beyond U+10FFFF.
            unsigned low = 0x80, high = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                length = 2;
                value = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                length = 3;
                value = b & 0x0F;
                // E0 80 would spell a value below 0x800 and ED A0 a surrogate; narrowing the
                // second byte refuses both before any value is built.
                if (b == 0xE0) low = 0xA0;
                if (b == 0xED) high = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                length = 4;
                value = b & 0x07;
                if (b == 0xF0) low = 0x90;
                if (b == 0xF4) high = 0x8F;
            }
            // The longest start of a sequence that is valid is one bad code.
            unsigned taken = 1;
            // A length of 0 means the byte cannot start a sequence (80 to C1, F5 to FF); the loop
            // is skipped and that byte alone is the bad code.
            bool complete = length != 0;
            for (; complete && taken < length; ++taken) {
                if (i + taken == n) {
                    complete = false;
                    if (!end) {
                        // More bytes may still complete this sequence, so it is neither written
                        // nor reported; i stays at its first byte.
                        out.resize(base + static_cast<std::size_t>(o - start));
                        return i;
                    }
                    break;
                }
                const unsigned c = in[i + taken];
                // The offending byte is not counted in taken, so it is read again as a possible
                // start: E4 BD 41 gives one bad code for E4 BD and then A.
                if (c < (taken == 1 ? low : 0x80u) || c > (taken == 1 ? high : 0xBFu)) {
                    complete = false;
                    break;
                }
                value = value << 6 | (c & 0x3F);
            }
            if (complete) {
                *o++ = value;
            } else {
                std::uint32_t code = 0;
                // Packs the bad bytes with the first one highest: E4 BD becomes 0xE4BD with length
                // 2. At most three bytes get here, so 32 bits hold them.
                for (unsigned k = 0; k < taken; ++k) code = code << 8 | in[i + k];
                bad.push_back({base + static_cast<std::size_t>(o - start), code, taken});
                *o++ = kReplacement;
            }
            i += taken;
        }
        out.resize(base + static_cast<std::size_t>(o - start));
        return i;
    }
};

class Utf8Encoder final : public Encoder {
public:
    std::size_t Encode(std::u32string_view in, bool, std::string& out,
                       std::vector<std::uint32_t>& lost) override {
        const std::size_t base = out.size();
        // Four bytes is the longest form of a value, so the writes through o stay inside; the last
        // resize trims the rest.
        out.resize(base + 4 * in.size());
        char* o = out.data() + base;
        for (std::size_t i = 0; i < in.size(); ++i) {
            char32_t v = in[i];
            if (v < 0x80) {
                const std::size_t run = NarrowAscii(in.data() + i, in.size() - i, o);
                o += run;
                // One less than the run, because the loop's own ++i adds the last step.
                i += run - 1;
                continue;
            }
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                // Records the index within in, not a byte offset in out; the replacement is then
                // written in its three-byte form.
                lost.push_back(static_cast<std::uint32_t>(i));
                v = kReplacement;
            }
            // The branches write all bytes but the last, which has the same form in each. U+4F60
            // gives E4, BD and then A0.
            if (v < 0x800) {
                *o++ = static_cast<char>(0xC0 | v >> 6);
            } else if (v < 0x10000) {
                *o++ = static_cast<char>(0xE0 | v >> 12);
                *o++ = static_cast<char>(0x80 | (v >> 6 & 0x3F));
            } else {
                *o++ = static_cast<char>(0xF0 | v >> 18);
                *o++ = static_cast<char>(0x80 | (v >> 12 & 0x3F));
                *o++ = static_cast<char>(0x80 | (v >> 6 & 0x3F));
            }
            *o++ = static_cast<char>(0x80 | (v & 0x3F));
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return in.size();
    }

    bool Holds(char32_t v) const override { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }
};

}  // namespace

std::unique_ptr<Decoder> MakeUtf8Decoder() { return std::make_unique<Utf8Decoder>(); }
std::unique_ptr<Encoder> MakeUtf8Encoder() { return std::make_unique<Utf8Encoder>(); }

}  // namespace ziqiao
