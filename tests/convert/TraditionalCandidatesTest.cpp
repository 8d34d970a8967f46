/*
 * Checks the table of GB hanzi that have several traditional forms, first as data and then through
 * its lookup. The data tests walk the whole table and hold it against GBTOBIG and against iconv's
 * code sets, which know nothing of how the table was made. The lookup tests then try a few known
 * hanzi and each 16-bit code. The two tests that need iconv skip themselves where the build has
 * none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "convert/TraditionalCandidates.h"
#include "tests/convert/TableFiles.h"

namespace {

using namespace ziqiao::test;
using ziqiao::AllTraditionalCandidates;
using ziqiao::FindTraditionalCandidates;
using ziqiao::TraditionalCandidates;

// Copies the listed codes into a vector of plain unsigned, so that gtest can compare and print
// them.
std::vector<unsigned> CandidatesOf(const TraditionalCandidates& entry) {
    const auto list = entry.List();
    return {list.begin(), list.end()};
}

TEST(TraditionalCandidatesTest, EntriesAreGbHanziInAscendingOrder) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    ASSERT_GT(AllTraditionalCandidates().size(), 100u);
    // Starting from 0 and asking for strictly more each time rules out duplicates as well as
    // disorder.
    unsigned previous = 0;
    for (const auto& entry : AllTraditionalCandidates()) {
        EXPECT_GT(entry.gbCode, previous) << Hex(entry.gbCode);
        // The hanzi of GB2312 begin at 0xB0A1; the rows below hold symbols and letters.
        EXPECT_GE(entry.gbCode, 0xB0A1u) << Hex(entry.gbCode);
        EXPECT_TRUE(Gb2312Codes().Contains(entry.gbCode)) << Hex(entry.gbCode);
        previous = entry.gbCode;
    }
}

TEST(TraditionalCandidatesTest, WrittenIsWhatGbToBig5HoldsAndACandidate) {
    for (const auto& entry : AllTraditionalCandidates()) {
        SCOPED_TRACE(Hex(entry.gbCode));
        // Compared as text so that a failure prints both codes in hex.
        EXPECT_EQ(Hex(entry.written), Hex(GbToBig5(entry.gbCode)));
        const auto candidates = CandidatesOf(entry);
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), entry.written), candidates.end());
    }
}

TEST(TraditionalCandidatesTest, CandidatesAreSeveralAscendingBig5Codes) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    for (const auto& entry : AllTraditionalCandidates()) {
        SCOPED_TRACE(Hex(entry.gbCode));
        const auto candidates = CandidatesOf(entry);
        EXPECT_GE(candidates.size(), 2u);
        EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
        // In a sorted list equal codes stand side by side, so finding no such pair means strictly
        // ascending.
        EXPECT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end());
        // Nothing after the first zero.
        EXPECT_EQ(std::find(std::begin(entry.candidates), std::end(entry.candidates), 0) -
                      std::begin(entry.candidates),
                  static_cast<std::ptrdiff_t>(candidates.size()));
        for (unsigned code : candidates)
            EXPECT_TRUE(InBig5Reading(code) && Big5Codes().Contains(code)) << Hex(code);
    }
}

TEST(TraditionalCandidatesTest, KnownWordDependentHanzi) {
    struct Case {
        const char* what;
        unsigned gbCode;
        unsigned written;
        std::vector<unsigned> candidates;
    };
    const Case cases[] = {
        {"发: 發 or 髮", 0xB7A2, 0xB56F, {0xB56F, 0xBE76}},
        {"钟: 鐘 or 鍾", 0xD6D3, 0xC4C1, {0xC1E9, 0xC4C1}},
        {"后 itself or 後", 0xBAF3, 0xA65A, {0xA65A, 0xABE1}},
        {"里 itself or 裡", 0xC0EF, 0xA8BD, {0xA8BD, 0xB8CC}},
        {"台 itself, 臺, 颱 or 檯", 0xCCA8, 0xA578, {0xA578, 0xBB4F, 0xBBE4, 0xC269}},
        {"游 itself or 遊", 0xD3CE, 0xB4E5, {0xB4E5, 0xB943}},
        {"布 itself or 佈", 0xB2BC, 0xA5AC, {0xA5AC, 0xA747}},
        {"签: 簽 or 籤", 0xC7A9, 0xC3B1, {0xC3B1, 0xC5D2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TraditionalCandidates* entry = FindTraditionalCandidates(c.gbCode);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Hex(entry->written), Hex(c.written));
        EXPECT_EQ(CandidatesOf(*entry), c.candidates);
    }
}

TEST(TraditionalCandidatesTest, HanziWithOneFormAreAbsent) {
    EXPECT_EQ(FindTraditionalCandidates(0xB9FA), nullptr);  // 国: 國 only
    EXPECT_EQ(FindTraditionalCandidates(0xD7C5), nullptr);  // 着: 著 only
    EXPECT_EQ(FindTraditionalCandidates(0xD2BB), nullptr);  // 一
}

// The lookup finds each entry, at its own code only: not the neighbour the
// search lands on for a code between two entries, nor past either end.
TEST(TraditionalCandidatesTest, LookupFindsExactlyTheEntries) {
    const auto all = AllTraditionalCandidates();
    // front() and back() below need at least one entry.
    ASSERT_FALSE(all.empty());
    std::size_t found = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const TraditionalCandidates* entry = FindTraditionalCandidates(code);
        if (entry == nullptr) continue;
        ++found;
        EXPECT_EQ(entry->gbCode, code) << Hex(code);
    }
    // As each hit had the code asked for, an equal count means that no entry was missed and no
    // other code matched.
    EXPECT_EQ(found, all.size());
    // Compares addresses: the lookup must return the table's own element, not an equal copy.
    for (const auto& entry : all) EXPECT_EQ(FindTraditionalCandidates(entry.gbCode), &entry);
    EXPECT_EQ(FindTraditionalCandidates(all.front().gbCode - 1u), nullptr);
    EXPECT_EQ(FindTraditionalCandidates(all.back().gbCode + 1u), nullptr);
    // Equals the first entry's code in its low 16 bits, so a lookup that cut its argument to 16
    // bits would wrongly find it.
    EXPECT_EQ(FindTraditionalCandidates(0x10000u + all.front().gbCode), nullptr);
}

}  // namespace
