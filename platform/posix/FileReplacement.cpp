#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileAttributes.h"
#include "platform/WriteAll.h"

namespace ziqiao {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A name not yet taken beside the others of `folder`; guessed, so a name
// taken meanwhile is only another try.
ByteString GuessName(const ByteString& folder, unsigned attempt) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (std::uint64_t{attempt} << 48);
    ByteString name = folder + "/.ziqiao-";
    for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    return name;
}

// Where the folder itself refuses a new file, rather than the disk.
bool FolderRefuses(int err) { return err == EACCES || err == EPERM || err == EROFS; }

}  // namespace

FileReplacement::Seen FileReplacement::Look(const ByteString& path) {
    Seen seen;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return seen;
    seen.exists = true;
    seen.volume = static_cast<std::uint64_t>(st.st_dev);
    seen.file = static_cast<std::uint64_t>(st.st_ino);
    seen.size = static_cast<std::uint64_t>(st.st_size);
    seen.modified = Nanoseconds(st.st_mtim);
    seen.changed = Nanoseconds(st.st_ctim);
    seen.links = static_cast<std::uint64_t>(st.st_nlink);
    return seen;
}

void FileReplacement::RemoveNamed(const ByteString& path) { ::unlink(path.c_str()); }

int FileReplacement::Start(const ByteString& target, const Options& options, int hold) {
    m_options = options;
    m_target = target;
    m_hold = hold;
    struct stat own {};
    const bool link = ::lstat(target.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    m_seen = exists ? Look(target) : Seen{};
    if (exists) {
        m_links = st.st_nlink > 1 ? st.st_nlink - 1 : 0;
        if (options.refuseProtected && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno;
    }
    m_into = exists && (options.into || (options.intoWhereNeeded && (link || m_links > 0)));

    const ByteString folder = FolderOf(target);
    int err = MakeTemporary(folder);
    if (err != 0 && exists && FolderRefuses(err) && options.intoWhereNeeded) {
        // The folder takes no new file: the file itself may still be written.
        m_into = true;
        err = MakeTemporary(std::filesystem::temp_directory_path().native());
    }
    if (err != 0) return err;
    if (!exists) {
        if (::fchmod(m_fd.get(), NewFileMode()) != 0) err = errno;
    } else if (!m_into) {
        err = CarryOver();
        if (err != 0 && options.intoWhereNeeded) {
            err = 0;
            m_into = true;
        }
    }
    if (err != 0) Drop();
    return err;
}

int FileReplacement::MakeTemporary(const ByteString& folder) {
#ifdef O_TMPFILE
    // Unnamed until it is put in place, so that nothing of it outlives a
    // killed run; it gets its name through /proc, which must be there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        m_fd.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (m_fd) {
            m_unnamed = true;
            return 0;
        }
        // Refused by the file system, not by the folder: a named one then.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
#endif
    ByteString pattern = folder + "/.ziqiao-XXXXXX";
    m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd) return errno;
    m_unnamed = false;
    m_temporary = std::move(pattern);
    Named(true);
    return 0;
}

int FileReplacement::CarryOver() {
    struct stat st {};
    if (::stat(m_target.c_str(), &st) != 0) return errno;
    const int fd = m_fd.get();
    // Only root may give a file away; anyone else keeps the group where
    // they belong to it. Mode after owner: a change of owner clears
    // setuid and setgid.
    if (m_calls.fchown(fd, st.st_uid, st.st_gid) != 0) {
        const bool grouped = m_calls.fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
        if (m_options.intoWhereNeeded && (!grouped || st.st_uid != ::geteuid())) return EPERM;
    }
    m_mode = st.st_mode & 07777;
    if (::fchmod(fd, m_mode) != 0) return errno;

    // Each extended attribute; a name the new file may not carry
    // (trusted.*, security.* for a user) is left behind, the ACL is not.
    bool hasAcl = false;
    const ssize_t length = ::listxattr(m_target.c_str(), nullptr, 0);
    std::vector<char> names(length > 0 ? static_cast<std::size_t>(length) : 0);
    const ssize_t got = length > 0 ? ::listxattr(m_target.c_str(), names.data(), names.size()) : 0;
    std::vector<char> value;
    for (const char* name = names.data(); got > 0 && name < names.data() + got;
         name += std::strlen(name) + 1) {
        const ssize_t size = ::getxattr(m_target.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t read = ::getxattr(m_target.c_str(), name, value.data(), value.size());
        if (read < 0) continue;
        const bool acl = std::strcmp(name, kAccessAcl) == 0;
        hasAcl = hasAcl || acl;
        if (m_calls.fsetxattr(fd, name, value.data(), static_cast<std::size_t>(read)) != 0 && acl &&
            errno != ENOTSUP)
            return errno;
    }
    // A folder's default ACL gives a new file entries of its own, which
    // the old file did not grant: none but the mode's then.
    if (!hasAcl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return errno;
    if (!hasAcl && ::fchmod(fd, m_mode) != 0) return errno;
    return 0;
}

// A write by anyone but root clears setuid and setgid: set once more now
// that all is written, before the sync (the same bits, so that an ACL's
// mask stays).
int FileReplacement::RestoreMode() {
    return m_mode != 0 && ::fchmod(m_fd.get(), m_mode) != 0 ? errno : 0;
}

int FileReplacement::WriteInto() {
    if (Look(m_target) != m_seen) return kTargetChanged;
    UniqueFd own;
    int fd = m_hold;
    if (fd < 0) {
        own.reset(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!own) return errno;
        fd = own.get();
    }
    struct stat st {};
    if (::fstat(m_fd.get(), &st) != 0) return errno;
    // All of it has room before the first old byte changes.
    if (st.st_size > 0) {
        const int err = ::posix_fallocate(fd, 0, st.st_size);
        if (err != 0) return err == EOPNOTSUPP || err == EINVAL ? ENOSPC : err;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
    std::vector<unsigned char> buffer(256 * 1024);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(m_fd.get(), buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int err =
                WriteAll(fd, {buffer.data(), static_cast<std::size_t>(n)}, m_calls.write);
            err != 0)
            return err;
        at += n;
    }
    // A longer old text leaves no tail.
    if (::ftruncate(fd, at) != 0) return errno;
    if (m_calls.fsync(fd) != 0) return errno;
    m_newIdentity = IdentityOf(fd);
    return 0;
}

// Named beside the target at the last moment, then closed: a close that
// fails leaves the target as it was.
int FileReplacement::GiveName() {
    if (!m_unnamed) return 0;
    const std::string proc = "/proc/self/fd/" + std::to_string(m_fd.get());
    const ByteString folder = FolderOf(m_target);
    for (unsigned attempt = 0; m_temporary.empty(); ++attempt) {
        ByteString name = GuessName(folder, attempt);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = std::move(name);
            Named(true);
        } else if (errno != EEXIST || attempt == 100) {
            return errno;
        }
    }
    m_unnamed = false;
    return m_calls.close(m_fd.release()) != 0 ? errno : 0;
}

void FileReplacement::ReleaseHoldBeforeRename(UniqueFd& /*hold*/) {}

}  // namespace ziqiao
