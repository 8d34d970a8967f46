#include "convert/sets/Pivot.h"

#include <algorithm>
#include <cstdint>

namespace ziqiao {
namespace {

void Advance(SourcePlace& place, char32_t value) {
    if (value == U'\n') {
        ++place.line;
        place.column = 1;
    } else {
        ++place.column;
    }
}

}  // namespace

PivotConverter::PivotConverter(SetId from, SetId to, ScriptStage* stage)
    : m_decoder(MakeDecoder(from)), m_encoder(MakeEncoder(to)), m_stage(stage) {}

std::span<const unsigned char> PivotConverter::Convert(std::span<const unsigned char> piece) {
    return Run(piece, false);
}

std::span<const unsigned char> PivotConverter::Finish() { return Run({}, true); }

std::uint64_t PivotConverter::KeptBy(SetId set) const {
    const std::unique_ptr<Encoder> wider = MakeEncoder(set);
    std::uint64_t kept = 0;
    for (const auto& [value, count] : m_lostValues)
        if (value != 0xFFFD && wider->Holds(value)) kept += count;
    return kept;
}

std::span<const unsigned char> PivotConverter::Run(std::span<const unsigned char> piece, bool end) {
    m_out.clear();
    std::span<const unsigned char> bytes = piece;
    if (m_heldBytes > 0) {
        m_bytes.resize(m_heldBytes);
        m_bytes.insert(m_bytes.end(), piece.begin(), piece.end());
        bytes = m_bytes;
    }
    const std::size_t first = m_values.size();
    m_badCodes.clear();
    const std::size_t used = m_decoder->Decode(bytes, end, m_values, m_badCodes);
    // The place of each new value: kept under an observer, else only
    // counted past, and found again for the first bad code.
    const SourcePlace start = m_place;
    if (m_observer != nullptr) {
        for (std::size_t i = first; i < m_values.size(); ++i) {
            m_valuePlaces.push_back(m_place);
            Advance(m_place, m_values[i]);
        }
    } else {
        // Only the line feeds and the values after the last one count.
        const auto begin = m_values.begin() + static_cast<std::ptrdiff_t>(first);
        const auto lines = static_cast<std::uint64_t>(std::count(begin, m_values.end(), U'\n'));
        if (lines == 0) {
            m_place.column += m_values.size() - first;
        } else {
            m_place.line += lines;
            const auto last = std::find(m_values.rbegin(), m_values.rend(), U'\n');
            m_place.column = static_cast<std::uint64_t>(last - m_values.rbegin()) + 1;
        }
    }
    for (const BadCode& bad : m_badCodes) {
        SourcePlace place = start;
        if (m_observer != nullptr) {
            place = m_valuePlaces[bad.at];
            m_observer->OnBad(place, bad.code, bad.length);
        } else if (m_bad == 0) {
            for (std::size_t i = first; i < bad.at; ++i) Advance(place, m_values[i]);
        }
        if (m_bad++ == 0) {
            m_firstBadPlace = place;
            m_firstBadCode = bad.code;
            m_firstBadLength = bad.length;
        }
    }
    // What the next piece completes stays.
    if (m_heldBytes > 0)
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(used));
    else
        m_bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
    m_heldBytes = m_bytes.size();

    const std::size_t staged = m_staged.size();
    if (m_stage != nullptr) {
        m_from.clear();
        const std::size_t consumed = m_stage->Convert(m_values, end, m_staged, m_from);
        if (m_observer != nullptr) {
            for (std::size_t j = staged; j < m_staged.size(); ++j)
                m_stagedPlaces.push_back(m_valuePlaces[m_from[j - staged]]);
            m_valuePlaces.erase(m_valuePlaces.begin(),
                                m_valuePlaces.begin() + static_cast<std::ptrdiff_t>(consumed));
        }
        m_values.erase(0, consumed);
    } else {
        if (m_staged.empty())
            m_staged.swap(m_values);
        else
            m_staged += m_values;
        m_values.clear();
        if (m_observer != nullptr) {
            m_stagedPlaces.insert(m_stagedPlaces.end(), m_valuePlaces.begin(), m_valuePlaces.end());
            m_valuePlaces.clear();
        }
    }

    m_lostAt.clear();
    const std::size_t encoded = m_encoder->Encode(m_staged, end, m_out, m_lostAt);
    for (const std::uint32_t at : m_lostAt) {
        ++m_lost;
        ++m_lostValues[m_staged[at]];
        if (m_observer != nullptr) m_observer->OnLost(m_stagedPlaces[at], m_staged[at]);
    }
    m_staged.erase(0, encoded);
    if (m_observer != nullptr)
        m_stagedPlaces.erase(m_stagedPlaces.begin(),
                             m_stagedPlaces.begin() + static_cast<std::ptrdiff_t>(encoded));
    return {reinterpret_cast<const unsigned char*>(m_out.data()), m_out.size()};
}

}  // namespace ziqiao
