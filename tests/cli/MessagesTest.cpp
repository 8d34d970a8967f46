#include "cli/Messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/support/SystemWords.h"

namespace ziqiao::cli {
namespace {

TEST(Messages, FormatPutsEachValueInTurnAndLeavesTheirBytesAlone) {
    struct Case {
        const char* text;
        std::initializer_list<ByteString> values;
        ByteString expected;
    };
    // Surplus values are dropped, and a marker with no value left stays as %s.
    const Case cases[] = {
        {"%s left as it was", {"a.txt"}, "a.txt left as it was"},
        {"at line %s, column %s (%s)", {"3", "14", "0xA1"}, "at line 3, column 14 (0xA1)"},
        // A name that holds "%s" is not filled in again.
        {"%s: %s", {"100%s", "x"}, "100%s: x"},
        {"no value", {"unused"}, "no value"},
        {"%s and %s", {"one"}, "one and %s"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.text, c.values), c.expected) << c.text;
}

TEST(Messages, SystemCauseIsTheSystemsWords) {
    for (const int err : {ENOENT, EACCES, EISDIR, ENOSPC, ENOTDIR, 0, 99999})
        EXPECT_EQ(SystemCause(err), testing::SystemWords(err)) << err;
#ifdef _WIN32
    // Not the C runtime's English where the system has words of its own.
    for (const int err : {ENOENT, EACCES, ENOSPC})
        EXPECT_NE(SystemCause(err), std::strerror(err)) << err;
#endif
}

}  // namespace
}  // namespace ziqiao::cli
