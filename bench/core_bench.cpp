// Throughput of the split, the two converters, the pair scan on each
// instruction set and the whole run.
//
//   ziqiao_core_bench                      split, converters and scans on 4 MB
//                                          corpora, synthetic text, real text and its hanzi
//   ZIQIAO_RUN_FILE=big.big5 ziqiao_core_bench --benchmark_filter=WholeRun
//                                          the window's whole run on that file
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/PairScan.h"
#include "convert/WordConverter.h"
#include "convert/WordStage.h"
#include "convert/sets/CharacterSet.h"
#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"
#include "tests/support/FixedTables.h"
#include "tests/support/RecordingMessageBox.h"
#include "text/ConverterCore.h"
#include "text/WordTables.h"

namespace {

// Reads in binary mode, so the bytes arrive as they are on disk. A path that cannot be opened
// gives an empty string rather than an error.
ByteString Slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The linked-in tables, and an application base to report what a run lets escape.
struct Tables {
    Tables() { app.m_pszAppName = "ziqiao"; }
    ziqiao::RecordingMessageBox boxes;
    CWinApp app;
    ziqiao::ConversionTables tables = ziqiao::FindTables().tables;
};

// Built on the first call and kept until the process exits, so the benchmarks that call it share
// one CWinApp and one lookup of the tables, and neither is timed as part of a later run.
Tables& GetTables() {
    static Tables tables;
    return tables;
}

// Times the split alone: the corpus is loaded once, before the loop. The newline added to it ends
// the last line even where the corpus stops in the middle of one.
void BM_SplitLines(benchmark::State& state) {
    ziqiao::ConverterCore core;
    core.m_strText = Slurp(ZIQIAO_CORPUS_BIG5) + "\n";
    for (auto _ : state) benchmark::DoNotOptimize(core.SplitLines());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * core.GetTextLength());
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

// The parameter picks both the corpus and the converter: true reads the BIG5 corpus and converts
// to simplified, false reads the GB corpus and converts to traditional. The two have to agree,
// since each converter expects codes of its own source set.
template <bool Simplified>
void BM_Convert(benchmark::State& state) {
    ziqiao::ConverterCore core;
    core.SetTableSource(FixedTables(GetTables().tables));
    core.m_strText = Slurp(Simplified ? ZIQIAO_CORPUS_BIG5 : ZIQIAO_CORPUS_GB) + "\n";
    // The split runs once, ahead of the loop, so only the converters are measured.
    core.m_nLineCount = core.SplitLines();
    // Copied before the first conversion, because the converters write over m_lines. Every pass
    // starts again from this copy.
    const LineList original = core.m_lines;
    std::int64_t bytes = 0;
    // Sums the lines as split, so the rate counts the bytes the converters are given rather than
    // the size of the file.
    for (const auto& line : original) bytes += static_cast<std::int64_t>(line.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Without this restore, the second pass would be fed text that is already converted. The
        // clock is stopped meanwhile, so the copying does not count.
        for (std::size_t i = 0; i < original.size(); ++i)
            core.m_lines[i].assign(original[i]);  // same capacity: no allocation
        state.ResumeTiming();
        if (Simplified)
            core.ConvertToSimplified();
        else
            core.ConvertToTraditional();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}
BENCHMARK_TEMPLATE(BM_Convert, true)->Name("BM_ConvertToSimplified")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Convert, false)
    ->Name("BM_ConvertToTraditional")
    ->Unit(benchmark::kMillisecond);

// How a scan reads its table, and whether it checks the source set as it goes.
enum class ScanForm { CodeTable, PairTable, Checked };

// The counting scan over a whole corpus in one span, as the command line
// runs it: through the table of every pair on each instruction set, checking
// the source set as the default does and not, and through the code table on
// the chosen one.
// The corpora of the scans.
enum class Corpus { Real, Hanzi, Synthetic };
const char* CorpusName(Corpus c) {
    return c == Corpus::Real ? "real" : c == Corpus::Hanzi ? "hanzi" : "synthetic";
}
// Gives the input of the direction: a BIG5 file for simplified, a GB file for traditional.
// Synthetic leaves the switch for the return at the end, which also gives the function a value on
// every path.
const char* CorpusFile(Corpus c, bool simplified) {
    switch (c) {
        case Corpus::Real:
            return simplified ? ZIQIAO_REAL_BIG5 : ZIQIAO_REAL_GB;
        case Corpus::Hanzi:
            return simplified ? ZIQIAO_HANZI_BIG5 : ZIQIAO_HANZI_GB;
        case Corpus::Synthetic:
            break;
    }
    return simplified ? ZIQIAO_CORPUS_BIG5 : ZIQIAO_CORPUS_GB;
}

// Each pass restores the text with the clock stopped and then scans it in place. The path picks
// the instruction set, and the form picks which table is read and whether the source set is
// checked on the way.
void BM_Scan(benchmark::State& state, bool simplified, Corpus corpus, ziqiao::ScanPath path,
             ScanForm form) {
    // Asked before anything is scanned, since running instructions the processor lacks would end
    // the whole process, not just this benchmark.
    if (!ziqiao::ScanPathSupported(path)) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    Tables& t = GetTables();
    const ConversionTable table = simplified ? t.tables.big5ToGb : t.tables.gbToBig5;
    // Made once, outside the loop, so the cost of building the table of pairs is not part of the
    // scan's time. It is built for the CodeTable form too, which then passes null instead of it.
    const ziqiao::PairTable pairs = simplified ? ziqiao::PairTable::ToSimplified(table)
                                               : ziqiao::PairTable::ToTraditional(table);
    const ByteString original = Slurp(CorpusFile(corpus, simplified));
    ByteString text = original;
    std::size_t lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The text was copied from the original and keeps its size, so the bytes fit exactly. A
        // scan of its own output would measure other codes than those of the corpus.
        std::copy(original.begin(), original.end(), text.begin());
        state.ResumeTiming();
        auto* data = reinterpret_cast<unsigned char*>(text.data());
        // New for each pass and handed only to the checked scan. Its clean count may fall short of
        // the end by up to 64 bytes: in a text of 1000 bytes, 936 is accepted and 935 is reported,
        // because 935 + 65 reaches 1000.
        ziqiao::CheckedPrefix prefix;
        const ziqiao::ScanResult r =
            form == ScanForm::Checked
                ? ziqiao::ScanCheckedOnPath(path, pairs, data, text.size(), prefix)
                : ziqiao::ScanOnPath(path, simplified, table,
                                     form == ScanForm::PairTable ? &pairs : nullptr, data,
                                     text.size(), true);
        // The corpus is cut at its size, maybe inside a pair: the last block may be open.
        if (form == ScanForm::Checked && prefix.clean + 65 <= text.size())
            state.SkipWithError("the corpus is not clean text of its set");
        // Kept from the last pass. Since every pass starts from the same bytes, the counter shows
        // the loss of one pass, not a sum over the iterations.
        lost = r.fillers;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(original.size()));
    state.counters["lost"] = static_cast<double>(lost);
    state.SetLabel(ziqiao::ScanPathName(path));
}

