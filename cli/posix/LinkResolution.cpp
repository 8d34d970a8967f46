#include "cli/LinkResolution.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace ziqiao::cli {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's ELOOP

// Empty parts from doubled or trailing slashes are dropped. The rest go in front of what `into`
// holds, so a link's target is walked before the remainder of the path.
void Split(const ByteString& path, std::deque<ByteString>& into) {
    std::deque<ByteString> parts;
    std::size_t from = 0;
    while (from <= path.size()) {
        const auto slash = path.find('/', from);
        const auto end = slash == ByteString::npos ? path.size() : slash;
        if (end > from) parts.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    into.insert(into.begin(), parts.begin(), parts.end());
}

// `done` never holds a link, so ".." can be taken by its text.
ByteString Parent(const ByteString& done) {
    if (done.empty()) return done;  // the root
    // A relative path may climb above its start: "." becomes "..", and that becomes "../..".
    if (done == "." || done == ".." || done.ends_with("/.."))
        return done == "." ? ".." : done + "/..";
    const auto slash = done.find_last_of('/');
    if (slash == 0) return "";
    return slash == ByteString::npos ? "." : done.substr(0, slash);
}

// In a sticky, world-writable folder such as /tmp, a link is followed only if it belongs to the
// user or to the folder's owner.
bool MayFollow(const ByteString& folder, const struct stat& link) {
    struct stat dir {};
    if (::stat(folder.empty() ? "/" : folder.c_str(), &dir) != 0) return false;
    const bool sticky = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !sticky || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The kernel's own links (/proc/self/fd/1 behind /dev/stdout) name what
// may not be a path at all ("pipe:[1234]"): followed by their text only
// where that names a file, else left to the kernel to follow.
bool OnProc(const ByteString& folder) {
    struct statfs fs {};
    return ::statfs(folder.empty() ? "/" : folder.c_str(), &fs) == 0 &&
           fs.f_type == PROC_SUPER_MAGIC;
}

ByteString Joined(ByteString path, const std::deque<ByteString>& rest) {
    for (const ByteString& part : rest) path += "/" + part;
    return path;
}

}  // namespace

int ResolvedPath::NoFollow() const { return kernelLink ? 0 : O_NOFOLLOW; }

ResolvedPath ResolveLinks(const ByteString& path) {
    if (path.empty()) return {path, ENOENT};
    ByteString done = path[0] == '/' ? "" : ".";
    std::deque<ByteString> todo;
    Split(path, todo);
    int links = 0;
    while (!todo.empty()) {
        const ByteString part = std::move(todo.front());
        todo.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            done = Parent(done);
            continue;
        }
        const ByteString next = done + "/" + part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // A missing last part is no error, so a path may name a file yet to be created.
            if (errno == ENOENT && todo.empty()) return {next, 0};
            return {next, errno};
        }
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (++links > kMaxLinks) return {next, ELOOP};
        if (!MayFollow(done, st)) return {next, EACCES};
        ByteString target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
        if (n < 0) return {next, errno};
        target.resize(static_cast<std::size_t>(n));
        if (OnProc(done)) {
            struct stat named {};
            const ByteString namedPath =
                !target.empty() && target[0] == '/' ? target : done + "/" + target;
            if (target.empty() || ::lstat(namedPath.c_str(), &named) != 0)
                return {Joined(next, todo), 0, true};
        }
        // An absolute target starts again at the root, which `done` holds as an empty string; a
        // relative one goes on from the link's folder.
        if (!target.empty() && target[0] == '/') done = "";
        Split(target, todo);
    }
    return {done.empty() ? ByteString("/") : done, 0};
}

}  // namespace ziqiao::cli
