/*
 * Converts a byte stream along one of two routes: straight between BIG5 and GB2312 (m_stream, with
 * m_check watching the source), or through Unicode (m_pivot). ReadSettings turns the C arguments
 * into Settings, and Open fetches the tables. Convert may hold back the input's start; Start then
 * checks it, builds the one route needed and sends the held bytes through Pump. Finish flushes
 * that route, and Conclude turns the counts into a status and a message. Tables and matchers live
 * in one process-wide cache behind a mutex, while the rest of the state belongs to one converter.
 */
#include "lib/Converter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "convert/Direction.h"
#include "convert/PairScan.h"
#include "convert/sets/Detect.h"
#include "resources/LinkedTables.h"
#include "text/LossObserver.h"
#include "text/ScriptStages.h"

namespace ziqiao::lib {
namespace {

// What every converter of the process shares, built on first use and never
// changed after: the tables, the word matchers, the tables of every pair and
// the script stages, each costly to build for one short string.
class Shared {
public:
    // The language makes the first initialization of a local static thread-safe, so converters
    // opened at once on different threads get the same object.
    static Shared& Get() {
        static Shared shared;
        return shared;
    }

    // The search for the tables runs once and its result is kept, even if a table in it is null;
    // Open tests for that.
    ConversionTables Tables() {
        const std::lock_guard lock(m_mutex);
        if (!m_tables) m_tables = FindTables().tables;
        return *m_tables;
    }

    const WordConverter& Words(ConversionDirection direction, Region region, bool phrases,
                               ConversionTable table) {
        const std::lock_guard lock(m_mutex);
        // The table is not in the key because it follows from the direction. A build that throws
        // leaves a null entry, and the next call tries again. The reference returned outlasts the
        // lock, since entries are never removed.
        std::unique_ptr<WordConverter>& words = m_words[{direction, region, phrases}];
        if (!words)
            words = std::make_unique<WordConverter>(WordsOf(direction, region, phrases), table,
                                                    direction);
        return *words;
    }

    const PairTable& Pairs(ConversionDirection direction, ConversionTable table) {
        const std::lock_guard lock(m_mutex);
        std::optional<PairTable>& pairs = m_pairs[direction == ToSimplified ? 0 : 1];
        if (!pairs) pairs.emplace(RulesOf(direction).pairTable(table));
        return *pairs;
    }

