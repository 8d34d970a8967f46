/*
 * Takes an exclusive lock on the target without waiting; a target that cannot be opened stays
 * unlocked and still returns 0.
 */
#include "cli/ReplacingFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace ziqiao::cli {

int ReplacingFile::Hold(const ByteString& target, int noFollow, bool /*writeInto*/) {
    m_targetLock.reset(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | noFollow));
    if (m_targetLock && ::flock(m_targetLock.get(), LOCK_EX | LOCK_NB) != 0) return errno;
    return 0;
}

}  // namespace ziqiao::cli
