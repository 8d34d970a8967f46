#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"
#include "tests/support/RecordingMessageBox.h"

// The program's tables, copied into heap blocks of exactly their size so
// that AddressSanitizer catches any read past an end; message boxes are
// recorded, and a plain application base reports escaped failures.
struct FuzzTables {
    FuzzTables() {
        app.m_pszAppName = "ziqiao";
        const ziqiao::ConversionTables linked = ziqiao::FindTables().tables;
        // Both tables must be there.
        if (linked.big5ToGb == nullptr || linked.gbToBig5 == nullptr) std::abort();
        big5ToGb = Copy(linked.big5ToGb, ziqiao::big5_to_gb::kSize);
        gbToBig5 = Copy(linked.gbToBig5, ziqiao::gb_to_big5::kSize);
        both = {big5ToGb.get(), gbToBig5.get()};
    }

    ConversionTable Of(bool simplified) const { return simplified ? both.big5ToGb : both.gbToBig5; }

    static std::unique_ptr<unsigned char[]> Copy(ConversionTable table, std::size_t size) {
        auto copy = std::make_unique_for_overwrite<unsigned char[]>(size);
        std::memcpy(copy.get(), table, size);
        return copy;
    }

    ziqiao::RecordingMessageBox boxes;
    CWinApp app;
    std::unique_ptr<unsigned char[]> big5ToGb, gbToBig5;
    ziqiao::ConversionTables both;
};

inline FuzzTables& Tables() {
    static FuzzTables tables;
    return tables;
}

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            std::abort();     \
        }                     \
    } while (0)
