#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/ConversionTable.h"
#include "tests/convert/TableFiles.h"

namespace {

using namespace ziqiao::test;
namespace b2g = ziqiao::big5_to_gb;
namespace g2b = ziqiao::gb_to_big5;

enum class Table { kBig5ToGb, kGbToBig5 };
constexpr Table B = Table::kBig5ToGb;
constexpr Table G = Table::kGbToBig5;

struct NamedEntry {
    const char* what;
    Table table;
    unsigned code;
    unsigned expected;
    std::optional<std::size_t> offset{};  // where the offset is known beforehand
};

// Entries whose value is known by hand: worked lookups, the examples of each
// rule, the edge cases of the tables and of the converters that read them.
const NamedEntry kNamedEntries[] = {
    // Worked lookups and the ends of the tables, at their byte offsets.
    {"國 -> 国", B, 0xB0EA, 0xB9FA, 6070},
    {"国 -> 國", G, 0xB9FA, 0xB0EA, 3562},
    {"GB ideographic space, the first entry", G, 0xA1A1, 0xA140, 0},
    {"啊, the first hanzi: row 9, column 0", G, 0xB0A1, 0xB0DA, 1692},
    {"FEFE, the last entry of BIGTOGB", B, 0xFEFE, kGbFiller, 35906},
    {"FEFE, the last entry of GBTOBIG", G, 0xFEFE, kBig5Filler, 16542},

    // BIGTOGB: a trail byte 0x7F..0xA0 keeps the pair as it is.
    {"A47F own position", B, 0xA47F, 0xA47F},
    {"A4A0 own position", B, 0xA4A0, 0xA4A0},
    {"A17F own position", B, 0xA17F, 0xA17F},
    {"FEA0 own position", B, 0xFEA0, 0xFEA0},
    // BIGTOGB: positions outside the BIG5 reading.
    {"A3C0 empty", B, 0xA3C0, kGbFiller},
    {"A3E1 empty (the euro sign of code page 950)", B, 0xA3E1, kGbFiller},
    {"A3FE empty", B, 0xA3FE, kGbFiller},
    {"C7FD empty", B, 0xC7FD, kGbFiller},
    {"C8FE empty", B, 0xC8FE, kGbFiller},
    {"F9D6 碁, an addition", B, 0xF9D6, kGbFiller},
    {"F9DA 恒, an addition GBTOBIG writes, back to 恒", B, 0xF9DA, 0xBAE3},
    {"F9FE ▓, an addition GBTOBIG writes for 〓, back to 〓", B, 0xF9FE, 0xA1FE},
    {"F9FD, an addition GBTOBIG never writes", B, 0xF9FD, kGbFiller},
    {"FA40 user-defined", B, 0xFA40, kGbFiller},
    // BIGTOGB: the character itself where GB2312 has it.
    {"BIG5 ideographic space", B, 0xA140, 0xA1A1},
    {"、", B, 0xA142, 0xA1A2},
    {"一", B, 0xA440, 0xD2BB},
    {"台 stays 台", B, 0xA578, 0xCCA8},
    {"体 stays 体", B, 0xCA5E, 0xCCE5},
    {"後 stays 後, not 后", B, 0xABE1, 0xE1E1},
    {"乾 stays 乾, not 干", B, 0xB0AE, 0xC7AC},
    {"於 stays 於, not 于", B, 0xA9F3, 0xECB6},
    {"著 stays 著", B, 0xB5DB, 0xD6F8},
    {"々", B, 0xC6A4, 0xA1A9},
    {"ぁ", B, 0xC6A5, 0xA4A1},
    {"Д", B, 0xC7B1, 0xA7A5},
    {"①", B, 0xC7E9, 0xA2D9},
    {"⑴", B, 0xC7F3, 0xA2C5},
    {"⊙ read as code page 950 reads it", B, 0xA1F3, 0xA1D1},
    {"～ read as code page 950 reads it", B, 0xA1E3, 0xA1AB},
    {"￥ read as code page 950 reads it", B, 0xA244, 0xA3A4},
    {"￠ read as code page 950 reads it", B, 0xA246, 0xA1E9},
    {"￡ read as code page 950 reads it", B, 0xA247, 0xA1EA},
    // BIGTOGB: the simplified form.
    {"臺 -> 台", B, 0xBB4F, 0xCCA8},
    {"體 -> 体", B, 0xC5E9, 0xCCE5},
    {"發 -> 发", B, 0xB56F, 0xB7A2},
    {"髮 -> 发", B, 0xBE76, 0xB7A2},
    {"裡 -> 里", B, 0xB8CC, 0xC0EF},
    {"萬 -> 万", B, 0xB855, 0xCDF2},
    // BIGTOGB: variants the mainland writes with another character, as
    // OpenCC's character conversion gives them.
    {"遊 -> 游", B, 0xB943, 0xD3CE},
    {"週 -> 周", B, 0xB667, 0xD6DC},
    {"佔 -> 占", B, 0xA6FB, 0xD5BC},
    {"佈 -> 布", B, 0xA747, 0xB2BC},
    {"汙 -> 污", B, 0xA6BE, 0xCEDB},
    {"槓 -> 杠", B, 0xBA62, 0xB8DC},
    {"籤 -> 签", B, 0xC5D2, 0xC7A9},
    {"燬 -> 毁", B, 0xC0EC, 0xBBD9},
    {"侷 -> 局", B, 0xAB5D, 0xBED6},
    {"鑑 -> 鉴", B, 0xC5B2, 0xBCF8},
    {"箇 -> 个", B, 0xBAE7, 0xB8F6},
    {"淨 -> 净", B, 0xB262, 0xBEBB},
    {"殭 -> 僵", B, 0xED4C, 0xBDA9},
    {"嚮 -> 向", B, 0xC251, 0xCFF2},
    {"託 -> 托", B, 0xB055, 0xCDD0},
    {"洩 -> 泄", B, 0xACAA, 0xD0B9},
    {"嚐 -> 尝", B, 0xC07C, 0xB3A2},
    {"稜 -> 棱", B, 0xB857, 0xC0E2},
    {"歎 -> 叹", B, 0xBCDB, 0xCCBE},
    {"蒐 -> 搜", B, 0xBB60, 0xCBD1},
    {"樑 -> 梁", B, 0xBCD9, 0xC1BA},
    {"僱 -> 雇", B, 0xB9B5, 0xB9CD},
    {"倖 -> 幸", B, 0xADC6, 0xD0D2},
    {"弔 -> 吊", B, 0xA4DD, 0xB5F5},
    {"朮 -> 术", B, 0xA5BA, 0xCAF5},
    {"亙 -> 亘", B, 0xA5E5, 0xD8A8},
    {"兇 -> 凶", B, 0xA5FB, 0xD0D7},
    {"昇 -> 升", B, 0xAA40, 0xC9FD},
    {"臥 -> 卧", B, 0xAAD7, 0xCED4},
    {"盃 -> 杯", B, 0xACD7, 0xB1AD},
    {"祕 -> 秘", B, 0xAFA6, 0xC3D8},
    {"唸 -> 念", B, 0xB0E1, 0xC4EE},
    {"崑 -> 昆", B, 0xB158, 0xC0A5},
    {"淒 -> 凄", B, 0xB259, 0xC6E0},
    {"絃 -> 弦", B, 0xB2CD, 0xCFD2},
    // BIGTOGB: where OpenCC and Unihan disagree, the listed choice.
    {"鉅 -> 巨, not 钜", B, 0xB964, 0xBEDE},
    {"鹼 -> 碱, not 硷", B, 0xC650, 0xBCEE},
    {"鏇 -> 镟, not 旋", B, 0xF361, 0xEFE0},
    // BIGTOGB: an equivalent symbol.
    {"≦ -> ≤", B, 0xA1D8, 0xA1DC},
    {"≧ -> ≥", B, 0xA1D9, 0xA1DD},
    {"⊕ -> ＋", B, 0xA1F2, 0xA3AB},
    {"▁ -> ＿", B, 0xA262, 0xA3DF},
    {"small colon -> ：", B, 0xA152, 0xA3BA},
    {"small question mark -> ？", B, 0xA153, 0xA3BF},
    {"small exclamation mark -> ！", B, 0xA154, 0xA3A1},
    {"︵ -> GBK A6E0", B, 0xA15F, 0xA6E0},
    // BIGTOGB: no counterpart.
    {"伕", B, 0xA5ED, kGbFiller},
    {"ヾ", B, 0xC6A1, kGbFiller},
    {"ゝ", B, 0xC6A2, kGbFiller},
    {"ゞ", B, 0xC6A3, kGbFiller},

    // GBTOBIG: the character itself where BIG5 has it.
    {"、", G, 0xA1A2, 0xA142},
    {"台 stays 台, not 臺", G, 0xCCA8, 0xA578},
    {"体 stays 体, not 體", G, 0xCCE5, 0xCA5E},
    {"后 stays 后, not 後", G, 0xBAF3, 0xA65A},
    {"里 stays 里", G, 0xC0EF, 0xA8BD},
    {"干 stays 干", G, 0xB8C9, 0xA47A},
    {"面 stays 面", G, 0xC3E6, 0xADB1},
    {"云 stays 云", G, 0xD4C6, 0xA4AA},
    {"万 stays 万", G, 0xCDF2, 0xC945},
    {"ぁ into the block", G, 0xA4A1, 0xC6A5},
    {"恒 -> the addition F9DA", G, 0xBAE3, 0xF9DA},
    // GBTOBIG: the traditional form.
    {"发 -> 發", G, 0xB7A2, 0xB56F},
    {"钟 -> 鐘", G, 0xD6D3, 0xC4C1},
    {"着 -> 著", G, 0xD7C5, 0xB5DB},
    {"卧 -> 臥", G, 0xCED4, 0xAAD7},
    {"麽 -> 麼", G, 0xF7E1, 0xBBF2},
    {"亘 -> 亙", G, 0xD8A8, 0xA5E5},
    {"滟 -> 灩", G, 0xE4D9, 0xF9D0},
    {"碱 -> 鹼", G, 0xBCEE, 0xC650},
    {"幺 -> 么, the Taiwan form", G, 0xE7DB, 0xA45C},
    {"签 -> 簽, not 籤", G, 0xC7A9, 0xC3B1},
    {"脏 -> 臟, not 髒", G, 0xD4E0, 0xC5A6},
    // GBTOBIG: an equivalent symbol.
    {"㈠ -> 一", G, 0xA2E5, 0xA440},
    {"㈡ -> 二", G, 0xA2E6, 0xA447},
    {"㈢ -> 三", G, 0xA2E7, 0xA454},
    {"㈣ -> 四", G, 0xA2E8, 0xA57C},
    {"㈤ -> 五", G, 0xA2E9, 0xA4AD},
    {"㈥ -> 六", G, 0xA2EA, 0xA4BB},
    {"㈦ -> 七", G, 0xA2EB, 0xA443},
    {"㈧ -> 八", G, 0xA2EC, 0xA44B},
    {"㈨ -> 九", G, 0xA2ED, 0xA445},
    {"㈩ -> 十", G, 0xA2EE, 0xA451},
    {"━ -> ─", G, 0xA9A5, 0xA277},
    {"┃ -> │", G, 0xA9A7, 0xA278},
    {"┏ -> ┌", G, 0xA9B3, 0xA27A},
    {"┓ -> ┐", G, 0xA9B7, 0xA27B},
    {"┗ -> └", G, 0xA9BB, 0xA27C},
    {"┛ -> ┘", G, 0xA9BF, 0xA27D},
    {"┣ -> ├", G, 0xA9C7, 0xA275},
    {"┫ -> ┤", G, 0xA9CF, 0xA274},
    {"┳ -> ┬", G, 0xA9D7, 0xA273},
    {"┻ -> ┴", G, 0xA9DF, 0xA272},
    {"╋ -> ┼", G, 0xA9EF, 0xA271},
    {"［ -> 〔", G, 0xA3DB, 0xA165},
    {"］ -> 〕", G, 0xA3DD, 0xA166},
    {"〓 -> the addition F9FE", G, 0xA1FE, 0xF9FE},
    // GBTOBIG: no counterpart.
    {"丨", G, 0xD8AD, kBig5Filler},
    // GBTOBIG: positions GB2312 leaves empty.
    {"D7FA inside a hanzi row", G, 0xD7FA, kBig5Filler},
    {"A6E0 -> ︵", G, 0xA6E0, 0xA15F},
    {"A6EC, which GBK leaves unassigned", G, 0xA6EC, kBig5Filler},
    {"A6ED, which GBK leaves unassigned", G, 0xA6ED, kBig5Filler},
    {"A6F3, which GBK leaves unassigned", G, 0xA6F3, kBig5Filler},
    {"FAA1 -> the first user-defined code", G, 0xFAA1, 0xFA40},
    {"FADF -> FA7E", G, 0xFADF, 0xFA7E},
    {"FAE0 -> FAA1", G, 0xFAE0, 0xFAA1},
    {"FBA1 -> FAC0", G, 0xFBA1, 0xFAC0},
    {"FDFE -> FC7D", G, 0xFDFE, 0xFC7D},
    {"FEE1: the row FE holds the filler throughout", G, 0xFEE1, kBig5Filler},
    {"FEA1: the row FE holds the filler throughout", G, 0xFEA1, kBig5Filler},
};

// Collects findings over a whole table and reports the first few.
class Findings {
public:
    void Add(std::string finding) {
        if (list_.size() < 10) list_.push_back(std::move(finding));
        ++count_;
    }
    std::size_t Count() const { return count_; }
    std::string Report() const {
        std::string text;
        for (const auto& finding : list_) text += "\n  " + finding;
        if (count_ > list_.size()) text += "\n  ...";
        return text;
    }

private:
    std::vector<std::string> list_;
    std::size_t count_ = 0;
};

std::vector<unsigned> Big5Positions() {
    std::vector<unsigned> codes;
    for (unsigned lead = b2g::kFirstLead; lead <= b2g::kLastLead; ++lead)
        for (unsigned trail = b2g::kFirstTrail; trail <= b2g::kLastTrail; ++trail)
            codes.push_back(lead << 8 | trail);
    return codes;
}

std::vector<unsigned> GbPositions() {
    std::vector<unsigned> codes;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        if (g2b::HasRow(lead))
            for (unsigned trail = g2b::kFirstTrail; trail <= g2b::kLastTrail; ++trail)
                codes.push_back(lead << 8 | trail);
    return codes;
}

bool IsGbHanzi(unsigned code) { return code >= 0xB0A1 && Gb2312Codes().Contains(code); }

// Every test reads the committed files at their layouts' sizes (35,908 and
// 16,544 bytes, held by the layouts' own static_asserts).
class ConversionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Big5ToGbTable().size(), b2g::kSize);
        ASSERT_EQ(GbToBig5Table().size(), g2b::kSize);
    }
};