// Registers by loop what the macros would need a line each for. Three corpora, two directions and
// four paths give 24 names, each with a plain and a checked scan, so 48 benchmarks; the code table
// adds 6 more when the chosen path is among the four. It has to run before the benchmarks are
// started.
void RegisterScans() {
    using ziqiao::ScanPath;
    for (Corpus corpus : {Corpus::Real, Corpus::Hanzi, Corpus::Synthetic})
        for (bool simplified : {true, false})
            for (ScanPath path :
                 {ScanPath::Avx512, ScanPath::Avx2, ScanPath::Sse2, ScanPath::Portable}) {
                const std::string name = std::string("BM_Scan/") + CorpusName(corpus) + "/" +
                                         (simplified ? "to_simplified/" : "to_traditional/") +
                                         ziqiao::ScanPathName(path);
                benchmark::RegisterBenchmark(name.c_str(), BM_Scan, simplified, corpus, path,
                                             ScanForm::PairTable)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((name + "/checked").c_str(), BM_Scan, simplified,
                                             corpus, path, ScanForm::Checked)
                    ->Unit(benchmark::kMillisecond);
                if (path == ziqiao::ChosenScanPath())
                    benchmark::RegisterBenchmark((name + "/code_table").c_str(), BM_Scan,
                                                 simplified, corpus, path, ScanForm::CodeTable)
                        ->Unit(benchmark::kMillisecond);
            }
}

