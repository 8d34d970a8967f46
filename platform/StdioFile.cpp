/*
 * Moves a file's bytes through one buffer and turns failed system calls into CFileException. While
 * reading, m_begin to m_end is what the caller has not yet taken; while writing, the bytes before
 * m_end wait for Flush. When a replacement is active, output reaches the target's place only
 * through Close, and destroying the object first abandons it. Without one, the destructor still
 * flushes, but only Close reports a failure.
 */
#include "platform/StdioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/WriteAll.h"

// The buffering, common to every system: the backends open, close and
// replace the file, and all of its bytes pass through here.

void CStdioFile::Raise(int err, CFileException::Cause fallbackCause) const {
    CFileException::Cause cause = CFileException::ErrnoToCause(err, m_path);
    // The caller's fallback applies only where errno gives no specific cause, so a recognised one
    // such as access denied is kept.
    if (cause == CFileException::none || cause == CFileException::genericException)
        cause = fallbackCause;
    throw CFileException(cause, err, m_path);
}

CStdioFile::~CStdioFile() {
    if (m_replacement) {
        // Never finished: the target stays as it was.
        m_replacement.reset();
    } else if (m_fd) {
        try {
            Flush();
        } catch (const CFileException&) {
            // Unwinding already: the failure that brought us here is the one reported.
        }
        m_calls.close(m_fd.release());
    }
}

void CStdioFile::StartReplacing(int hold) {
    ziqiao::FileReplacement::Options options;
    options.intoWhereNeeded = true;
    m_replacement.emplace(m_calls);
    if (const int err = m_replacement->Start(m_path, options, hold); err != 0) {
        // Dropped before the throw, so that no later Close or destructor takes a failed start for
        // a replacement under way.
        m_replacement.reset();
        Raise(err, CFileException::genericException);
    }
}

// Returns less than `count` only at the end of the file: short reads and EINTR go round again, and
// other errors throw even after some bytes were copied.
std::size_t CStdioFile::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_begin == m_end) {
            // A large request goes straight to the file, past the buffer.
            if (count - done >= kBufferSize) {
                const ssize_t n = m_calls.read(m_fd.get(), out + done, count - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw CFileException(CFileException::genericException, errno, m_path);
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
                continue;
            }
            const ssize_t n = m_calls.read(m_fd.get(), m_buffer.get(), kBufferSize);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw CFileException(CFileException::genericException, errno, m_path);
            }
            if (n == 0) break;
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
        }
        // With 30 bytes buffered and 100 asked for, this copies 30, and the next rounds fetch the
        // other 70.
        const std::size_t take = std::min(count - done, m_end - m_begin);
        std::memcpy(out + done, m_buffer.get() + m_begin, take);
        m_begin += take;
        done += take;
    }
    return done;
}

void CStdioFile::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (m_end + count <= kBufferSize) {
        std::memcpy(m_buffer.get() + m_end, in, count);
        m_end += count;
        return;
    }
    // Earlier bytes must go out first to keep the order; the new block then skips the buffer.
    Flush();
    if (const int err = ziqiao::WriteAll(Out(), {in, count}, m_calls.write); err != 0)
        Raise(err, CFileException::genericException);
}

void CStdioFile::Flush() {
    if (!m_writing || m_end == 0) return;
    const std::size_t waiting = m_end;
    // Emptied before the write, so that after a failure the destructor's Flush does not send the
    // same bytes again.
    m_end = 0;
    if (const int err = ziqiao::WriteAll(Out(), {m_buffer.get(), waiting}, m_calls.write); err != 0)
        Raise(err, CFileException::diskFull);
}

void CStdioFile::Close() {
    if (m_replacement) {
        // All written and on disk before it takes the target's place; a
        // failure drops the new contents with the replacement.
        Flush();
        int err = m_replacement->Finish(true);
        // A failure while finishing defaults to a full disk, one while placing to the generic
        // cause.
        const CFileException::Cause fallback =
            err != 0 ? CFileException::diskFull : CFileException::genericException;
        if (err == 0) {
            m_replacement->ReleaseHoldBeforeRename(m_fd);
            err = m_replacement->Place(true);
        }
        m_replacement.reset();
        if (m_fd) m_calls.close(m_fd.release());
        // Not an errno value, so it must not pass through Raise, which would look it up as one.
        if (err == ziqiao::kTargetChanged)
            throw CFileException(CFileException::genericException, err, m_path);
        if (err != 0) Raise(err, fallback);
        return;
    }
    if (!m_fd) return;
    try {
        Flush();
    } catch (...) {
        m_calls.close(m_fd.release());
        throw;
    }
    if (m_calls.close(m_fd.release()) != 0 && errno != EINTR)
        Raise(errno, CFileException::diskFull);
}
