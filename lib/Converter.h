#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/ConversionTable.h"
#include "convert/WordConverter.h"
#include "convert/sets/CharacterSet.h"
#include "convert/sets/Pivot.h"
#include "include/ziqiao.h"
#include "text/InputCheck.h"
#include "text/StreamConverter.h"
#include "text/WordTables.h"

namespace ziqiao::lib {

// What ziqiao_open was asked for, once checked.
struct Settings {
    ConversionDirection direction = ToSimplified;
    bool script = true;
    bool words = true;
    bool force = false;
    bool strict = false;
    bool phrases = false;
    std::optional<Region> region;
    SetId from = SetId::Big5;
    SetId to = SetId::Gb2312;
    bool fromAuto = false;
    bool toGiven = false;
    // Every pair but BIG5 and GB2312 with a script goes through Unicode.
    bool throughUnicode = false;
};

// Checks the arguments of ziqiao_open as ziqiao-cli checks its options:
// ZIQIAO_OK, or the status that refuses them.
int ReadSettings(const char* from, const char* to, const char* script, unsigned flags,
                 const char* region, Settings& settings);

// One input converted as ziqiao-cli converts a file: the same core, the same
// check of the input's start and of all of it, the same counts.
class Converter {
public:
    explicit Converter(const Settings& settings);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // ZIQIAO_OK, or ZIQIAO_NO_TABLES where the code tables cannot be had.
    int Open();
    void SetCallback(ziqiao_place_callback callback, void* user);
    // Whether any input came: the callback is set before, for every place.
    bool Fed() const { return m_fed; }
    bool Finished() const { return m_finished; }

    std::span<const unsigned char> Convert(std::span<const unsigned char> input);
    // The rest of the output; `status` is the input's outcome.
    std::span<const unsigned char> Finish(int& status);

    ziqiao_counts Counts() const;
    const std::string& Message() const { return m_message; }

    // Told to the callback; public for the core's observers.
    void Tell(const ziqiao_place& place) const;

private:
    class LegacyRelay;
    class PivotRelay;

    void Start(bool whole);
    void Pump(std::span<const unsigned char> bytes);
    void Refuse(int refusal, std::string message);
    void Conclude(int& status);
    std::span<const unsigned char> Output() const;

    Settings m_settings;
    ConversionTable m_table = nullptr;
    const WordConverter* m_words = nullptr;
    ziqiao_place_callback m_callback = nullptr;
    void* m_user = nullptr;

    bool m_fed = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_refusedAtStart = false;        // nothing is converted
    std::vector<unsigned char> m_prefix;  // held until the start is checked
    std::optional<StreamConverter> m_stream;
    std::optional<SourceCheck> m_check;
    std::optional<PivotConverter> m_pivot;
    std::unique_ptr<LegacyRelay> m_legacyRelay;
    std::unique_ptr<PivotRelay> m_pivotRelay;
    std::string m_out;

    int m_refusal = ZIQIAO_REFUSAL_NONE;
    std::string m_message;
};

}  // namespace ziqiao::lib
