/*
 * Wraps the system calls for files, folders and limits, mostly handing back errno, with 0 for
 * success. Held folders are descriptors, so OpenSubfolder, EntryStatus and FolderNames still reach
 * the same folder after its path is renamed. Inputs take two steps: OpenInput or OpenBelow opens
 * without blocking, then HoldInput waits for a FIFO's writer, restores blocking reads and takes
 * the lock.
 */
#include "cli/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace ziqiao::cli {
namespace {

// Kinds not tested here, such as devices, keep FileStatus's default.
FileStatus StatusFrom(const struct stat& st) {
    FileStatus status;
    if (S_ISREG(st.st_mode))
        status.kind = FileStatus::Kind::Regular;
    else if (S_ISDIR(st.st_mode))
        status.kind = FileStatus::Kind::Folder;
    else if (S_ISFIFO(st.st_mode))
        status.kind = FileStatus::Kind::Fifo;
    else if (S_ISSOCK(st.st_mode))
        status.kind = FileStatus::Kind::Socket;
    status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Nanoseconds since 1970: 2 s and 5 ns give 2000000005.
    status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                      static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    status.identity = {static_cast<std::uint64_t>(st.st_dev),
                       static_cast<std::uint64_t>(st.st_ino)};
    return status;
}

}  // namespace

int StatusOf(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    status = StatusFrom(st);
    return 0;
}

int StatusOf(const ByteString& path, FileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    status = StatusFrom(st);
    return 0;
}

namespace {

// A path that ends in a slash gets no second one: "/" and "etc" give "/etc".
ByteString Below(const ByteString& folder, const ByteString& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A failed open arrives as an empty descriptor with its cause in errno. `folder` is set only once
// the status has been read.
int Held(UniqueFd fd, ByteString path, HeldFolder& folder, FileStatus& status) {
    if (!fd) return errno;
    if (const int err = StatusOf(fd.get(), status); err != 0) return err;
    folder.path = std::move(path);
    folder.fd = std::move(fd);
    return 0;
}

}  // namespace

int OpenFolder(const ByteString& path, HeldFolder& folder, FileStatus& status) {
    return Held(UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path, folder,
                status);
}

// O_NOFOLLOW makes the open fail where the name has become a link since it was looked at.
int OpenSubfolder(const HeldFolder& parent, const ByteString& name, HeldFolder& folder,
                  FileStatus& status) {
    return Held(UniqueFd(::openat(parent.fd.get(), name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                Below(parent.path, name), folder, status);
}

int EntryStatus(const HeldFolder& folder, const ByteString& name, FileStatus& status,
                bool& isLink) {
    struct stat st {};
    if (::fstatat(folder.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    isLink = S_ISLNK(st.st_mode);
    // For a link `status` is left as it was, so callers must look at `isLink` first.
    if (!isLink) status = StatusFrom(st);
    return 0;
}

int FolderNames(const HeldFolder& folder, std::vector<ByteString>& names) {
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    // A descriptor of its own: the listing moves its offset and closes it.
    const int fd = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
    if (!dir) {
        // close may overwrite errno, so the cause is saved first. Once fdopendir succeeds, the DIR
        // owns the descriptor.
        const int err = errno;
        ::close(fd);
        return err;
    }
    // readdir returns null both at the end and on failure; only an errno cleared before the call
    // tells them apart. Names read before a failure stay in `names`.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    return errno;
}

// The hold is a lock, taken once the input is known to be no FIFO left waiting.
UniqueFd OpenInput(const ResolvedPath& path, InputHold /*hold*/, int& err) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here.
    UniqueFd fd(
        ::open(path.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | path.NoFollow()));
    err = fd ? 0 : errno;
    return fd;
}

// A FIFO waits for its writer on the descriptor it was opened with: opened
// again, what a writer sent and left meanwhile would be lost and the open
// wait for ever.
int HoldInput(int fd, const FileStatus& status, InputHold hold) {
    if (status.kind == FileStatus::Kind::Fifo) {
        pollfd ready{fd, POLLIN, 0};
        // No time limit; a signal that interrupts the wait only starts it again.
        while (::poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) return errno;
        }
    }
    // O_NONBLOCK was for the open; later reads must wait for data, not fail with EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    if (::flock(fd, (hold.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return errno;
    return 0;
}

// The folders on the way are only passed through: O_PATH needs no read access.
UniqueFd OpenBelow(const ByteString& root, const ByteString& relative, InputHold /*hold*/,
                   int& err) {
    UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Walks `relative` part by part: "a/b/c" passes through folders a and b, then opens c as the
    // file. A link at any of these parts makes the open fail, while `root` itself may be reached
    // through links.
    for (std::size_t from = 0; folder;) {
        const std::size_t slash = relative.find('/', from);
        // For the last part `slash` is npos, and substr cuts the oversized length at the end of
        // the string.
        const ByteString name = relative.substr(from, slash - from);
        if (slash == ByteString::npos) {
            UniqueFd fd(::openat(folder.get(), name.c_str(),
                                 O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
            err = fd ? 0 : errno;
            return fd;
        }
        folder.reset(
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        from = slash + 1;
    }
    err = errno;
    return UniqueFd();
}

// Neither creates nor truncates: the file must exist, and its content stays until written over.
UniqueFd OpenForWriting(const ResolvedPath& path, int& err) {
    UniqueFd fd(::open(path.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | path.NoFollow()));
    err = fd ? 0 : errno;
    return fd;
}

UniqueFd CreateForWriting(const ByteString& path, int& err) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    err = fd ? 0 : errno;
    return fd;
}

bool IsSocket(const ByteString& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

int MakeFolder(const ByteString& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int err = errno;
    struct stat st {};
    // An existing folder, or a link to one, counts as success; anything else of that name gives
    // ENOTDIR.
    if (err != EEXIST) return err;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// A lock does not stand in the way of a rename.
bool HoldBlocksRename() { return false; }

bool SyncsFileSystems() { return true; }

int OpenFileSystem(const ByteString& folder, UniqueFd& fd, std::uint64_t& device) {
    fd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) return errno;
    device = static_cast<std::uint64_t>(st.st_dev);
    return 0;
}

// No limit and a limit that cannot be read both give SIZE_MAX.
std::size_t DescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// Counts the processors this process may run on, which an affinity mask can make fewer than the
// machine has. Where that fails the machine's count serves, and the result is at least 1.
unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int available = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) available = CPU_COUNT(&set);
    if (available <= 0) available = static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(available, 1));
}

void GrowPipe(int fd) {
#if defined(F_SETPIPE_SZ)
    // A MiB: what an unprivileged process may ask for by default.
    constexpr int kPipe = 1 << 20;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    // Only ever grows the pipe. A refusal is ignored, as the pipe works at its old size too.
    if (::fcntl(fd, F_GETPIPE_SZ) < kPipe) (void)::fcntl(fd, F_SETPIPE_SZ, kPipe);
#else
    (void)fd;
#endif
}

}  // namespace ziqiao::cli
