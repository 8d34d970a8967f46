#include "cli/OutputSink.h"

#include <cerrno>

#include "platform/Exceptions.h"

namespace ziqiao::cli {

void WriteAll(const SystemCalls& calls, int fd, std::span<const unsigned char> bytes,
              const ByteString& name) {
    while (!bytes.empty()) {
        const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            throw CFileException(CFileException::ErrnoToCause(err, name), err, name);
        }
        // No error and nothing written: the device takes no more.
        if (n == 0) throw CFileException(CFileException::diskFull, ENOSPC, name);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

DescriptorSink::DescriptorSink(const SystemCalls& calls, int fd, ByteString name, bool owned)
    : m_calls(calls), m_fd(fd), m_name(std::move(name)), m_owned(owned) {}

DescriptorSink::~DescriptorSink() {
    if (m_owned && m_fd >= 0) m_calls.close(m_fd);
}

void DescriptorSink::Write(std::span<const unsigned char> bytes) {
    WriteAll(m_calls, m_fd, bytes, m_name);
}

void DescriptorSink::Commit() {
    if (!m_owned || m_fd < 0) return;
    const int fd = m_fd;
    m_fd = -1;
    if (m_calls.close(fd) != 0) {
        const int err = errno;
        throw CFileException(CFileException::ErrnoToCause(err, m_name), err, m_name);
    }
}

}  // namespace ziqiao::cli
