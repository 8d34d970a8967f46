#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "convert/ScriptStage.h"
#include "convert/sets/CharacterSet.h"

namespace ziqiao {

// A place of the source, counted in characters: a line ends at a line feed.
struct SourcePlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

class PivotObserver {
public:
    virtual ~PivotObserver() = default;
    // A value the output set cannot write, which became its filler.
    virtual void OnLost(SourcePlace place, char32_t value) = 0;
    // Bytes that are no code of the source set.
    virtual void OnBad(SourcePlace place, std::uint32_t code, unsigned length) = 0;
};

// Any set to any set through Unicode: the source set's decoder, a script
// stage if any, the output set's encoder; in pieces of any size, giving the
// same bytes as converting the whole at once.
class PivotConverter {
public:
    // Finds the codes a pair of sets copies as they are.
    struct Copier;

    // Unless `copy` is false, codes that the output set writes as the same
    // bytes are checked and copied, not decoded and encoded.
    PivotConverter(SetId from, SetId to, ScriptStage* stage, bool copy = true);
    // Whether this pair copies.
    bool Copies() const { return m_copy != nullptr; }
    // Whether it converts as one made with these would.
    bool Converts(SetId from, SetId to, const ScriptStage* stage) const {
        return from == m_fromSet && to == m_toSet && stage == m_stage;
    }
    // A new source, as a new converter would take it, in the room of the
    // last one: large buffers are not taken and given back for each file.
    void Restart();

    // Converts the next piece; the result is the output finished so far,
    // valid until the next call.
    std::span<const unsigned char> Convert(std::span<const unsigned char> piece);
    std::span<const unsigned char> Finish();
    // The last piece and the end at once: Convert and Finish in one result.
    std::span<const unsigned char> ConvertLast(std::span<const unsigned char> piece) {
        return Run(piece, true);
    }

    std::uint64_t Lost() const { return m_lost; }
    std::uint64_t Bad() const { return m_bad; }
    // The first bad code's place, bytes and length, once there is one.
    SourcePlace FirstBadPlace() const { return m_firstBadPlace; }
    std::uint32_t FirstBadCode() const { return m_firstBadCode; }
    unsigned FirstBadLength() const { return m_firstBadLength; }
    // How many of the values lost `set` would have written.
    std::uint64_t KeptBy(SetId set) const;
    // Counts in the converter of the source's next part, which began where
    // this one ended (its places then come after this one's): its losses,
    // bad codes, first bad code and place, as one converter of both parts.
    void Join(const PivotConverter& next);
    // Told of every loss and bad code; slows the conversion.
    void SetObserver(PivotObserver* observer) { m_observer = observer; }

private:
    std::span<const unsigned char> Run(std::span<const unsigned char> piece, bool end);

    bool Copy(std::span<const unsigned char> piece, bool end);

    // Where the output set writes most codes of the source as the same bytes.
    const Copier* m_copy;
    SetId m_fromSet, m_toSet;
    std::unique_ptr<Decoder> m_decoder;
    std::unique_ptr<Encoder> m_encoder;
    ScriptStage* m_stage;
    std::vector<unsigned char> m_bytes;  // an unfinished code, then the piece
    std::size_t m_heldBytes = 0;
    std::u32string m_values;            // decoded; the stage's held ones first
    std::u32string m_staged;            // after the stage; the encoder's held ones first
    std::vector<std::uint32_t> m_from;  // for each value staged, its index in m_values
    std::vector<BadCode> m_badCodes;
    std::vector<std::uint32_t> m_lostAt;
    std::string m_out;
    std::span<const unsigned char> m_copied;  // the piece itself, when it all copies
    std::map<char32_t, std::uint64_t> m_lostValues;
    PivotObserver* m_observer = nullptr;
    std::uint64_t m_lost = 0, m_bad = 0;
    SourcePlace m_firstBadPlace;
    std::uint32_t m_firstBadCode = 0;
    unsigned m_firstBadLength = 0;
    SourcePlace m_place;  // of the next value decoded
    // Under an observer, the place of each value of m_values and m_staged.
    std::vector<SourcePlace> m_valuePlaces, m_stagedPlaces;
};

}  // namespace ziqiao
