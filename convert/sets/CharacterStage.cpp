#include "convert/sets/CharacterStage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace ziqiao {
namespace {
#include "convert/sets/tables/script.inc"

template <std::size_t K, std::size_t O, std::size_t F>
void AddForms(const std::array<char32_t, K>& keys, const std::array<std::uint16_t, O>& offsets,
              const std::array<char32_t, F>& forms, const Encoder& output,
              std::unordered_map<char32_t, char32_t>& map) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const char32_t key = keys[i];
        if (map.count(key) > 0) continue;
        char32_t chosen = 0;
        for (std::size_t f = offsets[i]; f < offsets[i + 1]; ++f) {
            if (output.Holds(forms[f])) {
                chosen = forms[f];
                break;
            }
        }
        // None held: the character itself if the set has it, else OpenCC's
        // choice, lost as the filler and reported.
        if (chosen == 0) chosen = output.Holds(key) ? key : forms[offsets[i]];
        if (chosen != key) map.emplace(key, chosen);
    }
}

char32_t Decode(Decoder& decoder, unsigned code) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    std::u32string out;
    std::vector<BadCode> bad;
    decoder.Decode(bytes, true, out, bad);
    return bad.empty() && out.size() == 1 ? out[0] : 0;
}

bool IsKey(ConversionDirection direction, char32_t value) {
    if (direction == ToSimplified)
        return std::binary_search(kToSimplifiedKeys.begin(), kToSimplifiedKeys.end(), value);
    return std::binary_search(kToTraditionalKeys.begin(), kToTraditionalKeys.end(), value);
}

// The entries of the window's table that write a real code, as characters;
// but a symbol the table writes as another the output set holds as itself.
void AddTable(ConversionDirection direction, ConversionTable table, const Encoder& output,
              std::unordered_map<char32_t, char32_t>& map) {
    const DirectionRules& rules = RulesOf(direction);
    const bool simplified = direction == ToSimplified;
    // The table's source reading, and its output through the wider set that
    // holds its few codes beyond GB2312 or BIG5 (vertical forms, the ETEN row).
    const std::unique_ptr<Decoder> source = MakeDecoder(simplified ? SetId::Big5 : SetId::Gb2312);
    const std::unique_ptr<Decoder> target = MakeDecoder(simplified ? SetId::Gbk : SetId::Cp950);
    for (unsigned lead = rules.minLead; lead <= rules.maxLead; ++lead) {
        for (unsigned trail = rules.minTrail; trail <= rules.maxTrail; ++trail) {
            const std::size_t offset = simplified                 ? big5_to_gb::Offset(lead, trail)
                                       : gb_to_big5::HasRow(lead) ? gb_to_big5::Offset(lead, trail)
                                                                  : SIZE_MAX;
            if (offset == SIZE_MAX) continue;
            const unsigned entry = static_cast<unsigned>(table[offset] << 8 | table[offset + 1]);
            const unsigned code = lead << 8 | trail;
            if (entry == rules.filler && code != rules.space) continue;
            const char32_t from = Decode(*source, code);
            const char32_t to = Decode(*target, entry);
            if (from == 0 || to == 0 || !output.Holds(to)) continue;
            if (from != to && output.Holds(from) && !IsKey(direction, from)) continue;
            if (from != to)
                map.emplace(from, to);
            else
                map.emplace(from, from);
        }
    }
}

}  // namespace

CharacterStage::CharacterStage(ConversionDirection direction, const Encoder& output,
                               ConversionTable table) {
    if (table != nullptr) AddTable(direction, table, output, m_map);
    if (direction == ToSimplified)
        AddForms(kToSimplifiedKeys, kToSimplifiedOffsets, kToSimplifiedForms, output, m_map);
    else
        AddForms(kToTraditionalKeys, kToTraditionalOffsets, kToTraditionalForms, output, m_map);
    // The table's own characters that it keeps stay out of the map.
    std::erase_if(m_map, [](const auto& entry) { return entry.first == entry.second; });
    // A look-up by index: a hash a character would slow the stage down to a
    // fraction of the encoders' speed.
    m_bmp.assign(0x10000, 0);
    for (const auto& [from, to] : m_map)
        if (from < 0x10000) m_bmp[from] = to;
}

std::size_t CharacterStage::Convert(std::u32string_view in, bool, std::u32string& out,
                                    std::vector<std::uint32_t>& from) {
    const std::size_t base = out.size();
    out.resize(base + in.size());
    // One value for one: each from its own place.
    const std::size_t fromBase = from.size();
    from.resize(fromBase + in.size());
    std::iota(from.begin() + static_cast<std::ptrdiff_t>(fromBase), from.end(), 0u);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char32_t v = in[i];
        char32_t w = v;
        if (v < 0x10000) {
            if (const char32_t mapped = m_bmp[v]; mapped != 0) w = mapped;
        } else if (auto it = m_map.find(v); it != m_map.end()) {
            w = it->second;
        }
        out[base + i] = w;
    }
    return in.size();
}

}  // namespace ziqiao