TEST_F(ConversionTableTest, NamedEntries) {
    for (const auto& entry : kNamedEntries) {
        SCOPED_TRACE(entry.what);
        const bool big5 = entry.table == B;
        const std::size_t offset = big5 ? b2g::Offset(entry.code >> 8, entry.code & 0xFF)
                                        : g2b::Offset(entry.code >> 8, entry.code & 0xFF);
        if (entry.offset) {
            EXPECT_EQ(offset, *entry.offset);
        }
        const auto& table = big5 ? Big5ToGbTable() : GbToBig5Table();
        EXPECT_EQ(Hex(EntryAt(table, offset)), Hex(entry.expected)) << "at " << Hex(entry.code);
    }
}

TEST_F(ConversionTableTest, NoEntryHoldsAZeroByte) {
    for (const auto* table : {&Big5ToGbTable(), &GbToBig5Table()}) {
        const auto zero = std::find(table->begin(), table->end(), 0);
        EXPECT_TRUE(zero == table->end()) << "zero byte at offset " << (zero - table->begin());
    }
}

TEST_F(ConversionTableTest, TrailBytes7FToA0KeepTheirOwnPosition) {
    Findings findings;
    for (unsigned lead = b2g::kFirstLead; lead <= b2g::kLastLead; ++lead) {
        for (unsigned trail = 0x7F; trail <= 0xA0; ++trail) {
            const unsigned code = lead << 8 | trail;
            if (Big5ToGb(code) != code) findings.Add(Hex(code) + " -> " + Hex(Big5ToGb(code)));
        }
    }
    EXPECT_EQ(findings.Count(), 0u) << findings.Report();
}

