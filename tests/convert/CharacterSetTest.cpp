// Every code of every set against glibc's iconv: decoding each byte sequence
// a code may have, and encoding every Unicode scalar value. Where this
// program's set is not glibc's of the same name, the places it differs are
// listed, and any other difference fails.
#include "convert/sets/CharacterSet.h"

#include <gtest/gtest.h>

#include "tests/convert/IconvOracle.h"

#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace ziqiao {
namespace {

struct Decoded {
    bool ok = false;
    std::u32string values;
};

Decoded Ours(SetId set, const std::string& bytes) {
    const std::unique_ptr<Decoder> decoder = MakeDecoder(set);
    Decoded d;
    std::vector<BadCode> bad;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t used = decoder->Decode({data, bytes.size()}, true, d.values, bad);
    d.ok = bad.empty() && used == bytes.size();
    return d;
}

Decoded Glibc(Iconv& cd, const std::string& bytes) {
    Decoded d;
    std::string out;
    d.ok = cd.Convert(bytes, out);
    for (std::size_t i = 0; d.ok && i + 4 <= out.size(); i += 4) {
        char32_t v = 0;
        for (std::size_t k = 4; k-- > 0;) v = v << 8 | static_cast<unsigned char>(out[i + k]);
        d.values.push_back(v);
    }
    return d;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    return out;
}

std::uint32_t Code(const std::string& bytes) {
    std::uint32_t code = 0;
    for (char c : bytes) code = code << 8 | static_cast<unsigned char>(c);
    return code;
}

bool In(std::uint32_t code, std::uint32_t first, std::uint32_t last) {
    return code >= first && code <= last;
}

// The codes at which this program's set may differ from glibc's converter
// of that name, in reading or in writing.
using Known = bool (*)(std::uint32_t code);

bool Same(std::uint32_t) { return false; }

// glibc's BIG5 is code page 950, with its user-defined block 0xC6A1..0xC8FE
// as private-use characters and 0x80 as U+0080; this program reads the
// block's first part as the BIG5 reading has it (kana, Cyrillic, ...).
bool Cp950AgainstGlibc(std::uint32_t code) { return In(code, 0xC6A1, 0xC8FE) || code == 0x80; }

// BIG5 is code page 950 without the euro and the ETEN row, but for the two
// codes of that row the code tables write.
bool Big5AgainstGlibc(std::uint32_t code) {
    return Cp950AgainstGlibc(code) || code == 0xA3E1 ||
           (In(code, 0xF9D6, 0xF9FE) && code != 0xF9DA && code != 0xF9FE);
}

struct Equivalent {
    char32_t lacked, written;
};
#include "convert/sets/tables/equivalents.inc"

bool IsEquivalent(char32_t lacked, char32_t written) {
    for (const Equivalent& e : kEquivalents)
        if (e.lacked == lacked && e.written == written) return true;
    return false;
}

std::string Utf32(char32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF),
            static_cast<char>(v >> 16), '\0'};
}

struct SetCase {
    SetId set;
    const char* glibcName;
    Known known;
};

const SetCase kCases[] = {
    {SetId::Big5, "BIG5", Big5AgainstGlibc},
    {SetId::Cp950, "BIG5", Cp950AgainstGlibc},
    {SetId::Big5Hkscs, "BIG5-HKSCS", Same},
    {SetId::Gb2312, "EUC-CN", Same},
    {SetId::Gbk, "GBK", Same},
    {SetId::Gb18030, "GB18030", Same},
};

class EveryCode : public testing::TestWithParam<SetCase> {};

