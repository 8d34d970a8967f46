// Throughput of the split, the two converters and the whole run.
//
//   ziqiao_core_bench                      split and converters on 4 MB corpora
//   ZIQIAO_RUN_FILE=big.big5 ziqiao_core_bench --benchmark_filter=WholeRun
//                                          the window's whole run on that file
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ConverterApp.h"
#include "ConverterCore.h"
#include "MessageBox.h"
#include "WinApp.h"

namespace {

ByteString Slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Tables {
    Tables() {
        app.m_pszAppName = "ziqiao";
        app.m_hInstance = &ziqiao::ExecutableResources();
        app.LoadTables();
    }
    ziqiao::RecordingMessageBox boxes;
    CConverterApp app;
};

Tables& GetTables() {
    static Tables tables;
    return tables;
}

void BM_SplitLines(benchmark::State& state) {
    CConverterCore core;
    core.m_strText = Slurp(ZIQIAO_CORPUS_BIG5) + "\n";
    for (auto _ : state) benchmark::DoNotOptimize(core.SplitLines());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * core.GetTextLength());
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

template <bool Simplified>
void BM_Convert(benchmark::State& state) {
    GetTables();
    CConverterCore core;
    core.m_strText = Slurp(Simplified ? ZIQIAO_CORPUS_BIG5 : ZIQIAO_CORPUS_GB) + "\n";
    core.m_nLineCount = core.SplitLines();
    const LineList original = core.m_lines;
    std::int64_t bytes = 0;
    for (const auto& line : original) bytes += static_cast<std::int64_t>(line.size());
    for (auto _ : state) {
        state.PauseTiming();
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

// One run of the window's conversion, file to file, on ZIQIAO_RUN_FILE.
void BM_WholeRun(benchmark::State& state) {
    const char* source = std::getenv("ZIQIAO_RUN_FILE");
    if (source == nullptr) {
        state.SkipWithError("set ZIQIAO_RUN_FILE to a BIG5 file");
        return;
    }
    GetTables();
    const ByteString target = ByteString(source) + ".out";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CConverterCore core;
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        ziqiao::DispatchCommand([&] { core.OnConvert(); });
        bytes += core.GetTextLength();
    }
    ::unlink(target.c_str());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(bytes);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(Slurp(source).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
