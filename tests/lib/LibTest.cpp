// The C interface against ziqiao-cli itself: the same bytes, statuses, counts
// and report places on real text, whatever the cuts of the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "include/ziqiao.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/Process.h"

namespace {

// ziqiao-cli's options, and what ziqiao_open is given for the same.
struct Mode {
    // Serves both as ziqiao-cli's options and as the label in failure messages. It must ask for
    // the same conversion as the fields below, or the two sides are compared on different work.
    const char* name;
    // Null here and in the target leaves the pair to the script: with "s" the library reads big5
    // and writes gb2312.
    const char* from;
    const char* to;
    // Null where only the encoding changes, as in kGbToUtf16; both sets must then be named.
    const char* script;
    unsigned flags = 0;
    const char* region = nullptr;
};

// Splits the name at single spaces: "-s --chars" gives "-s" and "--chars". Two spaces in a row
// would give an empty argument, and an option value holding a space cannot be written.
std::vector<std::string> CliArgs(const Mode& mode) {
    std::vector<std::string> args;
    std::string_view rest = mode.name;
    while (!rest.empty()) {
        // Without a further space find gives npos, which is clamped to the length so that the last
        // word is taken whole.
        const std::size_t space = std::min(rest.find(' '), rest.size());
        args.emplace_back(rest.substr(0, space));
        // Clamped again, because after the last word space + 1 is one past the end, and
        // remove_prefix must not go beyond the view's size.
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    return args;
}

struct Outcome {
    // Stays -1 where ziqiao_open fails and Convert returns early.
    int status = -1;
    std::string out;
    ziqiao_counts counts{};
    std::string message;
    std::vector<std::string> places;  // as KeyOf writes them
};

// "LINE:COLUMN lost 0xB943", "LINE:COLUMN lost U+88CF", "LINE:COLUMN refused 0xF9D8":
// between BIG5 and GB2312 a lost place names its code, through Unicode its
// character, as --report does.
std::string KeyOf(const ziqiao_place& p) {
    // Two 20-digit numbers, a colon, " refused ", "0x" and eight hex digits make 60 characters, so
    // the buffer has room. The code is padded to two digits a byte: length 2 and code 0xE946 print
    // as 0xE946, and a one-byte 0x0A keeps its leading zero.
    char key[96];
    if (p.kind == ZIQIAO_PLACE_LOST && p.length == 0)
        std::snprintf(key, sizeof key, "%llu:%llu lost U+%04X",
                      static_cast<unsigned long long>(p.line),
                      static_cast<unsigned long long>(p.column), p.character);
    else
        std::snprintf(key, sizeof key, "%llu:%llu %s 0x%0*X",
                      static_cast<unsigned long long>(p.line),
                      static_cast<unsigned long long>(p.column),
                      p.kind == ZIQIAO_PLACE_LOST ? "lost" : "refused",
                      2 * static_cast<int>(p.length), p.code);
    return key;
}

// Has the signature that ziqiao_set_callback asks for. The user pointer is the Outcome that
// Convert is filling, which must therefore outlive the conversion; the place is turned into a
// string at once, so no pointer to it is kept.
void Record(void* user, const ziqiao_place* place) {
    static_cast<Outcome*>(user)->places.push_back(KeyOf(*place));
}

// Converts `input` cut at each of `cuts` (ascending offsets).
Outcome Convert(const Mode& mode, std::string_view input, const std::vector<std::size_t>& cuts = {},
                bool callback = true) {
    // The callback gets this object's address, so it must stay in place until the converter is
    // closed.
    Outcome outcome;
    ziqiao_converter* c = nullptr;
    const int opened = ziqiao_open(&c, mode.from, mode.to, mode.script, mode.flags, mode.region);
    EXPECT_EQ(opened, ZIQIAO_OK) << mode.name << ": " << ziqiao_status_message(opened);
    if (opened != ZIQIAO_OK) return outcome;
    if (callback) {
        // Has to come before the first ziqiao_convert, since a callback is not accepted once input
        // has gone in.
        EXPECT_EQ(ziqiao_set_callback(c, Record, &outcome), ZIQIAO_OK);
    }
    const unsigned char* out = nullptr;
    std::size_t n = 0;
    std::size_t at = 0;
    // The input's end is added as the last cut, so an empty list means one call with everything.
    // For 300 bytes and cuts {100, 101} the pieces hold 100, 1 and 199 bytes.
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (const std::size_t end : ends) {
        // Each piece runs from the previous cut to this one. The cuts must not descend or exceed
        // the input's size: end - at is unsigned and would wrap to a huge length.
        EXPECT_EQ(ziqiao_convert(c, input.data() + at, end - at, &out, &n), ZIQIAO_OK);
        // Even empty, for a caller that hands it to fwrite or memcpy.
        EXPECT_NE(out, nullptr);
        // Appended before the next call, which overwrites both out and n.
        outcome.out.append(reinterpret_cast<const char*>(out), n);
        at = end;
    }
    // The end can still bring output: on the direct BIG5 to GB2312 way a short text is held back
    // until here, so leaving out this append would lose it.
    outcome.status = ziqiao_finish(c, &out, &n);
    outcome.out.append(reinterpret_cast<const char*>(out), n);
    EXPECT_EQ(ziqiao_get_counts(c, &outcome.counts), ZIQIAO_OK);
    // Copied into a string while the converter is still open, because nothing it owns may be read
    // after ziqiao_close.
    outcome.message = ziqiao_message(c);
    ziqiao_close(c);
    // Sorted as text, so "10:1" comes before "9:1". That does no harm as long as ReportPlaces
    // sorts the same way; the comparison is then about which places were found, not their order.
    std::sort(outcome.places.begin(), outcome.places.end());
    return outcome;
}

// The places of ziqiao-cli's --report, in KeyOf's form.
std::vector<std::string> ReportPlaces(const std::string& report) {
    // The groups are line, column, code and result. The greedy start lets the file name hold
    // colons, and the optional middle part skips words before the code. "a.txt:12:3: 0xB943 ->
    // filler" becomes "12:3 lost 0xB943", while a result beginning with "not " becomes "refused".
    // Lines of another form are passed over.
    static const std::regex line(
        R"(^.*:(\d+):(\d+): (?:.* )?(0x[0-9A-F]+|U\+[0-9A-F]+) -> (filler|not .*)$)");
    std::vector<std::string> places;
    std::size_t at = 0;
    while (at < report.size()) {
        // A last line without a newline ends at the report's end; the step below then moves past
        // it and the loop stops.
        const std::size_t end = std::min(report.find('\n', at), report.size());
        std::smatch m;
        const std::string text = report.substr(at, end - at);
        if (std::regex_match(text, m, line)) {
            const bool lost = m[4] == "filler";
            const std::string code = m[3];
            places.push_back(m[1].str() + ":" + m[2].str() + (lost ? " lost " : " refused ") +
                             code);
        }
        at = end + 1;
    }
    std::sort(places.begin(), places.end());
    return places;
}

struct CliRun {
    int status;
    std::string out;
    // Whatever RunProcess captured, with the --report lines among it.
    std::string report;
};

// Runs the program on the file named by input, which is a path and not the text itself, and
// returns the written file beside the captured report.
CliRun RunCli(const Mode& mode, const std::string& input, const TempDir& dir) {
    const std::string out = dir / "cli.out";
    // The output path is the same for each run in a folder. Without the removal, a refused run
    // that writes nothing would seem to have produced the previous run's bytes; now it gives an
    // empty string.
    std::remove(out.c_str());
    std::vector<ByteString> argv{"ziqiao-cli"};
    for (const std::string& arg : CliArgs(mode)) argv.push_back(arg);
    for (const char* arg : {"--report", "-o"}) argv.emplace_back(arg);
    argv.push_back(out);
    argv.push_back(input);
    const ProcessRun run = RunProcess(ZIQIAO_CLI_PATH, argv);
    return {run.status, Exists(out) ? ReadFile(out) : std::string(), run.output};
}

// ziqiao-cli's status for the library's.
int CliStatusOf(int status) {
    switch (status) {
        case ZIQIAO_OK:
            return 0;
        case ZIQIAO_LOST:
            return 3;
        case ZIQIAO_REFUSED:
            return 4;
        // No exit status is -2, so another library status fails the comparison instead of passing
        // for one of the program's.
        default:
            return -2;
    }
}

std::string Data(const std::string& name) {
    return ReadFile(std::string(ZIQIAO_TEST_DATA_DIR) + "/" + name);
}
// Gives a path, where Data gives the contents: the command line needs the file itself, and the
// tests read it separately for the library.
std::string Corpus(const std::string& name) {
    return std::string(ZIQIAO_TEST_CORPUS_DIR) + "/" + name;
}

// Without named sets, "-s" reads BIG5 and writes GB2312, and "-t" goes the other way. A flag or
// region added to an option string must be added to the library arguments beside it too.
const Mode kBig5Words{"-s", nullptr, nullptr, "s"};
const Mode kBig5Chars{"-s --chars", nullptr, nullptr, "s", ZIQIAO_CHARS};
const Mode kGbWords{"-t", nullptr, nullptr, "t"};
const Mode kGbChars{"-t --chars", nullptr, nullptr, "t", ZIQIAO_CHARS};
const Mode kGbPhrases{"-t --phrases", nullptr, nullptr, "t", ZIQIAO_PHRASES};
const Mode kGbHongKong{"-t --region hk", nullptr, nullptr, "t", 0, "hk"};
const Mode kGbToUtf8{"-t --to utf-8", "gb2312", "utf-8", "t"};
const Mode kGbAuto{"-t --from auto", "auto", nullptr, "t"};
const Mode kCp950ToGbk{"-s --from cp950 --to gbk", "cp950", "gbk", "s"};
const Mode kBig5ToGbkChars{"-s --chars --to gbk", "big5", "gbk", "s", ZIQIAO_CHARS};
const Mode kGbToUtf16{"--from gb2312 --to utf-16", "gb2312", "utf-16", nullptr};
const Mode kUtf8ToBig5{"-t --from utf-8 --to big5", "utf-8", "big5", "t"};
const Mode kBig5Force{"-s --force", nullptr, nullptr, "s", ZIQIAO_FORCE};
const Mode kBig5Strict{"-s --strict", nullptr, nullptr, "s", ZIQIAO_STRICT};
const Mode kBig5ToGbkForce{"-s --from big5 --to gbk --force", "big5", "gbk", "s", ZIQIAO_FORCE};

// Real text, several of each kind of conversion, a refused input among them.
TEST(LibTest, EqualsTheCommandLineOnRealText) {
    const TempDir dir;
    const struct {
        const Mode& mode;
        std::string file;
    } cases[] = {
        {kBig5Words, Corpus("big5.txt")},
        {kBig5Chars, Corpus("big5.txt")},
        {kBig5Strict, Corpus("big5.txt")},
        {kBig5ToGbkChars, Corpus("big5.txt")},
        {kGbWords, Corpus("real-gb2312.txt")},
        {kGbChars, Corpus("real-gb2312.txt")},
        {kGbPhrases, Corpus("real-gb2312.txt")},
        {kGbHongKong, Corpus("real-gb2312.txt")},
        {kGbToUtf8, Corpus("real-gb2312.txt")},
        {kGbAuto, Corpus("real-gb2312.txt")},
        {kGbToUtf16, Corpus("real-gb2312.txt")},
        {kBig5Words, Corpus("real-big5.txt")},
        {kBig5Force, Corpus("real-big5.txt")},
        {kCp950ToGbk, Corpus("real-big5.txt")},
        {kBig5ToGbkForce, Corpus("real-big5.txt")},
        {kUtf8ToBig5, std::string(ZIQIAO_TEST_DATA_DIR) + "/taohuayuan-utf8.txt"},
        {kBig5Words, std::string(ZIQIAO_TEST_DATA_DIR) + "/taohuayuan-utf8.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode.name) + " " + c.file);
        const std::string input = ReadFile(c.file);
        // Two empty results would agree and prove nothing.
        ASSERT_FALSE(input.empty());
        const CliRun cli = RunCli(c.mode, c.file, dir);
        // The two cuts lie one byte apart, so the middle piece is a single byte. Within a run of
        // two-byte characters exactly one of them splits a character, whichever way the file's
        // size falls.
        const Outcome lib = Convert(c.mode, input, {input.size() / 3, input.size() / 3 + 1});
        EXPECT_EQ(CliStatusOf(lib.status), cli.status)
            << cli.report.substr(cli.report.size() - 300);
        // A refused file is left unwritten by the command line; the library
        // hands the output over as it came.
        if (lib.status != ZIQIAO_REFUSED) {
            // Compared as a bool, so that a mismatch does not print megabytes of text.
            EXPECT_TRUE(lib.out == cli.out);
        }
        EXPECT_EQ(lib.places, ReportPlaces(cli.report));
        // Ties the library's counter to its callback: counts.lost must equal the number of places
        // reported as lost. The refused ones are left out by the word that KeyOf writes.
        const auto lost = static_cast<std::uint64_t>(std::count_if(
            lib.places.begin(), lib.places.end(),
            [](const std::string& p) { return p.find(" lost ") != std::string::npos; }));
        EXPECT_EQ(lib.counts.lost, lost);
    }
}

// The places the command line names, found by the library too.
TEST(LibTest, RefusedInputCarriesItsFirstPlace) {
    // The figures below belong to this corpus file and have to be taken anew if its text changes.
    const Outcome big5 = Convert(kBig5Words, ReadFile(Corpus("real-big5.txt")));
    EXPECT_EQ(big5.status, ZIQIAO_REFUSED);
    EXPECT_EQ(big5.counts.refusal, ZIQIAO_REFUSAL_CODES);
    EXPECT_EQ(big5.counts.refused, 3u);
    ASSERT_TRUE(big5.counts.has_first);
    EXPECT_EQ(big5.counts.first_refused.line, 103280u);
    EXPECT_EQ(big5.counts.first_refused.column, 17u);
    EXPECT_EQ(big5.counts.first_refused.code, 0xF9D8u);
    // Searching backwards from position 0 can match only there, so this is a test of the prefix;
    // what follows in the message is left open.
    EXPECT_EQ(big5.message.rfind("not clean BIG5: 3 places outside it, the first at line 103280, "
                                 "column 17 (0xF9D8)",
                                 0),
              0u)
        << big5.message;

    // GBK's 镕 in a "GB2312" text, at line 1, column 3, through Unicode too.
    const std::string gbk = "\xD6\xEC\xE9\x46\xBB\xF9\n";
    // The direct pair counts columns in bytes, the way through Unicode in characters. D6 EC fills
    // bytes 1 and 2, so E9 46 starts at byte 3 but is character 2. Its second byte, 0x46, is below
    // the 0xA1 at which GB2312's second bytes begin.
    for (const Mode* mode : {&kGbWords, &kGbToUtf8}) {
        const Outcome refused = Convert(*mode, gbk);
        EXPECT_EQ(refused.status, ZIQIAO_REFUSED) << mode->name;
        EXPECT_EQ(refused.counts.refused, 1u);
        EXPECT_EQ(refused.counts.first_refused.line, 1u);
        EXPECT_EQ(refused.counts.first_refused.column, mode == &kGbWords ? 3u : 2u);
        EXPECT_EQ(refused.counts.first_refused.code, 0xE946u);
        EXPECT_EQ(refused.counts.first_refused.length, 2u);
    }
}

// A start that reads as another encoding gives no output at all; --force
// converts it as the command line does.
TEST(LibTest, SuspiciousStartIsRefusedWithoutOutput) {
    const TempDir dir;
    const std::string utf8 = Data("taohuayuan-utf8.txt");
    const struct {
        std::string input;
        int refusal;
    } cases[] = {
        {utf8, ZIQIAO_REFUSAL_UTF8},
        {"\xEF\xBB\xBF" + utf8, ZIQIAO_REFUSAL_UTF8_BOM},
        {"\xFF\xFE\x34\x00", ZIQIAO_REFUSAL_UTF16_BOM},
    };
    for (const auto& c : cases) {
        // The cut after the first byte delivers a byte order mark in two pieces, EF then BB BF, or
        // FF then FE. It must still be recognised, and nothing may be handed out before that is
        // settled.
        const Outcome refused = Convert(kBig5Words, c.input, {1});
        EXPECT_EQ(refused.status, ZIQIAO_REFUSED);
        EXPECT_EQ(refused.counts.refusal, c.refusal);
        EXPECT_TRUE(refused.out.empty());
        EXPECT_FALSE(refused.message.empty());
    }
    // The text is already in BIG5, which is what this mode would convert to, and is refused for
    // that reason and not for its single codes.
    const Outcome gb = Convert(kGbWords, Data("taohuayuan-big5.txt"));
    EXPECT_EQ(gb.status, ZIQIAO_REFUSED);
    EXPECT_EQ(gb.counts.refusal, ZIQIAO_REFUSAL_ALREADY);

    // The command line needs a file, so the same bytes are written out for it.
    const std::string path = dir / "utf8.txt";
    WriteFile(path, utf8);
    const Outcome forced = Convert(kBig5Force, utf8);
    EXPECT_EQ(forced.status, ZIQIAO_OK);
    EXPECT_TRUE(forced.out == RunCli(kBig5Force, path, dir).out);
}

// Every cut of a short text, and pieces of one byte, give the whole's bytes,
// counts and places: one with a loss and a refused code, with and without
// --force, through the window's pair and through Unicode.
TEST(LibTest, StreamCutAtEveryOffsetEqualsTheWhole) {
    const std::string big5 = Data("taohuayuan-big5.txt");
    const std::string gb = Data("taohuayuan-gb2312.txt");
    // 镕 is GBK's; 沬 (BIG5 0xAA7A) has no GB2312 form.
    const std::string gbWithGbk = gb + "\xD6\xEC\xE9\x46\xBB\xF9\n";
    const std::string big5WithLoss = big5 + "\xAA\x7A\xA4\x48\n";
    const struct {
        const Mode& mode;
        const std::string& input;
    } cases[] = {
        {kBig5Words, big5WithLoss},
        {kBig5Chars, big5WithLoss},
        {kGbWords, gbWithGbk},
        {kGbChars, gbWithGbk},
        {kBig5Force, big5WithLoss},
        {kGbToUtf8, gbWithGbk},
        {kGbAuto, gb},
        {kCp950ToGbk, big5WithLoss},
        {kGbToUtf16, gbWithGbk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.name);
        const Outcome whole = Convert(c.mode, c.input);
        // Both ends are included: cut 0 gives an empty first piece and a cut at the size an empty
        // last one, and neither may change the result.
        for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
            const Outcome parts = Convert(c.mode, c.input, {cut});
            // Stops at the first bad cut, since one fault would otherwise be reported for nearly
            // every offset.
            ASSERT_TRUE(parts.out == whole.out) << "cut at " << cut;
            ASSERT_EQ(parts.status, whole.status) << "cut at " << cut;
            ASSERT_EQ(parts.places, whole.places) << "cut at " << cut;
            ASSERT_EQ(parts.counts.lost, whole.counts.lost);
            ASSERT_EQ(parts.counts.refused, whole.counts.refused);
        }
        // Cuts 0, 1, 2 and so on up to the last byte. A three-byte input is fed as pieces of 0, 1,
        // 1 and 1 bytes, so no two-byte character ever arrives whole.
        std::vector<std::size_t> bytes(c.input.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i;
        EXPECT_TRUE(Convert(c.mode, c.input, bytes).out == whole.out);
    }
    // The cases hold what they are for.
    EXPECT_EQ(Convert(kBig5Chars, big5WithLoss).counts.lost, 1u);
    EXPECT_EQ(Convert(kGbWords, gbWithGbk).status, ZIQIAO_REFUSED);
}

// Past the first MiB, whose check holds the output back: cuts about it and
// random pieces.
TEST(LibTest, LongStreamInPiecesEqualsTheWhole) {
    const std::string input = ReadFile(Corpus("big5.txt"));
    // The cut at mib + 1 below must not lie past the input's end, which a size above one MiB
    // guarantees.
    ASSERT_GT(input.size(), std::size_t{1} << 20);
    for (const Mode* mode : {&kBig5Words, &kBig5Chars, &kBig5ToGbkChars}) {
        SCOPED_TRACE(mode->name);
        // Runs without a callback, so this also covers a converter that has none; only the output
        // bytes are compared here.
        const Outcome whole = Convert(*mode, input, {}, false);
        const std::size_t mib = std::size_t{1} << 20;
        for (const std::size_t cut : {mib - 1, mib, mib + 1, std::size_t{1}, input.size() - 1})
            EXPECT_TRUE(Convert(*mode, input, {cut}, false).out == whole.out) << cut;
        // A fixed seed gives the same pieces on each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            // Steps of 1 to 70000 bytes. The added 1 keeps the offsets strictly rising, so there
            // is no empty piece and the loop comes to an end.
            at += 1 + random() % 70000;
            if (at >= input.size()) break;
            cuts.push_back(at);
        }
        EXPECT_TRUE(Convert(*mode, input, cuts, false).out == whole.out);
    }
}

// Output handed out before the end: once the first MiB is checked, and
// through Unicode at once.
TEST(LibTest, OutputComesBeforeTheEnd) {
    const std::string input = ReadFile(Corpus("big5.txt"));
    ziqiao_converter* c = nullptr;
    ASSERT_EQ(ziqiao_open(&c, nullptr, nullptr, "s", 0, nullptr), ZIQIAO_OK);
    const unsigned char* out = nullptr;
    std::size_t n = 0;
    // A thousand bytes are far short of the first MiB, so the start is not yet judged and nothing
    // may come out.
    ASSERT_EQ(ziqiao_convert(c, input.data(), 1000, &out, &n), ZIQIAO_OK);
    EXPECT_EQ(n, 0u);
    // Ten bytes past the MiB in all: 1000 + (1048576 - 1000 + 10) = 1048586. That releases what
    // was held back, so this one call must give more than a million bytes and not just its own
    // share.
    ASSERT_EQ(ziqiao_convert(c, input.data() + 1000, (1 << 20) - 1000 + 10, &out, &n), ZIQIAO_OK);
    EXPECT_GT(n, 1000000u);
    ziqiao_close(c);

    ASSERT_EQ(ziqiao_open(&c, "big5", "utf-8", "s", 0, nullptr), ZIQIAO_OK);
    ASSERT_EQ(ziqiao_convert(c, input.data(), 1000, &out, &n), ZIQIAO_OK);
    // BIG5's two-byte characters mostly take three bytes in UTF-8, so over 900 bytes from 1000
    // shows that the text was not held back for a check.
    EXPECT_GT(n, 900u);
    ziqiao_close(c);
}

TEST(LibTest, StrictLossIsAStatusWithTheWholeOutput) {
    const std::string input = Data("taohuayuan-big5.txt") + "\xAA\x7A\n";
    const Outcome strict = Convert(kBig5Strict, input);
    EXPECT_EQ(strict.status, ZIQIAO_LOST);
    EXPECT_EQ(strict.counts.lost, 1u);
    // The strict flag changes the status and not the bytes: the filler is written as without it,
    // and the same loss then counts as ZIQIAO_OK.
    EXPECT_TRUE(strict.out == Convert(kBig5Words, input).out);
    EXPECT_EQ(strict.message, "1 character lost to the filler");
    EXPECT_EQ(Convert(kBig5Words, input).status, ZIQIAO_OK);
}

TEST(LibTest, BadArgumentsGiveStatuses) {
    // Set names are matched without regard to case, as "GB2312" and "Big-5" show, but "auto" must
    // be lower case and can only be a source. A script is "s" or "t" exactly; null or "" is
    // accepted only where both sets are named. Regions and phrases do not go with ZIQIAO_CHARS,
    // nor phrases with a region.
    const struct {
        const char *from, *to, *script;
        unsigned flags;
        const char* region;
        int status;
    } cases[] = {
        {"klingon", nullptr, "s", 0, nullptr, ZIQIAO_UNKNOWN_SET},
        {nullptr, "gb2312x", "s", 0, nullptr, ZIQIAO_UNKNOWN_SET},
        {"AUTO", nullptr, "s", 0, nullptr, ZIQIAO_UNKNOWN_SET},
        {nullptr, "auto", "s", 0, nullptr, ZIQIAO_UNKNOWN_SET},
        {nullptr, nullptr, "x", 0, nullptr, ZIQIAO_INVALID_ARGUMENT},
        {nullptr, nullptr, "st", 0, nullptr, ZIQIAO_INVALID_ARGUMENT},
        {nullptr, nullptr, "s", 0x100, nullptr, ZIQIAO_INVALID_ARGUMENT},
        {"big5", nullptr, nullptr, 0, nullptr, ZIQIAO_INVALID_ARGUMENT},
        {nullptr, nullptr, "", 0, nullptr, ZIQIAO_INVALID_ARGUMENT},
        {nullptr, nullptr, "t", 0, "mars", ZIQIAO_INVALID_ARGUMENT},
        {nullptr, nullptr, "t", ZIQIAO_CHARS, "tw", ZIQIAO_UNSUPPORTED},
        {nullptr, nullptr, "t", ZIQIAO_CHARS | ZIQIAO_PHRASES, nullptr, ZIQIAO_UNSUPPORTED},
        {nullptr, nullptr, "t", ZIQIAO_PHRASES, "hk", ZIQIAO_UNSUPPORTED},
        {"utf-8", "big5", "t", ZIQIAO_PHRASES, nullptr, ZIQIAO_OK},
        {"gb2312", "gbk", "t", 0, "tw", ZIQIAO_OK},
        {"GB2312", "Big-5", "t", 0, "tw", ZIQIAO_OK},
        {"utf-8", "utf-16", "", 0, nullptr, ZIQIAO_OK},
        {"auto", "utf-8", nullptr, 0, nullptr, ZIQIAO_OK},
    };
    for (const auto& c : cases) {
        // Starts as a non-null address that is no converter. A failing ziqiao_open must therefore
        // store null itself, or the check below fails.
        ziqiao_converter* converter = reinterpret_cast<ziqiao_converter*>(&converter);
        EXPECT_EQ(ziqiao_open(&converter, c.from, c.to, c.script, c.flags, c.region), c.status)
            << (c.from ? c.from : "-") << " " << (c.to ? c.to : "-") << " " << c.script;
        EXPECT_EQ(converter != nullptr, c.status == ZIQIAO_OK);
        // Called after failures too, where it gets null and must do nothing.
        ziqiao_close(converter);
    }
    EXPECT_EQ(ziqiao_open(nullptr, nullptr, nullptr, "s", 0, nullptr), ZIQIAO_INVALID_ARGUMENT);

    const unsigned char* out = nullptr;
    std::size_t n = 0;
    ziqiao_counts counts{};
    // A null converter gives a status from the calls that return one, an empty string as the
    // message, and no effect from ziqiao_close.
    EXPECT_EQ(ziqiao_convert(nullptr, "a", 1, &out, &n), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_finish(nullptr, &out, &n), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_get_counts(nullptr, &counts), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_set_callback(nullptr, Record, nullptr), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_STREQ(ziqiao_message(nullptr), "");
    ziqiao_close(nullptr);

    ziqiao_converter* c = nullptr;
    ASSERT_EQ(ziqiao_open(&c, nullptr, nullptr, "s", 0, nullptr), ZIQIAO_OK);
    // Null data is an error only with a length: three bytes from null are turned down, while zero
    // bytes, a few lines below, are accepted.
    EXPECT_EQ(ziqiao_convert(c, nullptr, 3, &out, &n), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_convert(c, "a", 1, nullptr, &n), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_get_counts(c, nullptr), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_convert(c, nullptr, 0, &out, &n), ZIQIAO_OK);
    // A lone lead byte is no error yet, as its second byte may come with the next piece. Only
    // ziqiao_finish can tell that it never came.
    EXPECT_EQ(ziqiao_convert(c, "\xA4", 1, &out, &n), ZIQIAO_OK);
    // Told of every place or of none.
    EXPECT_EQ(ziqiao_set_callback(c, Record, nullptr), ZIQIAO_INVALID_ARGUMENT);
    EXPECT_EQ(ziqiao_get_counts(c, &counts), ZIQIAO_OK);
    // The sets were given as null, so the counts must name the pair that the script chose.
    EXPECT_STREQ(counts.from, "big5");
    EXPECT_STREQ(counts.to, "gb2312");
    EXPECT_EQ(ziqiao_finish(c, &out, &n), ZIQIAO_REFUSED);  // a lead byte at the end
    // Finishing ends the converter even when the result was a refusal; further calls get
    // ZIQIAO_FINISHED, and only closing it is left.
    EXPECT_EQ(ziqiao_finish(c, &out, &n), ZIQIAO_FINISHED);
    EXPECT_EQ(ziqiao_convert(c, "a", 1, &out, &n), ZIQIAO_FINISHED);
    ziqiao_close(c);
}

TEST(LibTest, VersionAndStatusMessages) {
    EXPECT_STREQ(ziqiao_version(), ZIQIAO_PROJECT_VERSION);
    std::vector<std::string> seen;
    // Walks the statuses as consecutive integers from ZIQIAO_OK to ZIQIAO_FAILED. One added after
    // ZIQIAO_FAILED would not be reached, and a gap between them would be tested as if it were a
    // status.
    for (int status = ZIQIAO_OK; status <= ZIQIAO_FAILED; ++status) {
        const std::string text = ziqiao_status_message(status);
        EXPECT_FALSE(text.empty());
        // Each text is looked up among the earlier ones, so no two statuses may share a message.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
        seen.push_back(text);
    }
    EXPECT_STREQ(ziqiao_status_message(99), "unknown status");
}

}  // namespace
