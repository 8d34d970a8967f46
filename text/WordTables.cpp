#include "text/WordTables.h"

#include <algorithm>
#include <mutex>

#include "convert/Direction.h"

namespace ziqiao {
namespace {
#include "text/words/WordTables.inc"

// One word of a list: its whole entry, and its source codes.
template <typename T>
struct Entry {
    std::span<const T> all, key;
};

// The next word at `at`, or none at a list's end. A scalar list's word of
// another length m begins with n | m << 16.
template <typename T>
std::optional<Entry<T>> At(std::span<const T> list, std::size_t at) {
    if (at >= list.size() || list[at] == 0) return std::nullopt;
    const std::size_t head = list[at];
    const std::size_t n = head & 0xFFFF;
    const std::size_t m = head >> 16 != 0 ? head >> 16 : n;
    const std::size_t size = std::min(1 + n + m, list.size() - at);
    return Entry<T>{list.subspan(at, size), list.subspan(at + 1, std::min(n, size - 1))};
}

// The words of `lists`, each over those before it: a word of several
// takes the last one's output. In one pass, so that no list between is made.
template <typename T>
std::vector<T> Merged(std::initializer_list<std::span<const T>> lists) {
    std::vector<T> merged;
    std::size_t total = 0;
    for (const auto& list : lists) total += list.size();
    merged.reserve(total);
    std::vector<std::span<const T>> rest(lists);
    for (;;) {
        std::optional<Entry<T>> first;
        for (const auto& list : rest) {
            const std::optional<Entry<T>> e = At(list, 0);
            if (e && (!first || !std::lexicographical_compare(first->key.begin(), first->key.end(),
                                                              e->key.begin(), e->key.end())))
                first = e;  // the smallest key, of the last list that holds it
        }
        if (!first) break;
        merged.insert(merged.end(), first->all.begin(), first->all.end());
        for (auto& list : rest)
            if (const std::optional<Entry<T>> e = At(list, 0);
                e && std::ranges::equal(e->key, first->key))
                list = list.subspan(e->all.size());
    }
    return merged;
}

// Of `lists` (by direction, as RulesOf numbers them: to traditional, to
// simplified), the standard words, Taiwan's and Hong Kong's over them, and
// Taiwan's vocabulary over Taiwan's: the region's, merged once, on first use,
// and only the one asked for (each holds megabytes).
template <typename T>
std::span<const T> ListOf(const std::span<const T> (&lists)[4][2], std::size_t d, Region region,
                          bool phrases) {
    if (region != Region::Taiwan && region != Region::HongKong && !phrases) return lists[0][d];
    const std::size_t which = phrases ? 2 : region == Region::Taiwan ? 0 : 1;
    static std::once_flag once[3][2];
    static std::vector<T> merged[3][2];
    std::call_once(once[which][d], [&] {
        const std::span<const T> over = lists[which == 1 ? 2 : 1][d];
        merged[which][d] =
            which == 2 ? Merged({lists[0][d], over, lists[3][d]}) : Merged({lists[0][d], over});
    });
    return merged[which][d];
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
    return Merged({base, overlay});
}

std::vector<char32_t> MergeWords(std::span<const char32_t> base,
                                 std::span<const char32_t> overlay) {
    return Merged({base, overlay});
}

std::span<const std::uint16_t> WordsOf(ConversionDirection direction, Region region, bool phrases) {
    static const std::span<const std::uint16_t> lists[4][2] = {
        {kToTraditionalWords, kToSimplifiedWords},
        {kToTraditionalWordsTw, kToSimplifiedWordsTw},
        {kToTraditionalWordsHk, kToSimplifiedWordsHk},
        {kToTraditionalWordsTwPhrases, kToSimplifiedWordsTwPhrases}};
    return ListOf(lists, static_cast<std::size_t>(RulesOf(direction).direction), region, phrases);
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

std::span<const char32_t> ScalarWordsOf(ConversionDirection direction, Region region,
                                        bool phrases) {
    static const std::span<const char32_t> lists[4][2] = {
        {kToTraditionalScalars, kToSimplifiedScalars},
        {kToTraditionalScalarsTw, kToSimplifiedScalarsTw},
        {kToTraditionalScalarsHk, kToSimplifiedScalarsHk},
        {kToTraditionalScalarsTwPhrases, kToSimplifiedScalarsTwPhrases}};
    return ListOf(lists, static_cast<std::size_t>(RulesOf(direction).direction), region, phrases);
}

}  // namespace ziqiao
