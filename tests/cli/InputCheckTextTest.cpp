/*
 * Pins the full wording of the malformed-input message, from bytes fed and the check finished to
 * the text built from it.
 */
#include "cli/InputCheck.h"

#include <gtest/gtest.h>

namespace ziqiao::cli::test {
namespace {

std::span<const unsigned char> AsBytes(const ByteString& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(SourceCheck, TextNamesTheSetThePlaceAndTheOtherDirection) {
    SourceCheck check(ToTraditional);
    // The trail 0x40 is below 0xA1, so both pairs fall outside GB2312 yet are valid BIG5.
    check.Feed(AsBytes("\xA4\x40\xA4\x40"));
    check.Finish();
    EXPECT_EQ(MalformedText(check, ToTraditional),
              "not clean GB2312: 2 places outside it, the first at line 1, column 1 (0xA440); it "
              "is clean BIG5 text, which -s converts");
}

}  // namespace
}  // namespace ziqiao::cli::test
