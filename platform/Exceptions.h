#pragma once

#include "platform/ByteString.h"

// The framework's exceptions. A handler lets them pass; the command dispatch
// of the window hands them to the application's exception report.
class CException {
public:
    virtual ~CException() = default;
    // The text shown to the user; false when the failure has no text of its own.
    virtual bool GetErrorMessage(ByteString& message) const = 0;
};

class CMemoryException final : public CException {
public:
    bool GetErrorMessage(ByteString& message) const override;
};

// Raised after the user has been told; shows nothing.
class CUserException final : public CException {
public:
    bool GetErrorMessage(ByteString& message) const override;
};

class CFileException final : public CException {
public:
    enum Cause : int {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(Cause cause, int osError, ByteString fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

    bool GetErrorMessage(ByteString& message) const override;

    // The cause for an errno value. `path` lets ENOENT tell a missing file
    // (its folder exists) from a missing folder.
    static Cause ErrnoToCause(int err, const ByteString& path);
    // The message of a cause, with "%1" still in it; null for `none`.
    static const char* CauseText(Cause cause);

    Cause m_cause;
    int m_lOsError;
    ByteString m_strFileName;
};

// The memory-exhaustion text, shared by every report of it.
inline constexpr const char* kOutOfMemoryText = "内存不足。";