    // A null result means that only the encoding changes. The cache keeps ownership of a stage it
    // returns.
    ScriptStage* Stage(const Settings& s, SetId from, ConversionTable table) {
        if (!s.script) return nullptr;
        // The source set enters the key only through this flag, so sources that agree in it share
        // a stage when the rest of the key is equal.
        const bool legacy = !IsUnicode(from) && !IsUnicode(s.to);
        const std::lock_guard lock(m_mutex);
        // The forms a reader of the output set writes, unless asked for others.
        const Region region = s.region.value_or(DefaultRegion(SetName(s.to)));
        std::unique_ptr<ScriptStage>& stage =
            m_stages[{s.direction, s.words, s.to, legacy, region, s.phrases}];
        // Conversion by characters passes an empty word list.
        if (!stage)
            stage = MakeScriptStage(s.direction, s.words, from, s.to, table,
                                    s.words ? ScalarWordsOf(s.direction, region, s.phrases)
                                            : std::span<const char32_t>());
        return stage.get();
    }

private:
    // Held while an entry is built, so a second thread wanting the same one waits for it and does
    // not build it twice.
    std::mutex m_mutex;
    std::optional<ConversionTables> m_tables;
    std::map<std::tuple<ConversionDirection, Region, bool>, std::unique_ptr<WordConverter>> m_words;
    std::optional<PairTable> m_pairs[2];
    std::map<std::tuple<ConversionDirection, bool, SetId, bool, Region, bool>,
             std::unique_ptr<ScriptStage>>
        m_stages;
};

// Pads to two digits a byte, so the code 0x41 with a length of 2 prints as 0x0041. Four bytes need
// 11 characters with the closing null, which fits the 16.
std::string Hex(std::uint32_t code, unsigned bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", 2 * static_cast<int>(bytes), code);
    return text;
}

// "not clean BIG5: 2 places outside it, the first at line 3, column 7 (0x8140)"
std::string BadCodesText(const std::string& set, std::uint64_t n, const ziqiao_place& first) {
    return "not clean " + set + ": " + std::to_string(n) +
           (n == 1 ? " place outside it, at line " : " places outside it, the first at line ") +
           std::to_string(first.line) + ", column " + std::to_string(first.column) + " (" +
           Hex(first.code, first.length) + ")";
}

// Both "already" suspicions share one refusal number; SuspicionText tells them apart in words.
int RefusalOf(Suspicion suspicion) {
    switch (suspicion) {
        case Suspicion::None:
            return ZIQIAO_REFUSAL_NONE;
        case Suspicion::Utf8ByteOrderMark:
            return ZIQIAO_REFUSAL_UTF8_BOM;
        case Suspicion::Utf16ByteOrderMark:
            return ZIQIAO_REFUSAL_UTF16_BOM;
        case Suspicion::Utf8:
            return ZIQIAO_REFUSAL_UTF8;
        case Suspicion::AlreadyGb2312:
        case Suspicion::AlreadyBig5:
            return ZIQIAO_REFUSAL_ALREADY;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new enumerator is not handled.
    return ZIQIAO_REFUSAL_NONE;
}

std::string SuspicionText(Suspicion suspicion, const std::string& source) {
    switch (suspicion) {
        case Suspicion::None:
            return {};
        case Suspicion::Utf8ByteOrderMark:
            return "starts with a UTF-8 byte-order mark";
        case Suspicion::Utf16ByteOrderMark:
            return "starts with a UTF-16 byte-order mark";
        case Suspicion::Utf8:
            return "looks like UTF-8, not " + source;
        case Suspicion::AlreadyGb2312:
            return "looks like GB2312 already, not BIG5";
        case Suspicion::AlreadyBig5:
            return "looks like BIG5 already, not GB2312";
    }
    return {};
}

}  // namespace

// Fills s from the C arguments, the sets before the combinations. On a failing status s may be
// half filled and is not to be used.
int ReadSettings(const char* from, const char* to, const char* script, unsigned flags,
                 const char* region, Settings& s) {
    // The four flags make 0xF, so a value such as 0x10 leaves a bit standing and is turned down.
    if ((flags & ~(ZIQIAO_CHARS | ZIQIAO_FORCE | ZIQIAO_STRICT | ZIQIAO_PHRASES)) != 0)
        return ZIQIAO_INVALID_ARGUMENT;
    const std::string_view named = script != nullptr ? script : "";
    if (named != "" && named != "s" && named != "t") return ZIQIAO_INVALID_ARGUMENT;
    s.script = !named.empty();
    s.direction = named == "t" ? ToTraditional : ToSimplified;
    s.words = (flags & ZIQIAO_CHARS) == 0;
    s.force = (flags & ZIQIAO_FORCE) != 0;
    s.strict = (flags & ZIQIAO_STRICT) != 0;
    s.phrases = (flags & ZIQIAO_PHRASES) != 0;
    std::optional<SetId> source, target;
    s.fromAuto = from != nullptr && std::string_view(from) == "auto";
    // The assignment inside the condition keeps the set found; an empty result is an unknown name.
    // A null name skips the search and leaves source empty, for ChooseSets to fill in.
    if (from != nullptr && !s.fromAuto && !(source = FindSet(from))) return ZIQIAO_UNKNOWN_SET;
    if (to != nullptr && !(target = FindSet(to))) return ZIQIAO_UNKNOWN_SET;
    // Without a script there is no direction to take defaults from. "auto" counts as a source, but
    // the target must still be named.
    if (!s.script && !((source || s.fromAuto) && target)) return ZIQIAO_INVALID_ARGUMENT;
    if (region != nullptr && !(s.region = RegionNamed(region))) return ZIQIAO_INVALID_ARGUMENT;

    const ChosenSets sets = ChooseSets(s.script, s.direction, source, s.fromAuto, target);
    s.from = sets.from;
    s.to = sets.to;
    // Remembered because s.to is filled either way; Start needs to know whether it may replace the
    // output set after detection.
    s.toGiven = target.has_value();
    s.throughUnicode = sets.throughUnicode;

    // Region and phrases only choose among word lists, which conversion by characters does not
    // use.
    if ((s.region || s.phrases) && !s.words) return ZIQIAO_UNSUPPORTED;
    // Phrases without a region pass, and so do phrases with Taiwan; "hk" with ZIQIAO_PHRASES is
    // ZIQIAO_UNSUPPORTED.
    if (s.phrases && s.region && *s.region != Region::Taiwan) return ZIQIAO_UNSUPPORTED;
    return ZIQIAO_OK;
}

// The pairs the pair scan lost, told as places with their character.
class Converter::LegacyRelay final : public LossObserver {
public:
    LegacyRelay(const Converter& owner, ConversionDirection direction)
        : LossObserver(direction),
          m_owner(owner),
          m_decoder(MakeDecoder(direction == ToSimplified ? SetId::Big5 : SetId::Gb2312)) {}

private:
    // The pair scan knows only codes, so the Unicode value is found by decoding the pair again:
    // 0xA4E5 is split into the bytes A4 and E5 and given to the source set's decoder.
    void OnLost(const PairSeen& pair) override {
        const unsigned char bytes[2] = {static_cast<unsigned char>(pair.source >> 8),
                                        static_cast<unsigned char>(pair.source & 0xFF)};
        std::u32string values;
        std::vector<BadCode> bad;
        m_decoder->Decode(bytes, true, values, bad);
        ziqiao_place place{};
        place.kind = ZIQIAO_PLACE_LOST;
        place.line = pair.line;
        place.column = pair.column;
        place.code = pair.source;
        place.length = 2;
        // Anything but exactly one cleanly decoded value is reported as 0, "not known".
        place.character = bad.empty() && values.size() == 1 ? values[0] : 0;
        m_owner.Tell(place);
    }
    // The C interface has no kind of place for these, so they are passed over.
    void OnWordDependent(const PairSeen&, const TraditionalCandidates&) override {}

