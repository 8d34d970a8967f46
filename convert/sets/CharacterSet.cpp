/*
 * Turns set names into SetId values and back, and picks the converter for a set. One table serves
 * both directions: FindSet searches it for any alias, while SetName takes the first row of a set.
 * MakeDecoder and MakeEncoder first ask Tables for a double-byte set, and a null answer leads them
 * to the UTF-8 or UTF-16 converters.
 */
#include "convert/sets/CharacterSet.h"

#include <algorithm>
#include <cctype>

#include "convert/sets/SetTables.h"

namespace ziqiao {
namespace {

struct Name {
    const char* name;
    SetId set;
};

// The first name of each set is iconv's; the rest are the aliases in use.
constexpr Name kNames[] = {
    {"big5", SetId::Big5},
    {"big-5", SetId::Big5},
    {"cn-big5", SetId::Big5},
    {"csbig5", SetId::Big5},
    {"cp950", SetId::Cp950},
    {"ms950", SetId::Cp950},
    {"windows-950", SetId::Cp950},
    {"big5-hkscs", SetId::Big5Hkscs},
    {"big5hkscs", SetId::Big5Hkscs},
    {"hkscs", SetId::Big5Hkscs},
    {"gb2312", SetId::Gb2312},
    {"euc-cn", SetId::Gb2312},
    {"euccn", SetId::Gb2312},
    {"csgb2312", SetId::Gb2312},
    {"gbk", SetId::Gbk},
    {"cp936", SetId::Gbk},
    {"ms936", SetId::Gbk},
    {"windows-936", SetId::Gbk},
    {"gb18030", SetId::Gb18030},
    {"utf-8", SetId::Utf8},
    {"utf8", SetId::Utf8},
    {"utf-16", SetId::Utf16},
    {"utf16", SetId::Utf16},
};

}  // namespace

// The comparison is exact once the copy is lowered, so "GBK" finds "gbk", and a row of kNames with
// a capital would match nothing.
std::optional<SetId> FindSet(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Name& n : kNames)
        if (lower == n.name) return n.set;
    return std::nullopt;
}

const char* SetName(SetId set) {
    // The first row wins, so row order matters: with "cp936" above "gbk", Gbk would be printed as
    // cp936.
    for (const Name& n : kNames)
        if (n.set == set) return n.name;
    return "?";
}

// Gives one name for each entry of kAllSets, in that order, with single spaces between; the
// aliases do not appear.
std::string SetNames() {
    std::string out;
    for (SetId set : kAllSets) {
        if (!out.empty()) out += ' ';
        out += SetName(set);
    }
    return out;
}

bool IsUnicode(SetId set) { return set == SetId::Utf8 || set == SetId::Utf16; }

bool IsTraditionalSet(SetId set) {
    return set == SetId::Big5 || set == SetId::Cp950 || set == SetId::Big5Hkscs;
}

namespace {

// Null means that the set has no double-byte tables, which both factories below take as a Unicode
// set.
const DoubleByteSet* Tables(SetId set) {
    switch (set) {
        case SetId::Big5:
            return &Big5Set();
        case SetId::Cp950:
            return &Cp950Set();
        case SetId::Big5Hkscs:
            return &Big5HkscsSet();
        case SetId::Gb2312:
            return &Gb2312Set();
        case SetId::Gbk:
            return &GbkSet();
        case SetId::Gb18030:
            return &Gb18030Set();
        case SetId::Utf8:
        case SetId::Utf16:
            break;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<Decoder> MakeDecoder(SetId set) {
    if (const DoubleByteSet* tables = Tables(set)) return tables->MakeDecoder();
    // Whatever has no tables and is not UTF-8 ends as UTF-16, so a new SetId needs its case in
    // Tables.
    return set == SetId::Utf8 ? MakeUtf8Decoder() : MakeUtf16Decoder();
}

std::unique_ptr<Encoder> MakeEncoder(SetId set) {
    if (const DoubleByteSet* tables = Tables(set)) return tables->MakeEncoder();
    return set == SetId::Utf8 ? MakeUtf8Encoder() : MakeUtf16Encoder();
}

}  // namespace ziqiao
