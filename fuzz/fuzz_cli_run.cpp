// The command line as a whole, in process over a scratch folder: options,
// one to three inputs (some of them one file under two names), the start
// check, the whole-input check and the loss report. Whatever comes of it:
// no temporary file is left, no descriptor leaks, a refused or failed run
// leaves its target as it was, and a run that succeeds wrote exactly the
// plain conversion of each input once.
//
// Input: [options] [inputs] [length of input 1] [length of input 2] bytes...
//   options bits 0: to simplified; 1: raw (else --window-format); 2: report; 3: strict; 4: force;
//   5: quiet; 6-7: standard output, -o, -d or --in-place.
//   inputs bits 0-1: how many (1..3); 2: the second names the first again
//   (by ./); 3: the third by a symbolic link; 4: --keep-links; 5: the
//   target has another hard link.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "cli/CliMain.h"
#include "cli/InputCheck.h"
#include "fuzz/FuzzTables.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/ReferenceScan.h"

// Says which invariant broke, since the inputs here are whole runs.
#define CLI_CHECK(condition)                                                           \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "fuzz_cli_run: line %d: %s\n", __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace {

// One folder for the whole fuzzing run, removed when the process exits.
const ByteString& Folder() {
    static const TempDir folder;
    return folder.path();
}

void Empty(const ByteString& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

void Write(const ByteString& path, const ByteString& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ByteString Read(const ByteString& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

ByteString ReadFd(int fd) {
    ByteString bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return bytes;
}

bool LeftTemporary(const ByteString& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().native().starts_with(".ziqiao-")) return true;
    return false;
}

int LowestFree() {
    const int fd = ::dup(0);
    if (fd >= 0) ::close(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    FuzzTables& tables = Tables();
    const unsigned options = data[0], shape = data[1];
    const bool simplified = (options & 1) != 0, raw = (options & 2) != 0;
    const bool force = (options & 16) != 0;
    const unsigned mode = options >> 6;  // 0 stdout, 1 -o, 2 -d, 3 --in-place
    const std::size_t count = 1 + (shape & 3) % 3;

    // The files' contents.
    std::vector<ByteString> contents;
    std::size_t at = 4;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t want = i < 2 ? data[2 + i] : size;
        const std::size_t n = std::min(want, size - at);
        contents.emplace_back(reinterpret_cast<const char*>(data) + at, n);
        at += n;
    }

    const ByteString& folder = Folder();
    Empty(folder);
    const ByteString out = folder + "/out", outDir = folder + "/dir";
    std::filesystem::create_directory(outDir.c_str());
    std::vector<ByteString> inputs;
    std::map<ByteString, ByteString> original;  // file -> its bytes
    for (std::size_t i = 0; i < count; ++i) {
        const ByteString name = folder + "/in" + std::to_string(i);
        Write(name, contents[i]);
        original[name] = contents[i];
        inputs.push_back(name);
    }
    // The same file again, under other names: each must be converted once.
    std::vector<ByteString> files = inputs;  // the file each input names
    if (count >= 2 && (shape & 4) != 0) {
        inputs[1] = folder + "/./in0";
        files[1] = files[0];
        original.erase(folder + "/in1");
    }
    if (count == 3 && (shape & 8) != 0) {
        CLI_CHECK(::symlink("in0", (folder + "/link").c_str()) == 0);
        inputs[2] = folder + "/link";
        files[2] = files[0];
        original.erase(folder + "/in2");
    }
    const ByteString oldTarget = "old target\n";
    Write(out, oldTarget);
    if ((shape & 32) != 0) CLI_CHECK(::link(out.c_str(), (folder + "/other").c_str()) == 0);

    std::vector<ByteString> args = {simplified ? "-s" : "-t"};
    args.push_back(raw ? "--raw" : "--window-format");
    // The reference converts through the tables; words are the default.
    args.push_back("--chars");
    if ((options & 4) != 0) args.push_back("--report");
    if ((options & 8) != 0) args.push_back("--strict");
    if (force) args.push_back("--force");
    if ((options & 32) != 0) args.push_back("-q");
    if ((shape & 16) != 0) args.push_back("--keep-links");
    if (mode == 1) args.insert(args.end(), {"-o", out});
    if (mode == 2) args.insert(args.end(), {"-d", outDir});
    if (mode == 3) args.push_back("--in-place");
    args.push_back("--");
    args.insert(args.end(), inputs.begin(), inputs.end());

    const int free = LowestFree();
    const int in = ::memfd_create("in", MFD_CLOEXEC), stdOut = ::memfd_create("out", MFD_CLOEXEC),
              err = ::memfd_create("err", MFD_CLOEXEC);
    CLI_CHECK(in >= 0 && stdOut >= 0 && err >= 0);
    const int status =
        ziqiao::cli::RunCli(args, {in, stdOut, err, false}, ziqiao::cli::SystemCalls::Real());
    const ByteString written = ReadFd(stdOut), said = ReadFd(err);
    ::close(in);
    ::close(stdOut);
    ::close(err);
    CLI_CHECK(LowestFree() == free);
    CLI_CHECK(!LeftTemporary(folder));
    CLI_CHECK(status >= 0 && status <= 4);
    if (status != 0 && status != 3) CLI_CHECK(!said.empty());  // -q keeps 3 silent

    const ConversionTable table = tables.Of(simplified);
    auto expected = [&](const ByteString& source) {
        if (!raw) return ziqiao::testing::ReferenceRun(table, source, simplified);
        return ziqiao::testing::ReferenceScan(table, source, simplified);
    };
    auto clean = [&](const ByteString& source) {
        ziqiao::SourceCheck check(simplified ? ToSimplified : ToTraditional);
        check.Feed({reinterpret_cast<const unsigned char*>(source.data()), source.size()});
        check.Finish();
        return check.MalformedCount() == 0;
    };

    if (status == 2) {  // wrong usage: nothing touched
        CLI_CHECK(written.empty());
        CLI_CHECK(Read(out) == oldTarget);
        for (const auto& [file, bytes] : original) CLI_CHECK(Read(file) == bytes);
        return 0;
    }
    // Success without --force: every input was clean text of its set.
    if (status == 0 && !force)
        for (const auto& [file, bytes] : original) CLI_CHECK(clean(bytes));
    if (force) CLI_CHECK(status != 4);

    if (mode == 0) {
        if (status == 0) {
            ByteString all;
            for (const auto& [file, bytes] : original) all += expected(bytes);
            // The map is in name order, and so are the inputs.
            CLI_CHECK(written == all);
        }
    } else if (mode == 1) {
        const ByteString now = Read(out);
        if (status == 0) CLI_CHECK(now == expected(original.begin()->second));
        if (status == 4 || status == 1) CLI_CHECK(now == oldTarget);
        if ((shape & 32) != 0 && (shape & 16) != 0) CLI_CHECK(Read(folder + "/other") == now);
    } else if (mode == 3) {
        for (const auto& [file, bytes] : original) {
            const ByteString now = Read(file);
            CLI_CHECK(now == bytes || now == expected(bytes));
            if (status == 0) CLI_CHECK(now == expected(bytes));
        }
    }
    return 0;
}
