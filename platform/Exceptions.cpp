/*
 * Turns failures into text for the user: an errno value becomes one of a fixed set of causes, the
 * cause picks a message template, and the template takes the file name. Memory and user exceptions
 * skip that path, the first with a constant text, the second with none.
 */
#include "platform/Exceptions.h"

#include <cerrno>

#include "platform/FileAttributes.h"

bool CMemoryException::GetErrorMessage(ByteString& message) const {
    message = kOutOfMemoryText;
    return true;
}

bool CUserException::GetErrorMessage(ByteString& message) const {
    message.clear();
    return false;
}

const char* CFileException::CauseText(Cause cause) {
    static constexpr const char* kTexts[] = {
        nullptr,
        "在对 %1 进行访问时发生了一个不明错误。",
        "没有找到 %1。",
        "%1 中包含无效的路径。",
        "无法打开 %1 因为太多文件已被打开。",
        "对 %1 的存取被拒绝。",
        "一个无效的文件柄与 %1 相关联。",
        "无法删除 %1 因为它是当前目录。",
        "该目录已满，无法创建 %1。",
        "对 %1 进行查找失败。",
        "在存取 %1 时一个硬件输入/输出错误被报告。",
        "在存取 %1 时发生共享违例。",
        "在存取 %1 时发生锁违例。",
        "在存取 %1 时磁盘已满。",
        "试图越过其尾端对 %1 进行读写。",
    };
    // A cause outside 1 to 14, none (0) included, gets the generic text, so the null entry is
    // never returned and GetErrorMessage can build a string from the result.
    if (cause < 1 || cause > endOfFile) cause = genericException;
    return kTexts[cause];
}

bool CFileException::GetErrorMessage(ByteString& message) const {
    ByteString text = CauseText(m_cause);
    const auto at = text.find("%1");
    // Replaced once only, so a file name that itself holds "%1" stays as it is.
    if (at != ByteString::npos) text.replace(at, 2, m_strFileName);
    message = std::move(text);
    return true;
}

CFileException::Cause CFileException::ErrnoToCause(int err, const ByteString& path) {
    switch (err) {
        case 0:
            return none;
        case ENOENT:
            // For "/a/b.txt" this gives fileNotFound when "/a" exists, else badPath.
            return ziqiao::ParentFolderExists(path) ? fileNotFound : badPath;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EIO:
        case ENXIO:
            return hardIO;
        // What a non-blocking lock reports when another open holds the file.
        case EWOULDBLOCK:
            return sharingViolation;
        case EDEADLK:
        case ENOLCK:
            return lockViolation;
        case ENOSPC:
#ifdef EDQUOT  // not every system has quotas
        case EDQUOT:
#endif
        case EFBIG:
            return diskFull;
        case ESPIPE:
            return badSeek;
        default:
            return genericException;
    }
}