    // The converter owns this relay, so the reference stays good as long as the converter is not
    // moved.
    const Converter& m_owner;
    std::unique_ptr<Decoder> m_decoder;
};

// Tells the places of the route through Unicode. Lost and refused ones both arrive here, while on
// the direct route the refused ones come from m_check.
class Converter::PivotRelay final : public PivotObserver {
public:
    explicit PivotRelay(const Converter& owner) : m_owner(owner) {}

private:
    // code and length keep their zeros, since this event brings only the character.
    void OnLost(SourcePlace where, char32_t value) override {
        ziqiao_place place{};
        place.kind = ZIQIAO_PLACE_LOST;
        place.line = where.line;
        place.column = where.column;
        place.character = value;
        m_owner.Tell(place);
    }
    void OnBad(SourcePlace where, std::uint32_t code, unsigned length) override {
        ziqiao_place place{};
        place.kind = ZIQIAO_PLACE_REFUSED;
        place.line = where.line;
        place.column = where.column;
        place.code = code;
        place.length = length;
        m_owner.Tell(place);
    }

    const Converter& m_owner;
};

Converter::Converter(const Settings& settings) : m_settings(settings) {}

// Defined here because the relays are complete types only in this file, and their unique_ptr
// members need that to delete them.
Converter::~Converter() = default;

// Does the part of the setup that can fail with a status, which a constructor could not return.
int Converter::Open() {
    const ConversionTables tables = Shared::Get().Tables();
    // RulesOf gives a pointer to a member, which picks this direction's table out of the set.
    m_table = tables.*RulesOf(m_settings.direction).table;
    // Through Unicode without a script, or from Unicode, no table is read.
    if (m_table == nullptr && !(m_settings.throughUnicode && !m_settings.script))
        return ZIQIAO_NO_TABLES;
    // Only the direct route takes its words here. The route through Unicode gets them inside its
    // script stage, built in Start, because under "auto" the source set is not known yet.
    if (!m_settings.throughUnicode && m_settings.words) {
        const Region region = m_settings.region.value_or(
            DefaultRegion(m_settings.direction == ToTraditional ? "big5" : "gb2312"));
        m_words = &Shared::Get().Words(m_settings.direction, region, m_settings.phrases, m_table);
    }
    return ZIQIAO_OK;
}

// Must come before Start, which attaches the observers only if a callback is already set.
void Converter::SetCallback(ziqiao_place_callback callback, void* user) {
    m_callback = callback;
    m_user = user;
}

void Converter::Tell(const ziqiao_place& place) const {
    // The place is a local of the relay that reports it, so a callback has to copy what it wants
    // to keep.
    if (m_callback != nullptr) m_callback(m_user, &place);
}

void Converter::Refuse(int refusal, std::string message) {
    m_refusal = refusal;
    m_message = std::move(message);
}

// The input's start is known: the check of it, the converter it chooses,
// then the bytes held.
void Converter::Start(bool whole) {
    m_started = true;
    // A reference, not a copy: s.from and s.to below show what detection writes into m_settings.
    const Settings& s = m_settings;
    if (s.throughUnicode) {
        if (s.fromAuto) {
            const Detected detected = DetectSet(m_prefix, whole);
            // Several fitting sets and none at all are both refusals with the same number; only
            // the message differs.
            if (!detected.set) {
                m_refusedAtStart = true;
                Refuse(ZIQIAO_REFUSAL_NO_SET, detected.fitting.size() > 1
                                                  ? "reads as two sets alike (from auto)"
                                                  : "no set reads it cleanly (from auto)");
                // Dropping the held bytes is what makes a refusal at the start come without
                // output.
                m_prefix = {};
                return;
            }
            // Written back so that Counts and Conclude name the set that was found.
            m_settings.from = *detected.set;
            // A Unicode input gives its own encoding back.
            if (!s.toGiven && IsUnicode(s.from)) m_settings.to = s.from;
        }
        m_pivot.emplace(s.from, s.to, Shared::Get().Stage(s, s.from, m_table));
        // The observer is attached before the held bytes are pumped, or places in the input's
        // start would go untold.
        if (m_callback != nullptr) {
            m_pivotRelay = std::make_unique<PivotRelay>(*this);
            m_pivot->SetObserver(m_pivotRelay.get());
        }
    } else {
        // ZIQIAO_FORCE skips both this look at the start and the running check made further down,
        // so the direct route then counts no refused places.
        if (!s.force) {
            const Suspicion suspicion = CheckInput(m_prefix, whole, s.direction);
            if (suspicion != Suspicion::None) {
                m_refusedAtStart = true;
                Refuse(RefusalOf(suspicion),
                       SuspicionText(suspicion, RulesOf(s.direction).sourceSet));
                m_prefix = {};
                return;
            }
        }
        // A short input is over before the table of every pair would be
        // built, and takes buffers of its own size, not a piece's: a string
        // a call needs no 256 KiB mapped and unmapped.
        if (whole)
            m_stream.emplace(
                m_table, s.direction, LineForm::Raw,
                std::clamp<std::size_t>(m_prefix.size(), 64, StreamConverter::kDefaultPiece));
        else
            m_stream.emplace(Shared::Get().Pairs(s.direction, m_table), LineForm::Raw);
        if (m_words != nullptr) m_stream->SetWords(m_words);
        if (m_callback != nullptr) {
            m_legacyRelay = std::make_unique<LegacyRelay>(*this, s.direction);
            m_stream->SetObserver(m_legacyRelay.get());
        }
        if (!s.force) {
            m_check.emplace(s.direction);
            // The check counts with or without an observer; the observer is only needed to pass
            // places on to the callback.
            if (m_callback != nullptr)
                m_check->SetObserver([this](const SourceCheck::Malformed& bad) {
                    ziqiao_place place{};
                    place.kind = ZIQIAO_PLACE_REFUSED;
                    place.line = bad.line;
                    place.column = bad.column;
                    place.code = bad.code;
                    place.length = bad.pair ? 2 : 1;
                    Tell(place);
                });
            m_stream->SetCheck(&*m_check);
        }
    }
    // The held bytes move to a local that lives through the pumping, and m_prefix is set to a
    // definite empty state.
    std::vector<unsigned char> held = std::move(m_prefix);
    m_prefix = {};
    Pump(held);
}

// In pieces, so that the core's buffers stay as small as ziqiao-cli's.
void Converter::Pump(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        if (m_stream) {
            // The stream lends its own input space, and a piece is cut to fit it. With room for 64
            // bytes each time, 100 bytes go as 64 and 36. The loop ends only because that space is
            // never empty.
            const std::span<unsigned char> space = m_stream->Space();
            const std::size_t n = std::min(space.size(), bytes.size());
            std::copy_n(bytes.data(), n, space.data());
            const std::span<const unsigned char> out = m_stream->Convert(n);
            // The output of the pieces is joined in m_out, so one call hands back one run of
            // bytes.
            m_out.append(out.begin(), out.end());
            bytes = bytes.subspan(n);
        } else {
            const std::size_t n = std::min(StreamConverter::kDefaultPiece, bytes.size());
            const std::span<const unsigned char> out = m_pivot->Convert(bytes.first(n));
            m_out.append(out.begin(), out.end());
            bytes = bytes.subspan(n);
        }
    }
}

// Never a null pointer, even when empty: a C caller may hand it to fwrite.
std::span<const unsigned char> Converter::Output() const {
    // Counts on m_out being a string, whose data() is valid even when empty; an empty std::vector
    // may give null.
    return {reinterpret_cast<const unsigned char*>(m_out.data()), m_out.size()};
}

std::span<const unsigned char> Converter::Convert(std::span<const unsigned char> input) {
    m_fed = true;
    // Ends the life of the bytes handed out by the call before.
    m_out.clear();
    // After a refused start, further input is ignored.
    if (m_refusedAtStart) return Output();
    // Through Unicode the start decides nothing unless the set is to be found.
    if (!m_started && m_settings.throughUnicode && !m_settings.fromAuto) Start(true);
    if (!m_started) {
        // The start is checked on exactly its first MiB, as ziqiao-cli reads it.
        const std::size_t n = std::min(input.size(), kCheckedPrefix - m_prefix.size());
        m_prefix.insert(m_prefix.end(), input.begin(),
                        input.begin() + static_cast<std::ptrdiff_t>(n));
        // With room for 10 more bytes and a piece of 100, 10 complete the prefix and 90 are left
        // for Pump below.
        input = input.subspan(n);
        // Shorter input waits for more, or for Finish. Input of exactly kCheckedPrefix bytes
        // starts here, with whole false, even if nothing follows.
        if (m_prefix.size() < kCheckedPrefix) return Output();
        Start(false);
        if (m_refusedAtStart) return Output();
    }
    Pump(input);
    return Output();
}

std::span<const unsigned char> Converter::Finish(int& status) {
    m_out.clear();
    // Input that never filled the prefix, or no input at all, is checked and converted only now.
    // m_out is cleared first because Start already appends to it.
    if (!m_started) Start(true);
    m_finished = true;
    if (!m_refusedAtStart) {
        const std::span<const unsigned char> out =
            m_stream ? m_stream->Finish() : m_pivot->Finish();
        m_out.append(out.begin(), out.end());
        // The check is closed after the stream has flushed and before Conclude reads its count.
        if (m_check) m_check->Finish();
    }
    Conclude(status);
    return Output();
}

// Settles the status by rank: a refusal at the start, then bad codes, then losses under
// ZIQIAO_STRICT. An input with both bad codes and losses is therefore refused.
void Converter::Conclude(int& status) {
    if (m_refusedAtStart) {
        status = ZIQIAO_REFUSED;
        return;
    }
    const ziqiao_counts counts = Counts();
    // The route through Unicode counts bad codes even under ZIQIAO_FORCE, so force has to be
    // tested there. On the direct route force means there is no check, and the count is 0 by
    // itself.
    const bool bad =
        m_settings.throughUnicode ? !m_settings.force && counts.refused > 0 : counts.refused > 0;
    if (bad) {
        const std::string set = m_settings.throughUnicode ? SetName(m_settings.from)
                                                          : RulesOf(m_settings.direction).sourceSet;
        Refuse(ZIQIAO_REFUSAL_CODES, BadCodesText(set, counts.refused, counts.first_refused));
        status = ZIQIAO_REFUSED;
        return;
    }
    // The message is set without ZIQIAO_STRICT too: three lost characters then give "3 characters
    // lost to the filler" along with ZIQIAO_OK.
    if (counts.lost > 0)
        m_message =
            std::to_string(counts.lost) +
            (counts.lost == 1 ? " character lost to the filler" : " characters lost to the filler");
    status = m_settings.strict && counts.lost > 0 ? ZIQIAO_LOST : ZIQIAO_OK;
}

// May be called at any stage. Before Start neither route exists, and the numbers stay at zero.
ziqiao_counts Converter::Counts() const {
    ziqiao_counts counts{};
    counts.refusal = m_refusal;
    // Until "auto" has found it, the set read is not known.
    counts.from = m_settings.fromAuto && !m_pivot ? "auto" : SetName(m_settings.from);
    // Under "auto" this can still change, when a Unicode input is found and no output set was
    // given.
    counts.to = SetName(m_settings.to);
    if (m_stream) {
        counts.lost = m_stream->Lost();
        if (m_check) {
            counts.refused = m_check->MalformedCount();
            // first_refused is filled only if there is a first place; otherwise has_first stays 0
            // and the place is zeros.
            if (const auto& first = m_check->First()) {
                counts.has_first = 1;
                counts.first_refused.kind = ZIQIAO_PLACE_REFUSED;
                counts.first_refused.line = first->line;
                counts.first_refused.column = first->column;
                counts.first_refused.code = first->code;
                counts.first_refused.length = first->pair ? 2 : 1;
            }
        }
    } else if (m_pivot) {
        counts.lost = m_pivot->Lost();
        counts.refused = m_pivot->Bad();
        // The first bad place is read only once one has been counted.
        if (counts.refused > 0) {
            counts.has_first = 1;
            counts.first_refused.kind = ZIQIAO_PLACE_REFUSED;
            counts.first_refused.line = m_pivot->FirstBadPlace().line;
            counts.first_refused.column = m_pivot->FirstBadPlace().column;
            counts.first_refused.code = m_pivot->FirstBadCode();
            counts.first_refused.length = m_pivot->FirstBadLength();
        }
    }
    return counts;
}

}  // namespace ziqiao::lib
