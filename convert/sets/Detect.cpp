/*
 * Guesses the set of a sample by trying the strongest evidence first: a byte-order mark, then
 * valid UTF-8, then trial decoding in the GB and BIG5 families. Each family puts forward its first
 * clean reading. Where both have one, the shares of common hanzi are compared, and too small a
 * difference leaves the set empty with both candidates in `fitting`.
 */
#include "convert/sets/Detect.h"

#include <algorithm>
#include <span>
#include <string>

namespace ziqiao {
namespace {

// The order is from narrow to wide, and DetectSet keeps the first clean set, so moving a wider one
// forward would hide the narrower.
constexpr SetId kGbFamily[] = {SetId::Gb2312, SetId::Gbk, SetId::Gb18030};
constexpr SetId kBig5Family[] = {SetId::Big5, SetId::Cp950, SetId::Big5Hkscs};

struct Reading {
    // Set only at the end of Read; while it is false the counts may be partial and mean nothing.
    bool clean = false;
    std::size_t hanzi = 0, common = 0;
};

// The share of the reading's hanzi that its family's base set holds among
// its common ones.
Reading Read(SetId set, std::span<const unsigned char> sample, bool whole, SetId base,
             unsigned first, unsigned last) {
    Reading r;
    std::u32string values;
    std::vector<BadCode> bad;
    const std::size_t used = MakeDecoder(set)->Decode(sample, whole, values, bad);
    // In a partial sample a code cut off at the end is simply left unconsumed and does not count
    // against the set.
    if (!bad.empty() || (whole && used != sample.size())) return r;
    const std::unique_ptr<Encoder> encoder = MakeEncoder(base);
    for (const char32_t v : values) {
        if (v >= 0xE000 && v <= 0xF8FF) return r;
        // Values below U+3400, such as ASCII, kana and U+3002, stay out of both counts, so they do
        // not dilute the share.
        if (v < 0x3400) continue;
        ++r.hanzi;
        std::string bytes;
        std::vector<std::uint32_t> lost;
        encoder->Encode(std::u32string_view(&v, 1), true, bytes, lost);
        // The filler for a value the base set lacks is two bytes as well, so the length alone
        // would not show that it was held.
        if (lost.empty() && bytes.size() == 2) {
            const unsigned code = static_cast<unsigned>(static_cast<unsigned char>(bytes[0])) << 8 |
                                  static_cast<unsigned char>(bytes[1]);
            r.common += code >= first && code <= last;
        }
    }
    r.clean = true;
    return r;
}

bool ValidUtf8(std::span<const unsigned char> sample, bool whole) {
    std::u32string values;
    std::vector<BadCode> bad;
    const std::size_t used = MakeDecoder(SetId::Utf8)->Decode(sample, whole, values, bad);
    return bad.empty() && (!whole || used == sample.size());
}

}  // namespace

Detected DetectSet(std::span<const unsigned char> sample, bool whole) {
    Detected d;
    d.considered = {SetId::Utf8, SetId::Utf16};
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        return sample.size() >= bom.size() && std::equal(bom.begin(), bom.end(), sample.begin());
    };
    if (starts({0xEF, 0xBB, 0xBF}) || starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
        d.set = starts({0xEF, 0xBB, 0xBF}) ? SetId::Utf8 : SetId::Utf16;
        d.fitting = {*d.set};
        return d;
    }
    if (ValidUtf8(sample, whole)) {
        d.set = SetId::Utf8;
        d.fitting = {SetId::Utf8};
        return d;
    }
    // Each family's narrowest clean reading, judged by its base set's common
    // hanzi: GB2312's first level, BIG5's 0xA440..0xC67E.
    struct Family {
        std::span<const SetId> sets;
        SetId base;
        unsigned first, last;
        std::optional<SetId> clean;
        Reading reading;
    } families[] = {{kGbFamily, SetId::Gb2312, 0xB0A1, 0xD7F9, {}, {}},
                    {kBig5Family, SetId::Big5, 0xA440, 0xC67E, {}, {}}};
    for (Family& f : families) {
        // The loop goes on after a clean reading, so that `considered` names every set of the
        // family; later clean ones change nothing.
        for (const SetId set : f.sets) {
            d.considered.push_back(set);
            const Reading r = Read(set, sample, whole, f.base, f.first, f.last);
            if (r.clean && !f.clean) {
                f.clean = set;
                f.reading = r;
            }
        }
    }
    const std::optional<SetId> gb = families[0].clean, big5 = families[1].clean;
    const Reading gbReading = families[0].reading, big5Reading = families[1].reading;
    if (gb) d.fitting.push_back(*gb);
    if (big5) d.fitting.push_back(*big5);
    if (gb && big5) {
        // Every GB2312 code is a BIG5 code: the reading decides, by a clear
        // margin (a fifth of the hanzi) or not at all.
        const auto share = [](const Reading& r) {
            // A reading without hanzi counts as 0, which avoids a division by zero.
            return r.hanzi == 0 ? 0.0
                                : static_cast<double>(r.common) / static_cast<double>(r.hanzi);
        };
        const double g = share(gbReading), b = share(big5Reading);
        // With shares of 0.9 and 0.5 the GB set is chosen; with 0.6 and 0.5 neither test holds and
        // `set` stays empty.
        if (g >= b + 0.2) d.set = gb;
        if (b >= g + 0.2) d.set = big5;
        return d;
    }
    // Here at most one family read the sample cleanly; if neither did, this copies an empty
    // optional.
    d.set = gb ? gb : big5;
    return d;
}

}  // namespace ziqiao
