/*
 * Checks the command-line parser by tables: each row is a list of arguments with the options or
 * the error text it must give. The parser runs on plain strings, so no file named here needs to
 * exist. Accepted rows compare direction, inputs, outputs and the full set of switches, and
 * refused rows look for a part of the message. Separate tests cover job counts, regions, and the
 * help and version actions, which win over other mistakes. Some rules are tested from both sides,
 * so a change to one option may need rows in the accepted and the refused table alike.
 */
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace ziqiao::cli {
namespace {

// Takes the vector by value so that a test can write the arguments in braces. The program's own
// name is not among them: the first entry is already an option or an input.
ParsedOptions Parse(std::vector<ByteString> args) { return ParseCliOptions(args); }

// The switches that are on, by long name, in a fixed order.
ByteString Switches(const CliOptions& o) {
    // Builds one string to compare, so that a row also fails when a switch it does not name comes
    // on. Two entries are inverted, raw and words, because both are true by default: plain "-s"
    // gives an empty string, and "-s --chars" gives "chars".
    ByteString on;
    // Expected strings must follow this order, not the order typed. A new switch added here has to
    // be added to the rows that turn it on.
    for (const auto& [set, name] : {std::pair{!o.raw, "window-format"},
                                    {o.inPlace, "in-place"},
                                    {o.report, "report"},
                                    {o.reportAll, "report=all"},
                                    {!o.words, "chars"},
                                    {o.strict, "strict"},
                                    {o.quiet, "quiet"},
                                    {o.force, "force"},
                                    {o.keepLinks, "keep-links"},
                                    {o.json, "json"},
                                    {o.update, "update"}})
        if (set) on += on.empty() ? name : ByteString(" ") + name;
    return on;
}

// Covers the forms an option may take: short, long, joined to its value, bundled, shortened,
// repeated, and placed after the inputs.
TEST(CliOptions, AcceptedSpellings) {
    struct Case {
        std::vector<ByteString> args;
        ConversionDirection direction;
        std::vector<ByteString> inputs;
        // Empty when the option is absent, and for output also when it is "-", which names
        // standard output. "./-" is the way to write to a file of that name.
        std::optional<ByteString> output, outputDir;
        // Names as Switches joins them, which includes switches that another one implies:
        // "--window-format" alone must show "window-format chars".
        const char* switches;
    };
    // In a bundle, a letter that takes a value takes the rest: "-soout" is -s and then -o with
    // "out". "--report=all" turns on report and report=all, and "--report=" counts as a bare
    // "--report". "--report-format=json" turns on report as well, while "text" does not. Repeating
    // a switch changes nothing. After "--" the rest are inputs, so "-s" there is a file name.
    const Case cases[] = {
        {{"-s"}, ToSimplified, {}, {}, {}, ""},
        {{"--to-traditional", "a"}, ToTraditional, {"a"}, {}, {}, ""},
        {{"-t", "-", "b"}, ToTraditional, {"-", "b"}, {}, {}, ""},
        {{"-s", "-o", "out", "in"}, ToSimplified, {"in"}, "out", {}, ""},
        {{"-soout", "in"}, ToSimplified, {"in"}, "out", {}, ""},
        {{"--output=o", "-s", "i"}, ToSimplified, {"i"}, "o", {}, ""},
        {{"--output", "o", "-s", "i"}, ToSimplified, {"i"}, "o", {}, ""},
        {{"-t", "-d", "dir", "a", "b"}, ToTraditional, {"a", "b"}, {}, "dir", ""},
        {{"-t", "--output-dir=dir", "x/a"}, ToTraditional, {"x/a"}, {}, "dir", ""},
        {{"-sq", "--raw", "--report", "--strict", "--force"},
         ToSimplified,
         {},
         {},
         {},
         "report strict quiet force"},
        {{"-s", "--window-format"}, ToSimplified, {}, {}, {}, "window-format chars"},
        {{"-s", "--raw", "--raw"}, ToSimplified, {}, {}, {}, ""},
        {{"-s", "--window-format", "--window-format"},
         ToSimplified,
         {},
         {},
         {},
         "window-format chars"},
        {{"-s", "--chars", "--window-format"}, ToSimplified, {}, {}, {}, "window-format chars"},
        {{"-s", "--chars", "--chars"}, ToSimplified, {}, {}, {}, "chars"},
        {{"-t", "--words", "--wo"}, ToTraditional, {}, {}, {}, ""},
        {{"-t", "--ch"}, ToTraditional, {}, {}, {}, "chars"},
        // Standard output by name, for any number of inputs.
        {{"-s", "-o", "-", "a", "b"}, ToSimplified, {"a", "b"}, {}, {}, ""},
        {{"-s", "--output=-"}, ToSimplified, {}, {}, {}, ""},
        {{"-s", "-o", "./-", "a"}, ToSimplified, {"a"}, "./-", {}, ""},
        // Long options shortened to a prefix of one only.
        {{"--to-s", "--in", "--keep", "a"}, ToSimplified, {"a"}, {}, {}, "in-place keep-links"},
        {{"-t", "--wi", "--rep=all", "--st", "--q", "--for"},
         ToTraditional,
         {},
         {},
         {},
         "window-format report report=all chars strict quiet force"},
        {{"-s", "--ra", "--output", "o", "i"}, ToSimplified, {"i"}, "o", {}, ""},
        // A whole name is that option, though it begins another.
        {{"--to-t", "--output=o", "i"}, ToTraditional, {"i"}, "o", {}, ""},
        {{"-s", "--output-d=d", "i"}, ToSimplified, {"i"}, {}, "d", ""},
        // Options after the inputs, and "-" as an input.
        {{"a", "-s", "-", "--report"}, ToSimplified, {"a", "-"}, {}, {}, "report"},
        {{"-s", "--report="}, ToSimplified, {}, {}, {}, "report"},
        {{"-t", "--region=tw", "--region", "hk"}, ToTraditional, {}, {}, {}, ""},
        {{"a", "-t", "--", "-s", "b"}, ToTraditional, {"a", "-s", "b"}, {}, {}, ""},
        {{"-s", "--quiet"}, ToSimplified, {}, {}, {}, "quiet"},
        {{"-t", "--words", "--report=all"}, ToTraditional, {}, {}, {}, "report report=all"},
        {{"-s", "--in-place", "a", "b"}, ToSimplified, {"a", "b"}, {}, {}, "in-place"},
        {{"-s", "--in-place", "--keep-links", "a"},
         ToSimplified,
         {"a"},
         {},
         {},
         "in-place keep-links"},
        {{"-s", "-s"}, ToSimplified, {}, {}, {}, ""},
        // --report's old short forms stay its own beside --report-format and --report-file.
        {{"-s", "--repor", "--rep=all"}, ToSimplified, {}, {}, {}, "report report=all"},
        {{"-s", "--report-fo=json", "--report-fi", "r"}, ToSimplified, {}, {}, {}, "report json"},
        {{"-s", "--report-format", "text"}, ToSimplified, {}, {}, {}, ""},
        {{"-s", "-u", "-d", "d", "a"}, ToSimplified, {"a"}, {}, "d", "update"},
        {{"-s", "--update", "-o", "f", "a"}, ToSimplified, {"a"}, "f", {}, "update"},
        {{"-s", "--", "-t", "--raw"}, ToSimplified, {"-t", "--raw"}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        // The row's arguments go into each failure message, since the loop gives no other sign of
        // which row failed.
        const ByteString shown = ::testing::PrintToString(c.args);
        // An ASSERT because the options are dereferenced just below; a row wrongly refused ends
        // the test here and shows the parser's own error.
        ASSERT_TRUE(parsed.options.has_value()) << shown << ": " << parsed.error;
        const CliOptions& o = *parsed.options;
        // Help and Version have a test of their own, so the rows here must all ask for a
        // conversion.
        EXPECT_EQ(o.action, CliOptions::Action::Convert) << shown;
        EXPECT_EQ(o.direction, c.direction) << shown;
        EXPECT_EQ(o.inputs, c.inputs) << shown;
        EXPECT_EQ(o.output, c.output) << shown;
        EXPECT_EQ(o.outputDir, c.outputDir) << shown;
        EXPECT_EQ(Switches(o), c.switches) << shown;
    }
}

// The job count is read in the same forms as other values: apart, joined, bundled as in "-sj3",
// and after a shortened "--jobs".
TEST(CliOptions, JobsAndVerbose) {
    struct Case {
        std::vector<ByteString> args;
        // 0 means that no count was given. It cannot be typed, as "-j 0" is among the refused rows
        // below.
        unsigned jobs;
    };
    // Both ends of the range, 1 and 64, are accepted here, and 0 and 65 are refused in the error
    // table. "007" is read as decimal 7.
    const Case cases[] = {
        {{"-s"}, 0},
        {{"-s", "-j", "1"}, 1},
        {{"-sj3"}, 3},
        {{"-s", "-j64"}, 64},
        {{"--jobs=8", "-s"}, 8},
        {{"-s", "--jobs", "2"}, 2},
        {{"-s", "-j", "007"}, 7},
        {{"-s", "--jo=4"}, 4},
        {{"-s", "--j", "5"}, 5},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
        EXPECT_EQ(parsed.options->jobs, c.jobs) << ::testing::PrintToString(c.args);
    }
    // Neither a direction nor an input is needed beside --version, and --verbose is still recorded
    // with it.
    EXPECT_TRUE(Parse({"--version", "--verbose"}).options->verbose);
    EXPECT_FALSE(Parse({"--version"}).options->verbose);
    // The shortest forms that differ: "--ver" begins both names and is refused as ambiguous in the
    // error table.
    EXPECT_TRUE(Parse({"--vers", "--verb"}).options->verbose);
}

// Two sources of a region: the one named by --region, and the one DefaultRegion derives from the
// output set.
TEST(CliOptions, RegionsByNameAndByOutputSet) {
    // Without the option the field stays empty rather than Standard, so a later step can tell a
    // region that was chosen from none.
    EXPECT_FALSE(Parse({"-t"}).options->region.has_value());
    // Comparing the optional itself with a value also fails, without a crash, when the region is
    // empty.
    EXPECT_EQ(Parse({"-t", "--region=tw"}).options->region, Region::Taiwan);
    EXPECT_EQ(Parse({"-t", "--region", "hk"}).options->region, Region::HongKong);
    EXPECT_EQ(Parse({"-s", "--reg=cn"}).options->region, Region::Mainland);
    // The later --region replaces the earlier one, unlike -o, which is refused when given twice.
    EXPECT_EQ(Parse({"-s", "--region=tw", "--region=standard"}).options->region, Region::Standard);
    // "big5-hkscs" must not be taken for "big5" by its beginning: the first gives Hong Kong, the
    // second Taiwan. The Unicode sets point to no place and give Standard.
    const std::pair<const char*, Region> sets[] = {
        {"big5", Region::Taiwan},         {"cp950", Region::Taiwan},
        {"big5-hkscs", Region::HongKong}, {"gb2312", Region::Mainland},
        {"gbk", Region::Mainland},        {"gb18030", Region::Mainland},
        {"utf-8", Region::Standard},      {"utf-16", Region::Standard},
    };
    for (const auto& [set, region] : sets) EXPECT_EQ(DefaultRegion(set), region) << set;
}

// The action is decided even when the rest of the line would be refused, so a user who mistyped
// something can still get help.
TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(Parse({"--help"}).options->action, CliOptions::Action::Help);
    // The unknown option comes after -h here; in the next line the conflict of -s and -t comes
    // before --help. Neither may turn the result into an error.
    EXPECT_EQ(Parse({"-h", "--bogus"}).options->action, CliOptions::Action::Help);
    EXPECT_EQ(Parse({"-s", "-t", "--help"}).options->action, CliOptions::Action::Help);
    EXPECT_EQ(Parse({"--version"}).options->action, CliOptions::Action::Version);
    // Would be refused twice over without --version: it has no direction, and -o is given with two
    // inputs.
    EXPECT_EQ(Parse({"-o", "x", "--version", "a", "b"}).options->action,
              CliOptions::Action::Version);
    // After "--" it is a file name.
    EXPECT_FALSE(Parse({"--", "--help"}).options.has_value());
}

// Each row is one mistake, or one pair of options that exclude each other, often in both orders,
// because the outcome must not depend on which came first.
TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<ByteString> args;
        // A part of the message, not the whole, so the wording around it can change without
        // touching the row.
        const char* error;
    };
    // A shortened option that is understood is reported by its full name, as "--ra=yes" by
    // '--raw', but an ambiguous one is quoted as typed. "--to" is a whole name that takes a set,
    // so "a" is an unknown set, while "--to-" is ambiguous. The 20-digit job count is beyond 64
    // bits and must not wrap round into the range. "x/a" and "y/a" would both become "a" in the
    // output folder. "-o -" still counts as -o against -d and --in-place.
    const Case cases[] = {
        {{}, "no direction"},
        {{"a.txt"}, "no direction"},
        {{"-s", "-t"}, "choose one direction"},
        {{"--to-simplified", "--to-traditional"}, "choose one direction"},
        {{"-s", "-x"}, "unknown option '-x'"},
        {{"-s", "--bogus"}, "unknown option '--bogus'"},
        {{"-s", "--raw=yes"}, "option '--raw' takes no value"},
        {{"-s", "--report=lost"}, "option '--report' takes no value but 'all'"},
        {{"-s", "--words=t2s"}, "option '--words' takes no value"},
        {{"-s", "--chars=yes"}, "option '--chars' takes no value"},
        {{"-t", "--region=fr"}, "option '--region' takes tw, hk, cn or standard"},
        {{"-t", "--region="}, "option '--region' takes tw, hk, cn or standard"},
        {{"-t", "--region"}, "option '--region' needs a value"},
        {{"-t", "--region=tw", "--chars"}, "not with --chars or --window-format"},
        {{"-t", "--phrases", "--chars"}, "not with --chars or --window-format"},
        {{"-t", "--phrases", "--region=hk"}, "--phrases is Taiwan's vocabulary"},
        {{"-s", "--region=cn", "--ph"}, "--phrases is Taiwan's vocabulary"},
        {{"-t", "--window-format", "--reg=hk"}, "not with --chars or --window-format"},
        {{"-s", "--words", "--chars"}, "choose one: --words or --chars"},
        {{"-s", "--chars", "--wo"}, "choose one: --words or --chars"},
        {{"-s", "--words", "--window-format"}, "no --words with it"},
        {{"-s", "--window-format", "--words"}, "no --words with it"},
        {{"-s", "-o"}, "option '-o' needs a value"},
        {{"-s", "--output"}, "option '--output' needs a value"},
        {{"-s", "--output="}, "needs a non-empty value"},
        {{"-s", "-o", "a", "-o", "b"}, "option '-o' given twice"},
        {{"-s", "-o", "out", "a", "b"}, "-o takes one input"},
        {{"-s", "-o", "out", "-d", "dir", "a"}, "-o and -d exclude each other"},
        {{"-s", "--in-place"}, "--in-place needs named input files"},
        {{"-s", "--in-place", "a", "-"}, "--in-place needs named input files"},
        {{"-s", "--in-place", "-o", "x", "a"}, "no -o or -d with it"},
        {{"-s", "--in-place", "-d", "x", "a"}, "no -o or -d with it"},
        {{"-s", "-d", "dir"}, "-d needs named input files"},
        {{"-s", "-d", "dir", "a", "-"}, "-d needs named input files"},
        {{"-s", "-d", "dir", "x/a", "y/a"}, "two inputs named 'a'"},
        {{"-s", "-j"}, "option '-j' needs a value"},
        {{"-s", "-j", "0"}, "option '-j' needs a number from 1 to 64"},
        {{"-s", "-j65"}, "needs a number from 1 to 64"},
        {{"-s", "--jobs=2x"}, "option '--jobs' needs a number"},
        {{"-s", "--jobs="}, "option '--jobs' needs a number"},
        {{"-s", "-j", "99999999999999999999"}, "needs a number from 1 to 64"},
        {{"-s", "--jo"}, "option '--jobs' needs a value"},
        {{"-s", "--raw", "--window-format"}, "choose one form: --raw or --window-format"},
        {{"-s", "--window-format", "--raw"}, "choose one form"},
        {{"-s", "--window-format=yes"}, "option '--window-format' takes no value"},
        {{"-s", "--ra=yes"}, "option '--raw' takes no value"},
        {{"--to-simplified=x"}, "option '--to-simplified' takes no value"},
        {{"-s", "--quiet=x"}, "option '--quiet' takes no value"},
        {{"-s", "--r"},
         "option '--r' is ambiguous; possibilities: '--region' '--raw' '--report' "
         "'--report-format' '--report-file' '--recursive'"},
        {{"-s", "--report-f"}, "option '--report-f' is ambiguous"},
        {{"-s", "--report-format=xml"}, "option '--report-format' takes text or json"},
        {{"-s", "--report-file=r", "a"}, "give --report-format=json with it"},
        {{"-s", "--label="}, "option '--label' needs a non-empty value"},
        {{"-s", "--repo=some"}, "option '--report' takes no value but 'all'"},
        {{"-s", "--ver"}, "option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
        {{"-s", "--out=x"},
         "option '--out' is ambiguous; possibilities: '--output' '--output-dir'"},
        {{"-s", "--to-", "a"}, "option '--to-' is ambiguous"},
        {{"-s", "--to", "a"}, "option '--to': unknown set 'a'"},
        {{"--from", "gbk"}, "no direction"},
        {{"-s", "--from", "gbk", "--window-format"}, "--window-format writes"},
        {{"-s", "--rawer"}, "unknown option '--rawer'"},
        {{"-s", "--bogus=1"}, "unknown option '--bogus'"},
        {{"-sx"}, "unknown option '-x'"},
        {{"--raw", "-xs"}, "unknown option '-x'"},
        {{"-s", "-o", "-", "-d", "dir", "a"}, "-o and -d exclude each other"},
        {{"-s", "--in-place", "-o", "-", "a"}, "no -o or -d with it"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = Parse(c.args);
        const ByteString shown = ::testing::PrintToString(c.args);
        // An EXPECT is enough here, as the options are not dereferenced; the remaining rows are
        // checked even when one is wrongly accepted.
        EXPECT_FALSE(parsed.options.has_value()) << shown;
        // The full message is printed on a mismatch, so the new wording can be read from the
        // failure.
        EXPECT_NE(parsed.error.find(c.error), ByteString::npos) << shown << ": " << parsed.error;
        // An error has to stay on one line, also the one that lists the possibilities of an
        // ambiguous option.
        EXPECT_EQ(parsed.error.find('\n'), ByteString::npos) << shown;
    }
}

}  // namespace
}  // namespace ziqiao::cli
