/*
 * Owns one iconv descriptor and converts whole strings through it; callers check Open() before
 * Convert(), which can be called repeatedly.
 */
#pragma once

#include <iconv.h>

#include <string>

namespace ziqiao {

// glibc's converter between two sets, as the oracle of the tests.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Open() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole of `in`, or nothing.
    bool Convert(const std::string& in, std::string& out) {
        // Clears any shift state an earlier, failed call left behind.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Three input bytes get 28 of room; running out makes iconv fail.
        out.assign(4 * in.size() + 16, '\0');
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        // Null input flushes characters held back awaiting a possible combining mark.
        if (iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

}  // namespace ziqiao
