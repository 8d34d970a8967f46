#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ziqiao {

// The sets --from and --to name.
enum class SetId : unsigned char { Big5, Cp950, Big5Hkscs, Gb2312, Gbk, Gb18030, Utf8, Utf16 };
inline constexpr SetId kAllSets[] = {SetId::Big5, SetId::Cp950,   SetId::Big5Hkscs, SetId::Gb2312,
                                     SetId::Gbk,  SetId::Gb18030, SetId::Utf8,      SetId::Utf16};

// By the name iconv gives it or a usual alias, in any case.
std::optional<SetId> FindSet(std::string_view name);
// As iconv spells it, lower-case: "big5-hkscs".
const char* SetName(SetId set);
// The names FindSet takes, for --help and the completions.
std::string SetNames();
bool IsUnicode(SetId set);
// Traditional sets, whose text -s simplifies by default.
bool IsTraditionalSet(SetId set);

// A code of the source that is not a code of its set.
struct BadCode {
    std::size_t at;      // index of the U+FFFD written for it
    std::uint32_t code;  // its bytes, first byte highest
    unsigned length;     // how many
};

// Reads the bytes of a set as Unicode scalar values, in pieces of any size.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Appends the values of `in` to `out`; a sequence that is no code of the
    // set becomes U+FFFD, named in `bad`. Unless `end`, it may leave a code
    // that the next piece completes (at most kMaxCodeLength - 1 bytes);
    // returns the bytes consumed.
    virtual std::size_t Decode(std::span<const unsigned char> in, bool end, std::u32string& out,
                               std::vector<BadCode>& bad) = 0;
};

inline constexpr std::size_t kMaxCodeLength = 4;

// Writes Unicode scalar values in a set, in pieces of any size.
class Encoder {
public:
    virtual ~Encoder() = default;
    // Appends the bytes of each value of `in` to `out`; a value the set
    // cannot write becomes its filler, and its index goes to `lost`. Unless
    // `end`, it may leave the last value for the next piece (a letter that
    // may take a combining mark); returns the values consumed.
    virtual std::size_t Encode(std::u32string_view in, bool end, std::string& out,
                               std::vector<std::uint32_t>& lost) = 0;
    // Whether it writes `value` as itself.
    virtual bool Holds(char32_t value) const = 0;
};

std::unique_ptr<Decoder> MakeDecoder(SetId set);
std::unique_ptr<Encoder> MakeEncoder(SetId set);

}  // namespace ziqiao