// The reference sets the invariants below rest on must themselves be right.
TEST_F(ConversionTableTest, ReferenceCodeSetsAreComplete) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    EXPECT_EQ(Gb2312Codes().Size(), 7445u);
    std::size_t reading = 0;
    for (unsigned code : Big5Positions()) {
        if (!InBig5Reading(code)) continue;
        ++reading;
        EXPECT_TRUE(Big5Codes().Contains(code)) << Hex(code) << " unknown to iconv";
    }
    EXPECT_EQ(reading, 13710u);
    for (unsigned code = 0xA6E0; code <= 0xA6F5; ++code)
        EXPECT_EQ(GbkCodes().Contains(code), code != 0xA6EC && code != 0xA6ED && code != 0xA6F3)
            << Hex(code);
}

TEST_F(ConversionTableTest, EveryBig5ToGbEntryIsAGb2312CodeOrTheFiller) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    Findings findings;
    std::size_t verticalForms = 0;
    for (unsigned code : Big5Positions()) {
        const unsigned trail = code & 0xFF;
        if (trail >= 0x7F && trail <= 0xA0) continue;  // own positions, tested above
        const unsigned entry = Big5ToGb(code);
        if (!InBig5Reading(code)) {
            // The two additions GBTOBIG writes read back; the round trip tests them.
            const bool readBack = code == 0xF9DA || code == 0xF9FE;
            if (entry != kGbFiller && !readBack)
                findings.Add("empty " + Hex(code) + " -> " + Hex(entry));
            continue;
        }
        if (entry >= 0xA6E0 && entry <= 0xA6F5 && GbkCodes().Contains(entry)) {
            ++verticalForms;
            continue;
        }
        const bool gb2312 = (entry >> 8) >= 0xA1 && (entry >> 8) <= 0xF7 &&
                            (entry & 0xFF) >= 0xA1 && Gb2312Codes().Contains(entry);
        if (entry != kGbFiller && !gb2312) findings.Add(Hex(code) + " -> " + Hex(entry));
    }
    EXPECT_EQ(findings.Count(), 0u) << findings.Report();
    EXPECT_EQ(verticalForms, 19u);
}