// By words, over the real corpus in one span: the codes in place as the
// command line converts them, and the same text decoded to Unicode through
// the word stage, as UTF-8 input goes.
void BM_Words(benchmark::State& state, bool simplified) {
    Tables& t = GetTables();
    const auto direction =
        simplified ? ConversionDirection::ToSimplified : ConversionDirection::ToTraditional;
    // Word list and code table must belong to the same direction: Mainland words go with big5ToGb,
    // Taiwan words with gbToBig5. The converter is built once, outside the timed loop.
    const ziqiao::WordConverter words(
        ziqiao::WordsOf(direction, simplified ? ziqiao::Region::Mainland : ziqiao::Region::Taiwan),
        simplified ? t.tables.big5ToGb : t.tables.gbToBig5, direction);
    const ByteString original = Slurp(CorpusFile(Corpus::Real, simplified));
    ByteString text = original;
    for (auto _ : state) {
        state.PauseTiming();
        // The scan converts in place, so the source text is put back before each pass.
        std::copy(original.begin(), original.end(), text.begin());
        state.ResumeTiming();
        words.Scan(reinterpret_cast<unsigned char*>(text.data()), text.size(), true);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(original.size()));
}
BENCHMARK_CAPTURE(BM_Words, to_simplified, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Words, to_traditional, false)->Unit(benchmark::kMillisecond);

// The corpus is decoded once before the loop, so the time is that of the word stage alone. The
// rate is in UTF-32 units rather than bytes, and so cannot be set directly beside that of
// BM_Words.
void BM_WordStage(benchmark::State& state, bool simplified) {
    const ByteString original = Slurp(CorpusFile(Corpus::Real, simplified));
    std::u32string in;
    std::vector<ziqiao::BadCode> bad;
    ziqiao::MakeDecoder(simplified ? ziqiao::SetId::Cp950 : ziqiao::SetId::Gb2312)
        ->Decode(
            std::span(reinterpret_cast<const unsigned char*>(original.data()), original.size()),
            true, in, bad);
    ziqiao::WordStage stage(ziqiao::ScalarWordsOf(simplified ? ConversionDirection::ToSimplified
                                                             : ConversionDirection::ToTraditional));
    // Both outputs live outside the loop and are cleared for each pass. Clearing the vector keeps
    // its capacity, so later passes need not pay for growing it again.
    std::u32string out;
    std::vector<std::uint32_t> from;
    for (auto _ : state) {
        out.clear();
        from.clear();
        stage.Convert(in, true, out, from);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in.size()));
}
BENCHMARK_CAPTURE(BM_WordStage, to_simplified, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WordStage, to_traditional, false)->Unit(benchmark::kMillisecond);

// One run of the window's conversion, file to file, on ZIQIAO_RUN_FILE.
void BM_WholeRun(benchmark::State& state) {
    const char* source = std::getenv("ZIQIAO_RUN_FILE");
    if (source == nullptr) {
        state.SkipWithError("set ZIQIAO_RUN_FILE to a BIG5 file");
        return;
    }
    const ziqiao::ConversionTables tables = GetTables().tables;
    // Written beside the source by every iteration and removed after the last.
    const ByteString target = ByteString(source) + ".out";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new core for each iteration, inside the timed part: setting it up and releasing its
        // text count as part of a whole run.
        ziqiao::ConverterCore core;
        core.SetTableSource(FixedTables(tables));
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        ziqiao::DispatchCommand([&] { core.RunConversion(); });
        // Added up run by run, so the total must not be multiplied by the iterations as in the
        // other benchmarks.
        bytes += core.GetTextLength();
    }
    ::unlink(target.c_str());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // The usage was taken just above, before the source is read again for its size below; that
    // extra copy of the file would otherwise raise the peak.
    state.SetBytesProcessed(bytes);
    // On Linux ru_maxrss is in KiB, so 204800 shows as 200. It is the peak of the process since
    // its start, including any benchmarks run before this one, hence the filter in the usage
    // notes.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(Slurp(source).size()) / (1024.0 * 1024.0);
}
// The count is fixed at three, so the library does not repeat a run over a large file until its
// time target is met.
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Initialize takes the library's own flags out of argv first; whatever is left over is an error
// and ends with 1. The scans are registered after that and before the run, which applies the
// filter to them as well.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("scan_path", ziqiao::ScanPathName(ziqiao::ChosenScanPath()));
    RegisterScans();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
