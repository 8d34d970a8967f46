// The whole command line, on the source repeated past the checked prefix
// so that the run takes the threads: it writes and says the same on one
// thread and on four, whatever the input (unless the start check refuses
// it, on both alike). Slow by nature, two runs over a megabyte each, so it
// is a target of its own, apart from the converters' space.
//
// Input: [flags] [extra, two bytes] source...
//   flags bit 0: to simplified; bit 1: raw; "extra" bytes past the prefix.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "cli/CliMain.h"
#include "cli/InputCheck.h"
#include "fuzz/FuzzTables.h"

namespace {

ByteString ReadFd(int fd) {
    ByteString bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

struct Said {
    int status;
    ByteString out, err;
};

Said RunProgram(const std::vector<ByteString>& args, const ByteString& input) {
    const int in = ::memfd_create("in", MFD_CLOEXEC), out = ::memfd_create("out", MFD_CLOEXEC),
              err = ::memfd_create("err", MFD_CLOEXEC);
    FUZZ_CHECK(in >= 0 && out >= 0 && err >= 0);
    FUZZ_CHECK(::write(in, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    ::lseek(in, 0, SEEK_SET);
    Said said{ziqiao::cli::RunCli(args, {in, out, err, false}, ziqiao::cli::SystemCalls::Real()),
              ReadFd(out), ReadFd(err)};
    ::close(in);
    ::close(out);
    ::close(err);
    return said;
}

// The source over and over, past the checked prefix: the run takes the
// threads (unless the start check refuses it, on both alike).
void CompareThreadCounts(bool simplified, bool raw, const ByteString& source, std::size_t extra) {
    if (source.empty()) return;
    const std::size_t size = ziqiao::kCheckedPrefix + 1 + extra;
    ByteString input;
    input.reserve(size);
    while (input.size() < size) input += source.substr(0, size - input.size());
    std::vector<ByteString> args = {simplified ? "-s" : "-t"};
    if (raw) args.push_back("--raw");
    args.push_back("-j");
    args.push_back("1");
    const Said one = RunProgram(args, input);
    args.back() = "4";
    const Said four = RunProgram(args, input);
    FUZZ_CHECK(four.status == one.status);
    FUZZ_CHECK(four.out == one.out);
    FUZZ_CHECK(four.err == one.err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Tables();
    const bool simplified = (data[0] & 1) != 0;
    const bool raw = (data[0] & 2) != 0;
    const std::size_t extra = data[1] | static_cast<std::size_t>(data[2]) << 8;
    CompareThreadCounts(simplified, raw,
                        ByteString(reinterpret_cast<const char*>(data) + 3, size - 3), extra);
    return 0;
}