TEST_F(ConversionTableTest, EveryGbToBig5EntryIsABig5CodeOrTheFiller) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    // GB2312 0xFAA1..0xFDFE in order onto BIG5 0xFA40.. in BIG5 order.
    std::vector<unsigned> userDefined;
    for (unsigned lead = 0xFA; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (IsBig5Trail(trail)) userDefined.push_back(lead << 8 | trail);
    std::size_t nextUserDefined = 0;

    Findings findings;
    for (unsigned code : GbPositions()) {
        const unsigned entry = GbToBig5(code);
        const bool big5 = InBig5Reading(entry) && Big5Codes().Contains(entry);
        if (Gb2312Codes().Contains(code)) {
            const bool addition =
                (code == 0xBAE3 && entry == 0xF9DA) || (code == 0xA1FE && entry == 0xF9FE);
            if (entry != kBig5Filler && !big5 && !addition)
                findings.Add(Hex(code) + " -> " + Hex(entry));
        } else if (code >= 0xA6E0 && code <= 0xA6F5) {
            // The reverse of the vertical forms of BIGTOGB, or the filler.
            if (entry != kBig5Filler && !(big5 && Big5ToGb(entry) == code))
                findings.Add("vertical " + Hex(code) + " -> " + Hex(entry));
        } else if ((code >> 8) >= 0xFA && (code >> 8) <= 0xFD) {
            const unsigned expected = userDefined.at(nextUserDefined++);
            if (entry != expected)
                findings.Add("user-defined " + Hex(code) + " -> " + Hex(entry) + ", not " +
                             Hex(expected));
        } else if (entry != kBig5Filler) {
            findings.Add("empty " + Hex(code) + " -> " + Hex(entry));
        }
    }
    EXPECT_EQ(findings.Count(), 0u) << findings.Report();
    EXPECT_EQ(nextUserDefined, 376u);
    EXPECT_EQ(userDefined.at(375), 0xFC7Du);
}

