#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
namespace ziqiao {
// One script conversion over Unicode scalar values, streamed.
class ScriptStage {
public:
    virtual ~ScriptStage() = default;
    // Converts the values of `in`, appending them to `out` and, for each value
    // appended, the index in `in` of the source value it came from to `from`
    // (the report's places). Unless `end`, it may leave up to MaxHeld() values
    // at the end of `in` unconverted (a word that may go on); returns how many
    // values of `in` it consumed.
    virtual std::size_t Convert(std::u32string_view in, bool end, std::u32string& out,
                                std::vector<std::uint32_t>& from) = 0;
    virtual std::size_t MaxHeld() const = 0;
};
}  // namespace ziqiao
