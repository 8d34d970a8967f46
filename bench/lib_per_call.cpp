// The cost of one short string through the C interface: a converter opened,
// fed, finished and closed per string, as a service converting records does.
//   lib_per_call [CALLS]   prints the median of 7 rounds, in µs per call
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/ziqiao.h"

namespace {

// 頭髮、計算機、後來 in BIG5, and its GB2312 form for -t.
const std::string kBig5 =
    "\xC0\x59\xBE\x76\xA1\x42\xAD\x70\xBA\xE2\xBE\xF7\xA1\x42\xAB\xE1\xA8\xD3\n";
const std::string kGb =
    "\xCD\xB7\xB7\xA2\xA1\xA2\xBC\xC6\xCB\xE3\xBB\xFA\xA1\xA2\xBA\xF3\xC0\xB4\n";

bool Once(const char* script, const std::string& text, std::size_t& total) {
    ziqiao_converter* c = nullptr;
    if (ziqiao_open(&c, nullptr, nullptr, script, 0, nullptr) != ZIQIAO_OK) return false;
    const unsigned char* out = nullptr;
    std::size_t n = 0;
    bool ok = ziqiao_convert(c, text.data(), text.size(), &out, &n) == ZIQIAO_OK;
    total += n;
    ok = ok && ziqiao_finish(c, &out, &n) == ZIQIAO_OK;
    total += n;
    ziqiao_close(c);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    for (const auto& [script, text] : {std::pair{"s", kBig5}, std::pair{"t", kGb}}) {
        std::size_t total = 0;
        if (!Once(script, text, total)) {
            std::fprintf(stderr, "lib_per_call: -%s failed\n", script);
            return 1;
        }
        std::vector<double> rounds;
        for (int round = 0; round < 7; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < calls; ++i) Once(script, text, total);
            const std::chrono::duration<double, std::micro> spent =
                std::chrono::steady_clock::now() - start;
            rounds.push_back(spent.count() / static_cast<double>(calls));
        }
        std::sort(rounds.begin(), rounds.end());
        std::printf("C API -%s: %.2f us per call (median of 7 rounds of %ld; %zu bytes out)\n",
                    script, rounds[3], calls, total);
    }
    return 0;
}