// GB2312 text converted to BIG5 and back comes out as it went in, apart from
// the filler and these hanzi.
TEST_F(ConversionTableTest, GbHanziComeBackThroughBig5) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    const std::set<unsigned> exceptions = {
        0xD7C5,  // 着 -> 著 -> 著, which GB2312 has too
        0xDBE0,  // 坂 -> 阪 -> 阪, which GB2312 has too
        0xDFE5,  // 咤 -> 吒 -> 吒, which GB2312 has too
        0xE2C5,  // 馀 -> 餘 -> 余, the usual simplified form of 餘
        0xE4C9,  // 渖 -> 瀋 -> 沈 (沈阳)
        0xEFF1,  // 锺 -> 鍾 -> 钟, the usual simplified form of 鍾
        0xBCEF,  // 硷 -> 鹼 -> 碱, the usual simplified form of 鹼
        0xDAD1,  // 谘 -> 諮 -> 咨 (咨询)
        0xE7DB,  // 幺 -> 么 -> 么, which GB2312 has too
        0xEED2,  // 钜 -> 鉅 -> 巨 (巨款)
        0xF6D3,  // 鲇 -> 鯰 -> 鲶, which GB2312 has too
        0xF7E1,  // 麽 -> 麼 -> 么, the usual simplified form of 麼
    };
    std::set<unsigned> changed;
    std::size_t hanzi = 0, back = 0;
    for (unsigned code : GbPositions()) {
        if (!IsGbHanzi(code)) continue;
        ++hanzi;
        const unsigned big5 = GbToBig5(code);
        if (big5 == kBig5Filler) continue;
        if (Big5ToGb(big5) == code)
            ++back;
        else
            changed.insert(code);
    }
    EXPECT_EQ(hanzi, 6763u);
    EXPECT_GE(back, 6400u);
    std::string report;
    // Appended piece by piece: `" " + std::string` trips GCC 12's -Wrestrict
    // false positive at -O3 (GCC bug 105651).
    for (unsigned code : changed)
        if (!exceptions.count(code))
            report.append(" ")
                .append(Hex(code))
                .append("->")
                .append(Hex(GbToBig5(code)))
                .append("->")
                .append(Hex(Big5ToGb(GbToBig5(code))));
    for (unsigned code : exceptions)
        if (!changed.count(code)) report.append(" ").append(Hex(code)).append(" comes back now");
    EXPECT_EQ(report, "");
}

