#pragma once

// The committed code tables as the tests read them, and reference knowledge
// of the two character sets that owes nothing to the table generator: the
// BIG5 reading as runs of codes, and the code sets glibc's iconv decodes.

#if __has_include(<iconv.h>)
#include <iconv.h>
#define ZIQIAO_TEST_HAVE_ICONV 1
#else
#define ZIQIAO_TEST_HAVE_ICONV 0
#endif

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/ConversionTable.h"

namespace ziqiao::test {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadTableFile(const std::string& name) {
    std::ifstream in(std::string(ZIQIAO_SOURCE_DIR) + "/convert/tables/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const Bytes& Big5ToGbTable() {
    static const Bytes table = ReadTableFile("BIGTOGB.bin");
    return table;
}

inline const Bytes& GbToBig5Table() {
    static const Bytes table = ReadTableFile("GBTOBIG.bin");
    return table;
}

inline unsigned EntryAt(const Bytes& table, std::size_t offset) {
    return static_cast<unsigned>(table.at(offset) << 8 | table.at(offset + 1));
}

// The entry of a code, or 0 (which no entry is) for a code the table has no
// entry for, so that a wrong entry looked up again fails as a value.
inline unsigned Big5ToGb(unsigned code) {
    const unsigned lead = code >> 8, trail = code & 0xFF;
    if (lead < big5_to_gb::kFirstLead || lead > big5_to_gb::kLastLead ||
        trail < big5_to_gb::kFirstTrail || trail > big5_to_gb::kLastTrail)
        return 0;
    return EntryAt(Big5ToGbTable(), big5_to_gb::Offset(lead, trail));
}

inline unsigned GbToBig5(unsigned code) {
    const unsigned lead = code >> 8, trail = code & 0xFF;
    if (!gb_to_big5::HasRow(lead) || trail < gb_to_big5::kFirstTrail ||
        trail > gb_to_big5::kLastTrail)
        return 0;
    return EntryAt(GbToBig5Table(), gb_to_big5::Offset(lead, trail));
}

inline constexpr unsigned kGbFiller = 0xA1A1;    // in BIGTOGB
inline constexpr unsigned kBig5Filler = 0xA140;  // in GBTOBIG

inline constexpr bool IsBig5Trail(unsigned trail) {
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
}

// The reading of BIG5 both tables share: symbols, level 1 hanzi, the block
// of kana, Cyrillic and numbered forms, level 2 hanzi; nothing else.
inline constexpr bool InBig5Reading(unsigned code) {
    if (!IsBig5Trail(code & 0xFF)) return false;
    return (code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E) ||
           (code >= 0xC6A1 && code <= 0xC7FC) || (code >= 0xC940 && code <= 0xF9D5);
}

// The Windows build has no iconv: the checks that rest on glibc's code sets
// are skipped there (they check the same table files on Linux).
inline constexpr bool kHaveIconv = ZIQIAO_TEST_HAVE_ICONV != 0;
inline constexpr const char* kNoIconv = "needs glibc's iconv, which this build has not";

// The double-byte codes that glibc's iconv decodes to one character.
class CodeSet {
public:
    explicit CodeSet(const char* charset) {
#if ZIQIAO_TEST_HAVE_ICONV
        const iconv_t cd = iconv_open("UTF-32LE", charset);
        if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char out[8];
                char* inPtr = in;
                char* outPtr = out;
                std::size_t inLeft = sizeof in, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
                if (done != static_cast<std::size_t>(-1) && inLeft == 0 && outLeft == 4) {
                    codes_.set(lead << 8 | trail);
                    ++size_;
                }
            }
        }
        iconv_close(cd);
#else
        throw std::logic_error(std::string("no iconv to read ") + charset + " with");
#endif
    }

    bool Contains(unsigned code) const { return code < codes_.size() && codes_.test(code); }
    std::size_t Size() const { return size_; }

private:
    std::bitset<0x10000> codes_;
    std::size_t size_ = 0;
};

inline const CodeSet& Gb2312Codes() {
    static const CodeSet codes("GB2312");
    return codes;
}

inline const CodeSet& GbkCodes() {
    static const CodeSet codes("GBK");
    return codes;
}

inline const CodeSet& Big5Codes() {
    static const CodeSet codes("BIG5");
    return codes;
}

inline std::string Hex(unsigned code) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(code >> shift) & 0xF];
    return text;
}

}  // namespace ziqiao::test