// Every single byte, every pair of a lead 0x81..0xFE and any byte after it,
// and for GB18030 every four-byte form; each also after 0..31 ASCII bytes,
// which must not change how it is read.
TEST_P(EveryCode, DecodesAsGlibcDoes) {
    const SetCase& c = GetParam();
    Iconv cd("UTF-32LE", c.glibcName);
    ASSERT_TRUE(cd.Open()) << c.glibcName;
    std::vector<std::string> codes;
    for (unsigned b = 0; b < 0x100; ++b) codes.emplace_back(1, static_cast<char>(b));
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x30; trail <= 0xFF; ++trail)
            if (c.set != SetId::Gb18030 || trail > 0x39)
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    if (c.set == SetId::Gb18030)
        for (unsigned a = 0x81; a <= 0xFE; ++a)
            for (unsigned b = 0x30; b <= 0x39; ++b)
                for (unsigned x = 0x81; x <= 0xFE; ++x)
                    for (unsigned y = 0x30; y <= 0x39; ++y)
                        codes.push_back({static_cast<char>(a), static_cast<char>(b),
                                         static_cast<char>(x), static_cast<char>(y)});
    std::size_t valid = 0, differences = 0, index = 0;
    for (const std::string& bytes : codes) {
        const Decoded ours = Ours(c.set, bytes);
        const Decoded glibc = Glibc(cd, bytes);
        valid += ours.ok;
        if (ours.ok != glibc.ok || (ours.ok && ours.values != glibc.values)) {
            if (c.known(Code(bytes))) {
                ++differences;
            } else {
                ADD_FAILURE() << SetName(c.set) << " " << Hex(bytes) << ": ours "
                              << (ours.ok ? "reads it" : "refuses it") << ", glibc "
                              << (glibc.ok ? "reads it" : "refuses it");
            }
        }
        // Four-byte codes take one padding each, so that the test stays short.
        const unsigned pads = bytes.size() == 4 ? 1 : 32;
        for (unsigned k = 0; k < pads; ++k) {
            const unsigned pad = bytes.size() == 4 ? index % 32 : k;
            const Decoded padded = Ours(c.set, std::string(pad, 'a') + bytes);
            ASSERT_EQ(padded.ok, ours.ok) << Hex(bytes) << " after " << pad;
            ASSERT_TRUE(padded.values.substr(pad) == ours.values) << Hex(bytes) << " after " << pad;
        }
        ++index;
    }
    RecordProperty("codes", static_cast<int>(valid));
    RecordProperty("known_differences", static_cast<int>(differences));
}

// Every scalar value: written as glibc writes it, or, where glibc cannot,
// the filler and a loss.
TEST_P(EveryCode, EncodesAsGlibcDoes) {
    const SetCase& c = GetParam();
    Iconv cd(c.glibcName, "UTF-32LE"), back(c.glibcName, "UTF-32LE");
    ASSERT_TRUE(cd.Open()) << c.glibcName;
    const std::unique_ptr<Encoder> encoder = MakeEncoder(c.set);
    for (char32_t v = 0; v <= 0x10FFFF; ++v) {
        if (v >= 0xD800 && v <= 0xDFFF) continue;
        const std::string in = Utf32(v);
        std::string theirs;
        const bool glibcOk = cd.Convert(in, theirs);
        std::string ours;
        std::vector<std::uint32_t> lost;
        encoder->Encode(std::u32string(1, v), true, ours, lost);
        const bool ok = lost.empty();
        ASSERT_EQ(ok, encoder->Holds(v)) << std::hex << static_cast<unsigned>(v);
        if (ok == glibcOk && (!ok || ours == theirs)) continue;
        // glibc drops the tag characters where it cannot write them; this
        // program writes the filler and counts a loss.
        if (!ok && glibcOk && theirs.empty() && v >= 0xE0000 && v <= 0xE007F) continue;
        // A character the set lacks, written as the equivalent that glibc
        // writes at that code.
        if (ok && !glibcOk) {
            const Decoded written = Ours(c.set, ours);
            std::string again;
            if (written.ok && written.values.size() == 1 && IsEquivalent(v, written.values[0]) &&
                back.Convert(Utf32(written.values[0]), again) && again == ours)
                continue;
        }
        if (!(ok && c.known(Code(ours))) && !(glibcOk && c.known(Code(theirs))))
            ADD_FAILURE() << SetName(c.set) << " U+" << std::hex << static_cast<unsigned>(v)
                          << ": ours " << (ok ? Hex(ours) : "filler") << ", glibc "
                          << (glibcOk ? Hex(theirs) : "none");
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, EveryCode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SetCase>& param) {
                             std::string name = SetName(param.param.set);
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace ziqiao
