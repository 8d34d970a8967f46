/*
 * Reads a user's word list, one word, tab and replacement to a line, and turns it into flat arrays
 * of numbers. Each line is split, decoded from UTF-8 and checked against the source and output
 * character sets, then stored in a sorted map, and the maps are written out at the end. Without
 * `sets` the words become 16-bit codes in `words`; with `sets` they stay scalar values in
 * `scalars`, so a call fills only one of the two. A malformed line ends the reading with an error
 * and no words, while a word that a set cannot hold is left out with a note.
 */
#include "cli/UserWords.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cli/Messages.h"
#include "convert/Direction.h"
#include "text/WordTables.h"

namespace ziqiao::cli {
namespace {

// The scalar values of UTF-8 text, or none where it is not UTF-8.
std::optional<std::u32string> Decoded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length. 0 stands for a byte that cannot start a character, such
        // as a stray continuation byte, and is refused together with a sequence cut off by the end
        // of the text.
        const std::size_t n = b < 0x80             ? 1
                              : (b & 0xE0) == 0xC0 ? 2
                              : (b & 0xF0) == 0xE0 ? 3
                              : (b & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (n == 0 || i + n > text.size()) return std::nullopt;
        // The mask keeps the lead byte's value bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
        char32_t c = n == 1 ? b : static_cast<char32_t>(b & (0x7Fu >> n));
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | static_cast<char32_t>(t & 0x3Fu);
        }
        // The least value each length may carry, indexed by `n`, so that a character has one
        // spelling only: C0 80 decodes to 0, below 0x80, and is refused. Surrogates and values
        // past 0x10FFFF are refused too.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += n;
    }
    return out;
}

// The codes of `text` in one set, or the first character it lacks.
std::vector<std::uint16_t> Codes(const std::u32string& text, bool big5, char32_t& lacking) {
    std::vector<std::uint16_t> codes;
    for (const char32_t c : text) {
        const std::optional<std::uint16_t> code = CodeOf(c, big5);
        if (!code) {
            lacking = c;
            return {};
        }
        codes.push_back(*code);
    }
    return codes;
}

ByteString Utf8(std::string_view part) { return ByteString(part); }

}  // namespace

UserWords ReadUserWords(const ByteString& name, std::string_view text,
                        ConversionDirection direction, const UnicodeSets* sets) {
    const bool toBig5 = RulesOf(direction).direction == ToTraditional;
    const char* const sourceSet = sets != nullptr ? (sets->from ? SetName(*sets->from) : "")
                                  : toBig5        ? "GB2312"
                                                  : "BIG5";
    const char* const outputSet = sets != nullptr ? SetName(sets->to) : toBig5 ? "BIG5" : "GB2312";
    std::unique_ptr<Encoder> source, output;
    if (sets != nullptr) {
        if (sets->from) source = MakeEncoder(*sets->from);
        output = MakeEncoder(sets->to);
    }
    // A set that was not given holds everything, so with no source set named any word passes.
    const auto holds = [](const std::unique_ptr<Encoder>& set, const std::u32string& values) {
        return !set || std::ranges::all_of(values, [&](char32_t c) { return set->Holds(c); });
    };
    UserWords result;
    // Being maps, these keep the last line for a word given twice and hand the words back in
    // sorted order.
    std::map<std::vector<std::uint16_t>, std::vector<std::uint16_t>> chosen;
    std::map<std::u32string, std::u32string> scalars;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Steps over the newline. After a last line without one this passes the end, which stops
        // the loop.
        at = end + 1;
        // Counted before blank lines and comments are skipped, so messages give the line's number
        // in the file.
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        const ByteString place = name + ":" + std::to_string(number) + ": ";
        const std::size_t tab = line.find('\t');
        const std::string_view word = line.substr(0, tab);
        // A line without a tab is all word and gets an empty replacement, which the check below
        // turns into an error.
        std::string_view replacement =
            tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        // Only the text up to the first space counts: of "b c" after the tab, "b" is the
        // replacement.
        replacement = replacement.substr(0, replacement.find(' '));
        const std::optional<std::u32string> key = Decoded(word), value = Decoded(replacement);
        if (!key || !value) {
            result.error = place + _("not UTF-8");
            return result;
        }
        // Lengths are stored in 16 bits below, so longer text has to be refused here.
        if (key->empty() || value->empty() || key->size() > 0xFFFF || value->size() > 0xFFFF ||
            word.find(' ') != std::string_view::npos) {
            result.error = place + _("not a word, a tab and its replacement");
            return result;
        }
        const auto noText = [&] {
            result.notes.push_back(place + Format(_("%s is no text of %s: left out"),
                                                  {Utf8(word), ByteString(sourceSet)}));
        };
        const auto cannotWrite = [&] {
            result.notes.push_back(place + Format(_("%s cannot write %s: left out"),
                                                  {ByteString(outputSet), Utf8(replacement)}));
        };
        if (sets != nullptr) {
            // Words of another length are no trouble here: they do not convert in place.
            if (!holds(source, *key))
                noText();
            else if (!holds(output, *value))
                cannotWrite();
            else
                scalars[*key] = *value;
            continue;
        }
        char32_t lacking = 0;
        // The word is looked up in the source set and its replacement in the other one, hence the
        // opposite flags.
        const std::vector<std::uint16_t> keys = Codes(*key, !toBig5, lacking);
        const std::vector<std::uint16_t> values = Codes(*value, toBig5, lacking);
        if (keys.empty())
            noText();
        else if (values.empty())
            cannotWrite();
        else if (values.size() != keys.size())
            result.notes.push_back(
                place + _("a replacement of another length: left out (words convert in place)"));
        else
            chosen[keys] = values;
    }
    for (const auto& [keys, values] : chosen) {
        // Each word is its length, its codes, then as many codes of the replacement; one length
        // serves for both because unequal ones were left out above.
        result.words.push_back(static_cast<std::uint16_t>(keys.size()));
        result.words.insert(result.words.end(), keys.begin(), keys.end());
        result.words.insert(result.words.end(), values.begin(), values.end());
    }
    // By scalar value, as WordStage sorts; a word of another length is marked so.
    for (const auto& [key, value] : scalars) {
        const auto n = static_cast<char32_t>(key.size()), m = static_cast<char32_t>(value.size());
        // Equal lengths give the plain count. Otherwise the replacement's length sits in the upper
        // half: 2 and 3 give 0x30002. A replacement is never empty, so that half is never zero
        // when it is used.
        result.scalars.push_back(n == m ? n : n | m << 16);
        result.scalars.insert(result.scalars.end(), key.begin(), key.end());
        result.scalars.insert(result.scalars.end(), value.begin(), value.end());
    }
    return result;
}

}  // namespace ziqiao::cli
