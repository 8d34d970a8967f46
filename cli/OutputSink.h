#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ByteString.h"
#include "platform/SystemCalls.h"
#include "platform/UniqueFd.h"

namespace ziqiao::cli {

// Where the converted bytes of one input go. Failures raise CFileException
// with the cause from errno and the path the user gave.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void Write(std::span<const unsigned char> bytes) = 0;
    // Write, counted.
    void Send(std::span<const unsigned char> bytes) {
        Write(bytes);
        m_sent += bytes.size();
    }
    std::uint64_t Sent() const { return m_sent; }
    // Everything was written: make it the output. Without this call,
    // whatever replaces a file leaves it as it was.
    virtual void Commit() = 0;
    virtual const ByteString& Name() const = 0;
    // Whether going without Commit leaves the output as it was.
    virtual bool CanTakeBack() const { return false; }

private:
    std::uint64_t m_sent = 0;
};

// Writes all of `bytes` to `fd` through `calls`, or raises for `name`.
void WriteOrRaise(const SystemCalls& calls, int fd, std::span<const unsigned char> bytes,
                  const ByteString& name);

// An open descriptor that is written as it stands: standard output, or a
// device or pipe named as the output. Closes it at Commit only if it owns it.
class DescriptorSink final : public OutputSink {
public:
    // Standard output, which stays open.
    DescriptorSink(const SystemCalls& calls, int fd, ByteString name);
    DescriptorSink(const SystemCalls& calls, UniqueFd fd, ByteString name);

    void Write(std::span<const unsigned char> bytes) override;
    void Commit() override;
    const ByteString& Name() const override { return m_name; }

private:
    const SystemCalls& m_calls;
    UniqueFd m_owned;
    int m_fd;
    ByteString m_name;
};

}  // namespace ziqiao::cli
