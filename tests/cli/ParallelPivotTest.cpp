// The conversion through Unicode on threads: the bytes, losses, bad codes
// and first place of one converter, for every set, by characters and by
// words, with failures to read and to write.
#include "cli/ParallelPivot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "convert/sets/CharacterStage.h"
#include "convert/sets/WordsOverCharacters.h"
#include "tests/cli/CliTestSupport.h"
#include "text/WordTables.h"

namespace ziqiao::cli::test {
namespace {

std::string Utf8Sample() {
    std::ifstream in(ZIQIAO_SOURCE_DIR "/tests/data/taohuayuan-utf8.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str() +
           "裏面的碁盤和銹鐵，價格€100。╔═╗\r\n佢哋喺度食緊嘢 Ê̄ ê̌\n这是𠮷野家的汉字😀\n"
           "朱镕基说：“啰嗦”是个问题。头发、计算机、后来；頭髮、計算機、後來\n";
}

// The sample in `set`, what it holds of it, some 60 KB.
std::string SampleIn(SetId set) {
    const std::string utf8 = Utf8Sample();
    std::u32string values, held;
    std::vector<BadCode> bad;
    MakeDecoder(SetId::Utf8)
        ->Decode({reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()}, true, values,
                 bad);
    const std::unique_ptr<Encoder> encoder = MakeEncoder(set);
    for (const char32_t v : values)
        if (encoder->Holds(v)) held += v;
    std::string out;
    std::vector<std::uint32_t> lost;
    while (out.size() < 60000) encoder->Encode(held, true, out, lost);
    return out;
}

std::string Counts(const PivotConverter& pivot) {
    std::ostringstream out;
    out << "|lost " << pivot.Lost() << " bad " << pivot.Bad();
    if (pivot.Bad() > 0)
        out << " at " << pivot.FirstBadPlace().line << ":" << pivot.FirstBadPlace().column << " "
            << pivot.FirstBadCode() << "/" << pivot.FirstBadLength();
    for (const SetId set : kAllSets) out << " " << pivot.KeptBy(set);
    return out.str();
}

std::string Alone(SetId from, SetId to, ScriptStage* stage, const std::string& source) {
    PivotConverter pivot(from, to, stage);
    std::string out;
    const auto take = [&](std::span<const unsigned char> part) {
        out.append(reinterpret_cast<const char*>(part.data()), part.size());
    };
    take(pivot.Convert({reinterpret_cast<const unsigned char*>(source.data()), source.size()}));
    take(pivot.Finish());
    return out + Counts(pivot);
}

std::string Threaded(SetId from, SetId to, ScriptStage* stage, const std::string& source,
                     std::size_t piece, std::size_t readSize = 997) {
    ParallelPivot parallel(from, to, stage, 3, piece);
    PivotConverter whole(from, to, stage);
    std::string out;
    std::size_t at = 0;
    const bool ran = parallel.Run(
        [&](unsigned char* buffer, std::size_t count) {
            const std::size_t n = std::min({count, readSize, source.size() - at});
            std::memcpy(buffer, source.data() + at, n);
            at += n;
            return n;
        },
        [&](std::span<const unsigned char> bytes) {
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        },
        nullptr, whole);
    EXPECT_TRUE(ran);
    return out + Counts(whole);
}

// Real text of every set into every set it can be cut for, by characters
// either way and by words; with bad codes late, a code cut by a line
// feed, and a line longer than a piece, which the rest goes on alone from.
TEST(ParallelPivot, AsOneConverterInEverySet) {
    const std::unique_ptr<Encoder> gbk = MakeEncoder(SetId::Gbk);
    CharacterStage simplified(ToSimplified, *gbk, nullptr);
    WordsOverCharacters words(ScalarWordsOf(ToTraditional), ToTraditional, SetId::Big5, nullptr);
    std::size_t compared = 0;
    for (const SetId from : kAllSets) {
        const std::string text = SampleIn(from);
        const std::string malformed =
            text + "\x81\n\xFF" + text.substr(0, 5000) + "\xE4\xB8\n" + "\x81\x30";
        const std::string longLine =
            text.substr(0, 3000) + std::string(9000, 'x') + "\xFF" + text.substr(3000);
        for (const SetId to : kAllSets) {
            if (!ParallelPivot::Cuts(from, to)) continue;
            for (ScriptStage* stage :
                 {static_cast<ScriptStage*>(nullptr), static_cast<ScriptStage*>(&simplified),
                  static_cast<ScriptStage*>(&words)}) {
                if (stage == &words && to != SetId::Big5) continue;
                if (stage == &simplified && to != SetId::Gbk) continue;
                for (const std::string* source : {&text, &malformed, &longLine}) {
                    const std::string expected = Alone(from, to, stage, *source);
                    for (const std::size_t piece : {std::size_t{4096}, std::size_t{65536}}) {
                        EXPECT_TRUE(Threaded(from, to, stage, *source, piece) == expected)
                            << SetName(from) << " to " << SetName(to) << " in pieces of " << piece
                            << (stage != nullptr ? " with a stage" : "");
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GE(compared, 6u * 6 * 3 * 2);
}

// A failure to read writes what came before it, then is raised; one to
// write wins and stops the run; neither hangs.
TEST(ParallelPivot, FailuresAreRaised) {
    const std::string text = SampleIn(SetId::Gbk);
    for (const bool failRead : {true, false}) {
        ParallelPivot parallel(SetId::Gbk, SetId::Big5, nullptr, 3, 4096);
        PivotConverter whole(SetId::Gbk, SetId::Big5, nullptr);
        std::size_t at = 0, written = 0;
        const auto run = [&] {
            parallel.Run(
                [&](unsigned char* buffer, std::size_t count) {
                    if (failRead && at > 30000) throw std::runtime_error("read");
                    const std::size_t n = std::min(count, text.size() - at);
                    std::memcpy(buffer, text.data() + at, n);
                    at += n;
                    return n;
                },
                [&](std::span<const unsigned char> bytes) {
                    if (!failRead && written > 20000) throw std::runtime_error("write");
                    written += bytes.size();
                },
                nullptr, whole);
        };
        EXPECT_THROW(run(), std::runtime_error);
        if (failRead) {
            EXPECT_GT(written, 20000u);  // the pieces read before the failure
        } else {
            EXPECT_LT(written, text.size());
        }
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
