#include "cli/ParallelConverter.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstring>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "cli/InputCheck.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/WindowReference.h"
#include "text/StreamConverter.h"
#include "text/WordTables.h"

namespace ziqiao::cli::test {
namespace {

struct Result {
    ByteString out;
    std::uint64_t lost = 0;
    // What the whole-input check found.
    std::uint64_t malformed = 0;
    std::optional<SourceCheck::Malformed> first;
    bool otherClean = false;
};

void Take(Result& r, SourceCheck& check) {
    check.Finish();
    r.malformed = check.MalformedCount();
    r.first = check.First();
    r.otherClean = check.CleanInOtherSet();
}

Result Threaded(ConversionTable table, ConversionDirection direction, LineForm form,
                const ByteString& source, unsigned workers, std::size_t piece, std::size_t readSize,
                const WordConverter* words = nullptr) {
    Result r;
    std::size_t at = 0;
    SourceCheck check(direction);
    ThreadedCheck threaded(check, direction);
    ParallelConverter converter(table, direction, form, workers, piece);
    converter.SetWords(words);
    r.lost = converter
                 .Run(
                     [&](unsigned char* buffer, std::size_t count) {
                         const std::size_t n = std::min({count, readSize, source.size() - at});
                         std::memcpy(buffer, source.data() + at, n);
                         at += n;
                         return n;
                     },
                     [&](std::span<const unsigned char> bytes) {
                         r.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                     },
                     nullptr, &threaded)
                 .value();
    Take(r, check);
    return r;
}

Result Single(ConversionTable table, ConversionDirection direction, LineForm form,
              const ByteString& source, const WordConverter* words = nullptr) {
    StreamConverter converter(table, direction, form, source.size() + 1);
    converter.SetWords(words);
    Result r;
    auto take = [&](std::span<const unsigned char> bytes) {
        r.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    const std::span<unsigned char> space = converter.Space();
    std::memcpy(space.data(), source.data(), source.size());
    take(converter.Convert(source.size()));
    take(converter.Finish());
    r.lost = converter.Lost();
    SourceCheck check(direction);
    check.Feed({reinterpret_cast<const unsigned char*>(source.data()), source.size()});
    Take(r, check);
    return r;
}

// The threads' result against one thread's: bytes, losses and the check.
void ExpectSame(const Result& got, const Result& expected, const std::string& where) {
    ASSERT_TRUE(got.out == expected.out) << where;
    EXPECT_EQ(got.lost, expected.lost) << where;
    EXPECT_EQ(got.malformed, expected.malformed) << where;
    EXPECT_EQ(got.otherClean, expected.otherClean) << where;
    ASSERT_EQ(got.first.has_value(), expected.first.has_value()) << where;
    if (!expected.first) return;
    EXPECT_EQ(got.first->line, expected.first->line) << where;
    EXPECT_EQ(got.first->column, expected.first->column) << where;
    EXPECT_EQ(got.first->code, expected.first->code) << where;
    EXPECT_EQ(got.first->pair, expected.first->pair) << where;
}

class ParallelConverterTest : public ::testing::TestWithParam<ConversionDirection> {
protected:
    WindowApp m_window;
};

// Where cutting could go wrong: runs of lead-capable bytes longer than a
// piece, CR at a piece's end with its LF in the next, tabs, a lone lead at
// the end, text with losses, and bytes outside both sets (0x81 takes a
// trail from 0x40 on in the whole-input check, and may stand before a cut).
TEST_P(ParallelConverterTest, GivesTheSingleThreadsBytesAndCount) {
    const ConversionTable table = m_window.Table(GetParam());
    std::mt19937 random(31);
    const unsigned char kAlphabet[] = {'a',  '\t', '\n', '\r', 0x40, 0x7E, 0x81, 0xA0, 0xA1,
                                       0xA3, 0xA4, 0xAA, 0xB0, 0xC0, 0xD8, 0xF9, 0xFE, 0xFF};
    const std::vector<ByteString> fixed = {"",
                                           "\r",
                                           "\xA4",
                                           "\r\n\r\n",
                                           ByteString(1000, '\xB0'),
                                           ByteString(999, '\xB0') + "\r\n",
                                           "\xF9\xD6\xA1\x40\xD8\xAD\xA1\xA1\t\xA4"};
    for (int round = 0; round < 150; ++round) {
        ByteString source;
        if (round < static_cast<int>(fixed.size())) {
            source = fixed[static_cast<std::size_t>(round)];
        } else {
            source.resize(std::uniform_int_distribution<std::size_t>(0, 2000)(random));
            for (char& c : source) c = static_cast<char>(kAlphabet[random() % sizeof kAlphabet]);
        }
        for (const LineForm form : {LineForm::Window, LineForm::Raw}) {
            const Result expected = Single(table, GetParam(), form, source);
            const unsigned workers = 1 + static_cast<unsigned>(round % 4);
            const std::size_t piece = 2 + static_cast<std::size_t>(random() % 64);
            const std::size_t readSize = 1 + static_cast<std::size_t>(random() % 100);
            const Result got = Threaded(table, GetParam(), form, source, workers, piece, readSize);
            ExpectSame(got, expected,
                       std::to_string(round) + " pieces of " + std::to_string(piece));
        }
    }
}

// Real text, clean over many blocks, with a rare malformed place (a stray
// byte, a code of neither set, a lone lead at the end) in pieces large
// enough that the check goes with the conversion up to it: the same bytes,
// losses, first place and verdict on the other set as on one thread.
TEST_P(ParallelConverterTest, RealTextWithARareFaultGivesTheSingleThreadsCheck) {
    const ConversionTable table = m_window.Table(GetParam());
    const bool simplified = GetParam() == ToSimplified;
    const ByteString text =
        ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) +
                 (simplified ? "/taohuayuan-big5.txt" : "/taohuayuan-gb2312.txt"));
    const ByteString faults[] = {"\x80", "\xFA\x40", "\xA3\xC0", "\xAA\xA1", "\xA4"};
    std::mt19937 random(8);
    for (int round = 0; round < 60; ++round) {
        ByteString source;
        while (source.size() < 20'000) source += text;
        const int count = round % 4;  // none, one or more
        for (int i = 0; i < count; ++i) {
            // At a line's start, so that the text around it stays itself.
            std::size_t at = source.find('\n', random() % source.size());
            at = at == ByteString::npos ? source.size() : at + 1;
            source.insert(at, faults[random() % std::size(faults)]);
        }
        if (round % 5 == 0) source += "\xA4";
        const LineForm form = round % 2 == 0 ? LineForm::Raw : LineForm::Window;
        const Result expected = Single(table, GetParam(), form, source);
        const std::size_t piece = 200 + random() % 4000;
        const Result got = Threaded(table, GetParam(), form, source,
                                    1 + static_cast<unsigned>(round % 4), piece, 4096);
        ExpectSame(got, expected, std::to_string(round));
    }
}

// By words, pieces end after a line feed; a piece without one leaves the
// words at its end to the next. Real text with its line feeds, and with
// most of them taken out so that lines outgrow the pieces, with rare faults:
// what one thread writes, loses and finds.
TEST_P(ParallelConverterTest, ByWordsGivesTheSingleThreadsBytesCountAndCheck) {
    const ConversionTable table = m_window.Table(GetParam());
    const bool simplified = GetParam() == ToSimplified;
    const WordConverter words(WordsOf(GetParam()), table, GetParam());
    const ByteString text =
        ReadFile(ByteString(ZIQIAO_TEST_DATA_DIR) +
                 (simplified ? "/taohuayuan-big5.txt" : "/taohuayuan-gb2312.txt"));
    const ByteString faults[] = {"\x80", "\xFA\x40", "\xAA\xA1", "\r", "\n"};
    std::mt19937 random(21);
    for (int round = 0; round < 80; ++round) {
        ByteString source;
        while (source.size() < 6'000) source += text;
        if (round % 2 == 1)
            std::erase_if(source, [&](char c) { return c == '\n' && random() % 8; });
        for (int i = round % 3; i > 0; --i)
            source.insert(source.find('\n', random() % source.size()) + 1,
                          faults[random() % std::size(faults)]);
        if (round % 5 == 0) source.resize(source.size() - 1);  // may end inside a pair
        const LineForm form = round % 4 < 2 ? LineForm::Raw : LineForm::Window;
        const Result expected = Single(table, GetParam(), form, source, &words);
        const std::size_t piece = 2 + random() % 1500;
        const std::size_t readSize = 1 + random() % 700;
        const Result got = Threaded(table, GetParam(), form, source,
                                    1 + static_cast<unsigned>(round % 4), piece, readSize, &words);
        ExpectSame(got, expected, std::to_string(round) + " pieces of " + std::to_string(piece));
    }
}

// No word of the build's lists holds a line feed, nor any byte that is
// not part of a pair: the threads cut words at line feeds.
TEST(ParallelConverterWords, TheListsHoldOnlyPairs) {
    for (const ConversionDirection d : {ToSimplified, ToTraditional}) {
        const std::span<const std::uint16_t> list = WordsOf(d);
        ASSERT_FALSE(list.empty());
        std::size_t words = 0;
        for (std::size_t at = 0; at < list.size(); ++words) {
            const std::size_t n = list[at];
            ASSERT_GE(n, 1u);
            ASSERT_LE(at + 1 + 2 * n, list.size());
            for (std::size_t k = at + 1; k <= at + 2 * n; ++k) {
                ASSERT_GE(list[k] >> 8, 0x81u) << "word " << words;
                ASSERT_GE(list[k] & 0xFF, 0x40u) << "word " << words;
            }
            at += 1 + 2 * n;
        }
        EXPECT_GT(words, 1000u);
    }
}

#ifndef _WIN32
// Standard input and output that are pipes: the input is read ahead into
// pieces for the threads as a file is, and gives what one thread gives the
// file: the same bytes, messages and status.
TEST(ParallelConverterPipes, APipeConvertsAsAFile) {
    ByteString source;
    const ByteString line = "\xA4\x40\xB0\xEA\tx\xF9\xD6\r\n\xA1\x40 ";
    while (source.size() < 3'000'000) source += line;
    source += "\x80\n" + line;  // a place that is not BIG5, near the end
    for (const char* form : {"--raw", "--window-format"}) {
        const CliResult file = RunWith({"-s", form, "-j", "1"}, source);
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        std::thread feeder([&] {
            for (std::size_t at = 0; at < source.size();) {
                const ssize_t n = ::write(in[1], source.data() + at, source.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(in[1]);
        });
        ByteString got;
        std::thread drain([&] {
            char buffer[65536];
            for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
                got.append(buffer, static_cast<std::size_t>(n));
        });
        MemoryFile err;
        const int status = RunCli(std::vector<ByteString>{"-s", form, "-j", "4"},
                                  {in[0], out[1], err.fd(), false}, SystemCalls::Real());
        ::close(out[1]);
        feeder.join();
        drain.join();
        ::close(in[0]);
        ::close(out[0]);
        EXPECT_EQ(status, file.status) << form;
        EXPECT_TRUE(got == file.out) << form;
        EXPECT_EQ(err.Contents(), file.err) << form;
    }
}
#endif

// The default's converters: one thread below the size threads pay from,
// above it no more than one a MiB nor than the jobs; converters asked for
// with -j are taken as asked.
TEST(ParallelConverterJobs, ConvertersByTheInputsSizeAndWhatWasAsked) {
    EXPECT_EQ(ConvertersFor(kThreadedFrom - 1, 8, false), 1u);
    EXPECT_EQ(ConvertersFor(std::uint64_t{1} << 40, 1, false), 1u);
    EXPECT_EQ(ConvertersFor(std::uint64_t{1} << 20, 5, true), 5u);
    EXPECT_EQ(ConvertersFor(0, 3, true), 3u);
    for (const std::uint64_t mib : {4u, 6u, 100u}) {
        const unsigned n = ConvertersFor(mib << 20, 8, false);
        EXPECT_GE(n, 1u) << mib;
        EXPECT_LE(n, std::min<std::uint64_t>(mib, 8)) << mib;
    }
}

// After a failed read, what was read before it is written as one thread
// writes it, and the failure reaches the caller.
TEST_P(ParallelConverterTest, AFailedReadEndsAfterWhatWasRead) {
    const ConversionTable table = m_window.Table(GetParam());
    const ByteString source = "ab\t\xB0\xA1\xB0\r\n\xB0\xA1\xB0";  // ends in a lone lead
    ByteString out;
    bool readOnce = false;
    EXPECT_THROW(ParallelConverter(table, GetParam(), LineForm::Window, 2, 4)
                     .Run(
                         [&](unsigned char* buffer, std::size_t count) -> std::size_t {
                             if (readOnce) throw std::runtime_error("read");
                             readOnce = true;
                             EXPECT_GE(count, 4u);
                             std::memcpy(buffer, source.data(), 4);
                             return 4;
                         },
                         [&](std::span<const unsigned char> bytes) {
                             out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                         },
                         nullptr),
                 std::runtime_error);
    // "ab\t" shaped; the lone lead byte of the four waits for a trail that never came.
    EXPECT_EQ(out, "ab        ");
}

// The whole program on an input past the checked prefix: every thread
// count writes the same output and says the same on standard error.
TEST_P(ParallelConverterTest, ThreadCountsChangeNothingTheProgramWritesOrSays) {
    const bool simplified = GetParam() == ToSimplified;
    ByteString source;
    const ByteString line = simplified ? "\xA4\x40\xB0\xEA\tx\xF9\xD6\r\n\xA1\x40 \xA4"
                                       : "\xB9\xFA\xCC\xE5\tx\xD8\xAD\r\n\xA1\xA1 \xB0";
    std::mt19937 random(5);
    while (source.size() < 3'000'000) source += line.substr(0, 1 + random() % line.size());
    const char* direction = simplified ? "-s" : "-t";
    // Characters, so that the threads are used.
    for (const char* form : {"--window-format", "--chars"}) {
        const CliResult one = RunWith({direction, form, "-j", "1"}, source);
        EXPECT_NE(one.err, "");  // there are losses to tell of
        for (const char* jobs : {"2", "5", "8"}) {
            const CliResult many = RunWith({direction, form, "-j", jobs}, source);
            EXPECT_EQ(many.status, one.status) << jobs << form;
            EXPECT_TRUE(many.out == one.out) << jobs << form;
            EXPECT_EQ(many.err, one.err) << jobs << form;
        }
    }
}

// The whole-input check's message on threads, where a piece's cut stands
// after a byte that the check takes as a lead: the same as on one.
TEST(ParallelConverterCheck, ThreadCountsChangeNothingTheCheckSays) {
    constexpr std::size_t kPiece = ParallelConverter::kDefaultPiece;
    // Past the checked prefix, the last byte below 0xA1 of a piece.
    const ByteString before(5 * kPiece - 1, 'a');
    const ByteString lines = ByteString(kPiece, 'b') + "\n\n";
    struct Case {
        const char* direction;
        ByteString text;
    };
    const Case cases[] = {
        {"-s", before + "\x80\xA4\xA3\xC0\x41" + lines},
        {"-s", before + "\x80" + ByteString(kPiece + 1, '\xA4') + "\xA3\xC0\n"},
        {"-s", before + "\x80" + ByteString(2 * kPiece + 2, '\xA4') + "\xA3\xC0\n"},
        {"-t", before + "\x9F" + ByteString(kPiece + 3, '\xB0') + "\xAA\xA1" + lines},
        {"-s", before + lines + "\xA3\xC0" + lines + "\xA4"},      // line feeds before the first
        {"-s", before + "\n" + lines + "\xA4"},                    // a lone lead at the end
        {"-t", before + "\xA4\x40" + lines + "\xA4\x40\xA4\xA4"},  // clean BIG5
    };
    for (const Case& c : cases) {
        const CliResult one = RunWith({c.direction, "--chars", "-j", "1"}, c.text);
        EXPECT_NE(one.err.find("not clean"), ByteString::npos) << one.err;
        const CliResult many = RunWith({c.direction, "--chars", "-j", "4"}, c.text);
        EXPECT_EQ(many.status, one.status);
        EXPECT_TRUE(many.out == one.out);
        EXPECT_EQ(many.err, one.err);
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, ParallelConverterTest,
                         ::testing::Values(ToSimplified, ToTraditional), [](const auto& p) {
                             return std::string(p.param == ToSimplified ? "ToSimplified"
                                                                        : "ToTraditional");
                         });

}  // namespace
}  // namespace ziqiao::cli::test
