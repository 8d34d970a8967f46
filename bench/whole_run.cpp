// The window's whole run on one file, as a process of its own: input bytes
// per wall-clock second and peak memory against the file's size.
//
//   ziqiao_whole_run [-t] SOURCE [TARGET]
//
// -t converts GB2312 to BIG5 (default BIG5 to GB2312). The target defaults
// to SOURCE.out and is removed afterwards. The clock starts at the first
// line of main; time the whole process from outside for start-up and exit.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"
#include "tests/support/FixedTables.h"
#include "tests/support/RecordingMessageBox.h"
#include "text/ConverterCore.h"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    int arg = 1;
    bool simplified = true;
    if (arg < argc && std::strcmp(argv[arg], "-t") == 0) {
        simplified = false;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: ziqiao_whole_run [-t] SOURCE [TARGET]\n");
        return 2;
    }
    const ByteString source = argv[arg];
    const bool ownTarget = arg + 1 >= argc;
    const ByteString target = ownTarget ? source + ".out" : ByteString(argv[arg + 1]);

    ziqiao::RecordingMessageBox boxes;
    CWinApp app;  // reports what the run lets escape
    app.m_pszAppName = "ziqiao";
    const ziqiao::ConversionTables tables = ziqiao::FindTables().tables;

    bool converted = false;
    {
        ziqiao::ConverterCore core;
        core.SetTableSource(FixedTables(tables));
        core.m_strSourcePath = core.m_strSourceShown = source;
        core.m_strTargetPath = core.m_strTargetShown = target;
        core.m_nDirection = simplified ? ToSimplified : ToTraditional;
        ziqiao::DispatchCommand(
            [&] { converted = core.RunConversion() == ziqiao::RunOutcome::Converted; });
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    struct stat st {};
    ::stat(source.c_str(), &st);
    if (ownTarget) ::unlink(target.c_str());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    if (!converted) {
        std::fprintf(stderr, "ziqiao_whole_run: the run failed: %s\n",
                     boxes.shown.empty() ? "no message" : boxes.shown[0].text.c_str());
        return 1;
    }
    const double file = static_cast<double>(st.st_size);
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
    std::printf("%s  %.1f MB in %.3f s: %.0f MB/s of input, peak %.1f MiB = %.2f x the file\n",
                simplified ? "-s" : "-t", file / 1e6, seconds, file / 1e6 / seconds,
                peak / (1024.0 * 1024.0), file > 0 ? peak / file : 0.0);
    return 0;
}
