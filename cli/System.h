#pragma once

#include <cstdint>
#include <vector>

#include "cli/FileIdentity.h"
#include "cli/LinkResolution.h"
#include "platform/ByteString.h"
#include "platform/UniqueFd.h"

// The calls of the command line that differ from one system to another, so
// that the run itself is written once. Failures give the errno value that
// stands for the system's own error.
namespace ziqiao::cli {

// What the run needs to know of a file.
struct FileStatus {
    enum class Kind { Regular, Folder, Fifo, Socket, Other };
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // as the system counts time: only compared
    FileIdentity identity{};

    bool Regular() const { return kind == Kind::Regular; }
    bool Folder() const { return kind == Kind::Folder; }
};

// 0, or the errno of the failure; a path's links are followed.
int StatusOf(int fd, FileStatus& status);
int StatusOf(const ByteString& path, FileStatus& status);

// A folder held while what it holds is looked at, so that each name is
// looked up in the folder that was walked, not wherever its path leads by
// then. Where the system has no such lookup (Windows), the path is used.
struct HeldFolder {
    ByteString path;  // for messages, and the lookup where nothing is held
    UniqueFd fd;
};

// A folder opened by its path, links followed; `status` is the folder's
// own, as opened. 0, or the errno.
int OpenFolder(const ByteString& path, HeldFolder& folder, FileStatus& status);
// The folder `name` in `parent`, never through a link. 0, or the errno.
int OpenSubfolder(const HeldFolder& parent, const ByteString& name, HeldFolder& folder,
                  FileStatus& status);
// The status of `name` in `folder`, a link not followed: `isLink` where it
// is a symbolic link (on Windows, any reparse point), else `status` is the
// file's. 0, or the errno.
int EntryStatus(const HeldFolder& folder, const ByteString& name, FileStatus& status, bool& isLink);
// The names in `folder`, in no order, "." and ".." left out: 0, or the errno.
int FolderNames(const HeldFolder& folder, std::vector<ByteString>& names);

// How an input is held while it is read: shared with other readers, or
// alone where it is to be replaced; `othersMayWrite` where the file is then
// written into through another descriptor (--keep-links).
struct InputHold {
    bool exclusive = false;
    bool othersMayWrite = false;
};

// An input opened without waiting, so that a FIFO is looked at before
// anything blocks on it. Where the system holds a file by the way it is
// opened, `hold` is taken here; HoldInput takes it where it is taken after.
UniqueFd OpenInput(const ResolvedPath& path, InputHold hold, int& err);
// Waits for a FIFO's writer and takes the hold: 0, or the errno.
int HoldInput(int fd, const FileStatus& status, InputHold hold);
// The file `relative` ("a/b") below the folder `root`, opened as
// OpenInput opens it, but through no link below the root (ELOOP or
// ENOTDIR where one stands in the way now).
UniqueFd OpenBelow(const ByteString& root, const ByteString& relative, InputHold hold, int& err);
// An existing file that cannot be replaced (a device, a pipe), opened to
// be written as it is.
UniqueFd OpenForWriting(const ResolvedPath& path, int& err);

// A file made anew (emptied where it was there) to be written, such as the
// file of the records; links followed.
UniqueFd CreateForWriting(const ByteString& path, int& err);

// Whether the open of `path` failed because it is a socket.
bool IsSocket(const ByteString& path);

// 0 once `path` is a folder, made now or before; ENOTDIR where another
// kind of file has the name.
int MakeFolder(const ByteString& path);

// Whether a file held open by this process must be let go before it is
// renamed over (Windows refuses the rename otherwise).
bool HoldBlocksRename();

// Whether a whole file system can be synced at once, so that a batch of
// replaced files needs one sync for each rather than one for each file.
bool SyncsFileSystems();
// The folder `folder` opened for the sync of its file system, and that
// file system's number: 0, or the errno.
int OpenFileSystem(const ByteString& folder, UniqueFd& fd, std::uint64_t& device);

// How many descriptors this process may have open at once.
std::size_t DescriptorLimit();

// The processors this process may run on.
unsigned AvailableProcessors();

// Grows the pipe at `fd`, when it is one and the system lets it grow, so
// that its two ends hand each other fewer, larger writes.
void GrowPipe(int fd);

}  // namespace ziqiao::cli