// Every GB2312 character that GBTOBIG writes as a real code converts back
// to a character, not the filler: what the program writes to BIG5 is never
// lost on the way back (which character, for hanzi, the test above pins).
TEST_F(ConversionTableTest, EveryGb2312CharacterConvertsThereAndBack) {
    if (!kHaveIconv) GTEST_SKIP() << kNoIconv;
    Findings lost;
    std::size_t characters = 0, written = 0;
    for (unsigned code : GbPositions()) {
        if (!Gb2312Codes().Contains(code)) continue;
        ++characters;
        const unsigned big5 = GbToBig5(code);
        if (big5 == kBig5Filler) continue;
        ++written;
        if (Big5ToGb(big5) == kGbFiller) lost.Add(Hex(code) + " -> " + Hex(big5) + " -> filler");
    }
    EXPECT_EQ(characters, 7445u);
    // The generator's 327 fillers, and the ideographic space, the filler's own code.
    EXPECT_EQ(written, 7445u - 327u - 1u);
    EXPECT_EQ(lost.Count(), 0u) << lost.Report();
}

// BIG5 text converted to GB2312 and back loses the distinctions merged into
// one simplified form.
TEST_F(ConversionTableTest, Big5ThroughGbLosesTheMergedForms) {
    EXPECT_EQ(Hex(GbToBig5(Big5ToGb(0xBE76))), Hex(0xB56F));  // 髮 -> 发 -> 發
    EXPECT_EQ(Hex(GbToBig5(Big5ToGb(0xB0EA))), Hex(0xB0EA));  // 國 -> 国 -> 國
    EXPECT_EQ(Hex(GbToBig5(Big5ToGb(0xABE1))), Hex(0xABE1));  // 後 -> 後 -> 後
}

}  // namespace
