#include "text/WordTables.h"

#include <algorithm>

#include "convert/Direction.h"

namespace ziqiao {
namespace {
#include "text/words/WordTables.inc"

// One word of a list: its whole entry, and its source codes.
struct Entry {
    std::span<const std::uint16_t> all, key;
};

// The next word at `at`, or none at a list's end.
std::optional<Entry> At(std::span<const std::uint16_t> list, std::size_t at) {
    if (at >= list.size() || list[at] == 0) return std::nullopt;
    const std::size_t n = list[at];
    const std::size_t size = std::min(1 + 2 * n, list.size() - at);
    return Entry{list.subspan(at, size), list.subspan(at + 1, std::min(n, size - 1))};
}

}  // namespace

std::optional<Region> RegionNamed(std::string_view name) {
    if (name == "tw") return Region::Taiwan;
    if (name == "hk") return Region::HongKong;
    if (name == "cn") return Region::Mainland;
    if (name == "standard") return Region::Standard;
    return std::nullopt;
}

Region DefaultRegion(std::string_view set) {
    if (set == "big5" || set == "cp950") return Region::Taiwan;
    if (set == "big5-hkscs") return Region::HongKong;
    if (set == "gb2312" || set == "gbk" || set == "gb18030") return Region::Mainland;
    return Region::Standard;
}

std::vector<std::uint16_t> MergeWords(std::span<const std::uint16_t> base,
                                      std::span<const std::uint16_t> overlay) {
    std::vector<std::uint16_t> merged;
    merged.reserve(base.size() + overlay.size());
    std::size_t b = 0, o = 0;
    for (;;) {
        const std::optional<Entry> x = At(base, b), y = At(overlay, o);
        if (!x && !y) break;
        const bool takeBase =
            x && (!y || std::lexicographical_compare(x->key.begin(), x->key.end(), y->key.begin(),
                                                     y->key.end()));
        const bool same = x && y && std::ranges::equal(x->key, y->key);
        const Entry& e = takeBase ? *x : *y;
        merged.insert(merged.end(), e.all.begin(), e.all.end());
        if (takeBase || same) b += x->all.size();
        if (!takeBase) o += y->all.size();
    }
    return merged;
}

std::span<const std::uint16_t> WordsOf(ConversionDirection direction, Region region, bool phrases) {
    using List = std::span<const std::uint16_t>;
    // By direction, as RulesOf numbers them: to traditional, to simplified.
    static const List base[] = {kToTraditionalWords, kToSimplifiedWords};
    static const List overlays[][2] = {{kToTraditionalWordsTw, kToSimplifiedWordsTw},
                                       {kToTraditionalWordsHk, kToSimplifiedWordsHk}};
    static const List vocabulary[] = {kToTraditionalWordsTwPhrases, kToSimplifiedWordsTwPhrases};
    const std::size_t d = RulesOf(direction).direction;
    if (region != Region::Taiwan && region != Region::HongKong && !phrases) return base[d];
    // Merged once, on first use: Taiwan's, Hong Kong's, Taiwan's with its vocabulary.
    static const std::vector<std::uint16_t> merged[3][2] = {
        {MergeWords(base[0], overlays[0][0]), MergeWords(base[1], overlays[0][1])},
        {MergeWords(base[0], overlays[1][0]), MergeWords(base[1], overlays[1][1])},
        {MergeWords(MergeWords(base[0], overlays[0][0]), vocabulary[0]),
         MergeWords(MergeWords(base[1], overlays[0][1]), vocabulary[1])},
    };
    return merged[phrases ? 2 : region == Region::Taiwan ? 0 : 1][d];
}

std::optional<std::uint16_t> CodeOf(char32_t c, bool big5) {
    const std::span<const std::uint32_t> pairs =
        big5 ? std::span<const std::uint32_t>(kBig5OfScalar)
             : std::span<const std::uint32_t>(kGb2312OfScalar);
    std::size_t lo = 0, hi = pairs.size() / 2;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (pairs[2 * mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < pairs.size() / 2 && pairs[2 * lo] == c)
        return static_cast<std::uint16_t>(pairs[2 * lo + 1]);
    return std::nullopt;
}

std::span<const char32_t> ScalarWordsOf(ConversionDirection direction) {
    const std::span<const char32_t> words[] = {kToTraditionalScalars, kToSimplifiedScalars};
    return words[RulesOf(direction).direction];
}

}  // namespace ziqiao
