// The window's whole run, file to file: the target holds exactly the plain
// split-convert-join of the source, and success is reported once.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/WinApp.h"
#include "fuzz/FuzzTables.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FixedTables.h"
#include "tests/support/ReferenceScan.h"
#include "text/ConverterCore.h"

namespace {
// One folder for the whole fuzzing run, removed when the process exits.
const ByteString& Folder() {
    static const TempDir folder;
    return folder.path();
}
}  // namespace

// The first byte gives only the direction, by its lowest bit: 0x03 runs to simplified, 0x02 to
// traditional. A one-byte input is still a run, over an empty source file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FuzzTables& tables = Tables();
    const bool simplified = (data[0] & 1) != 0;
    const ByteString source(reinterpret_cast<const char*>(data) + 1, size - 1);
    const ByteString in = Folder() + "/in.txt", out = Folder() + "/out.txt";
    {
        // Every input reuses the same two paths, so truncation keeps the tail of a longer earlier
        // source out. The enclosing block closes the stream, which flushes it before the run opens
        // the file by name.
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(source.data(), static_cast<std::streamsize>(source.size()));
    }

    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(tables.both));
    core.m_strSourcePath = core.m_strSourceShown = in;
    core.m_strTargetPath = core.m_strTargetShown = out;
    core.m_nDirection = simplified ? ToSimplified : ToTraditional;
    // The list of boxes outlives one input; without clearing, an earlier entry would fail the
    // emptiness check below.
    tables.boxes.shown.clear();
    ziqiao::RunOutcome outcome{};
    ziqiao::DispatchCommand([&] { outcome = core.RunConversion(); });

    FUZZ_CHECK(tables.boxes.shown.empty());
    FUZZ_CHECK(outcome == ziqiao::RunOutcome::Converted);
    std::ifstream f(out, std::ios::binary);
    const ByteString written{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    const ConversionTable table = tables.Of(simplified);
    // The reference works from the bytes in memory, so a fault in reading or writing the files
    // shows here too.
    FUZZ_CHECK(written == ziqiao::testing::ReferenceRun(table, source, simplified));
    // After the run m_strText must hold the converted text, no longer the source.
    FUZZ_CHECK(written == core.m_strText);
    return 0;
}
