#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "text/TextTypes.h"

namespace ziqiao {

// Whose forms the words write: OpenCC's standard ones (s2t, t2s), Taiwan's
// (s2tw, tw2s), Hong Kong's (s2hk, hk2s); the mainland's are the standard
// ones on either side.
enum class Region { Standard, Taiwan, HongKong, Mainland };

// "tw", "hk", "cn", "standard"; none for another name.
std::optional<Region> RegionNamed(std::string_view name);

// The region a reader of the output set writes for: Taiwan for BIG5 and
// code page 950, Hong Kong for Big5-HKSCS, the mainland for the GB sets, the
// standard forms for UTF-8 and UTF-16. `set` is the set's name in lower case.
Region DefaultRegion(std::string_view set);

// OpenCC's words of one direction and region in BIG5 and GB2312 codes, in
// the form WordConverter reads: to simplified its t2s data (with tw2s's or
// hk2s's forms over it), to traditional its s2t (with s2tw's or s2hk's).
// `phrases` adds Taiwan's vocabulary (s2twp, tw2sp: 软件 -> 軟體), and the
// region is then Taiwan's.
std::span<const std::uint16_t> WordsOf(ConversionDirection direction,
                                       Region region = Region::Standard, bool phrases = false);

// The same words in Unicode scalar values, in the form WordStage reads, for
// text of any set: by region as above, but every character's, and with
// `phrases` Taiwan's words of another length too (内存 -> 記憶體).
std::span<const char32_t> ScalarWordsOf(ConversionDirection direction,
                                        Region region = Region::Standard, bool phrases = false);

// The code of a character in BIG5 or GB2312, as the word lists read them.
std::optional<std::uint16_t> CodeOf(char32_t c, bool big5);

// `overlay`'s words over `base`'s, both in WordConverter's form: a word of
// both takes the overlay's output. A length of 0 ends a list.
std::vector<std::uint16_t> MergeWords(std::span<const std::uint16_t> base,
                                      std::span<const std::uint16_t> overlay);
// The same for lists in WordStage's form.
std::vector<char32_t> MergeWords(std::span<const char32_t> base, std::span<const char32_t> overlay);

}  // namespace ziqiao
