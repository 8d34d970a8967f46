/*
 * Writes converted bytes straight to an open descriptor, and turns a failed write or close into a
 * CFileException with the errno value and the output's name.
 */
#include "cli/OutputSink.h"

#include <cerrno>
#include <utility>

#include "cli/System.h"
#include "platform/Exceptions.h"
#include "platform/WriteAll.h"

namespace ziqiao::cli {

void WriteOrRaise(const SystemCalls& calls, int fd, std::span<const unsigned char> bytes,
                  const ByteString& name) {
    if (const int err = WriteAll(fd, bytes, calls.write); err != 0)
        throw CFileException(CFileException::ErrnoToCause(err, name), err, name);
}

DescriptorSink::DescriptorSink(const SystemCalls& calls, int fd, ByteString name)
    : m_calls(calls), m_fd(fd), m_name(std::move(name)) {
    GrowPipe(m_fd);
}

// m_owned is declared before m_fd and so is set first; `fd` has been moved from by then.
DescriptorSink::DescriptorSink(const SystemCalls& calls, UniqueFd fd, ByteString name)
    : m_calls(calls), m_owned(std::move(fd)), m_fd(m_owned.get()), m_name(std::move(name)) {
    GrowPipe(m_fd);
}

void DescriptorSink::Write(std::span<const unsigned char> bytes) {
    WriteOrRaise(m_calls, m_fd, bytes, m_name);
}

void DescriptorSink::Commit() {
    if (!m_owned) return;
    m_fd = -1;
    // Released before closing, so the destructor does not close the same number again, even when
    // close reports an error.
    if (m_calls.close(m_owned.release()) != 0) {
        const int err = errno;
        throw CFileException(CFileException::ErrnoToCause(err, m_name), err, m_name);
    }
}

}  // namespace ziqiao::cli
