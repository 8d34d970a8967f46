#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tests/cli/CliTestSupport.h"

namespace ziqiao::cli::test {
namespace {

// The locale a case runs in, for the process as the program sets it.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr)) {
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool Set() const { return m_set; }

private:
    std::string m_saved;
    bool m_set = false;
};

// 发 0xB7A2, whose traditional form depends on the word; 0xC94E, a code
// BIG5 readers know as 冇 but which the tables leave empty; 0xA1A7 ¨, a
// GB2312 symbol that BIG5 lacks.
TEST(Report, ShowsCharactersWhereTheLocaleCanWriteThem) {
    const ByteString fa = "\xB7\xA2";
    struct Case {
        const char* locale;
        std::vector<ByteString> args;
        ByteString input;
        ByteString err;
    };
    const Case cases[] = {
        {"C.UTF-8",
         {"-s", "--report"},
         "a\xC9\x4E",
         "<stdin>:1:2: 冇 0xC94E -> filler\n<stdin>: 1 character lost to the filler\n"},
        {"C",
         {"-s", "--report"},
         "a\xC9\x4E",
         "<stdin>:1:2: 0xC94E -> filler\n"
         "<stdin>: 1 character lost to the filler\n"},
        {"C.UTF-8",
         {"-t", "--report=all"},
         fa + "\xA1\xA7",
         "<stdin>:1:1: 发 0xB7A2 -> 發 0xB56F, depends on the word: 發 髮\n"
         "<stdin>:1:3: ¨ 0xA1A7 -> filler\n"
         "<stdin>: 1 character lost to the filler, 1 whose form depends on the word\n"},
        {"C",
         {"-t", "--report=all"},
         fa,
         "<stdin>:1:1: 0xB7A2 -> 0xB56F, depends on the word: 0xB56F 0xBE76\n"
         "<stdin>: 0 characters lost to the filler, 1 whose form depends on the word\n"},
        // Without =all only the losses are listed; both are still counted.
        {"C.UTF-8",
         {"-t", "--report"},
         fa + fa + "\n\xA1\xA7",
         "<stdin>:2:1: ¨ 0xA1A7 -> filler\n"
         "<stdin>: 1 character lost to the filler, 2 whose form depends on the word\n"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        // The program writes UTF-8 to the console, whatever the locale.
        if (std::string(c.locale) != "C.UTF-8") continue;
#else
        const LocaleScope locale(c.locale);
        ASSERT_TRUE(locale.Set()) << c.locale;
#endif
        const CliResult r = RunWith(c.args, c.input);
        EXPECT_EQ(r.status, kSuccess);
        EXPECT_EQ(r.err, c.err) << c.locale << " " << ::testing::PrintToString(c.args);
    }
}

}  // namespace
}  // namespace ziqiao::cli::test
