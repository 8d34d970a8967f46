#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/ConverterApp.h"
#include "platform/MessageBox.h"

// The program's tables, copied into heap blocks of exactly their size so
// that AddressSanitizer catches any read past an end; and an application
// object that hands them out, with message boxes recorded.
struct FuzzTables {
    FuzzTables() {
        app.m_pszAppName = "ziqiao";
        app.m_hInstance = &ziqiao::ExecutableResources();
        app.LoadTables();
        big5ToGb = Copy(app.m_pBig5ToGbTable, ziqiao::big5_to_gb::kSize);
        gbToBig5 = Copy(app.m_pGbToBig5Table, ziqiao::gb_to_big5::kSize);
        app.m_pBig5ToGbTable = big5ToGb.get();
        app.m_pGbToBig5Table = gbToBig5.get();
        if (!boxes.shown.empty()) std::abort();  // both tables must be there
    }

    static std::unique_ptr<unsigned char[]> Copy(ConversionTable table, std::size_t size) {
        auto copy = std::make_unique_for_overwrite<unsigned char[]>(size);
        std::memcpy(copy.get(), table, size);
        return copy;
    }

    ziqiao::RecordingMessageBox boxes;
    CConverterApp app;
    std::unique_ptr<unsigned char[]> big5ToGb, gbToBig5;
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
