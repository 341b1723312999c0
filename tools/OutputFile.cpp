/*
 * Replaces a file's contents through a temporary file and a rename, or writes straight into
 * anything that is not a regular file. Both ways share one write loop and return errno as text, so
 * errno has to be read before another system call changes it.
 */
#include "tools/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace paw {

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// Every byte, through short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so systemError() would name a stale reason.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

std::string writeInPlace(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return systemError();
    std::string error = writeAll(fd, bytes) ? "" : systemError();
    if (::close(fd) != 0 && error.empty()) error = systemError();
    return error;
}

// The permissions a new file gets from the user's file-creation mask.
mode_t newFileMode() {
    // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string writeFileReplacing(const std::string& path, std::string_view bytes) {
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return writeInPlace(path, bytes);
    if (!exists && errno != ENOENT) return systemError();

    namespace fs = std::filesystem;
    fs::path target(path);
    // In the target's own folder, since rename cannot cross file systems.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return systemError();
    std::string error;
    if (!writeAll(fd, bytes) || ::fchmod(fd, exists ? st.st_mode & 07777 : newFileMode()) != 0 ||
        ::fsync(fd) != 0)
        error = systemError();
    if (::close(fd) != 0 && error.empty()) error = systemError();
    if (error.empty() && ::rename(temp.c_str(), path.c_str()) != 0) error = systemError();
    if (!error.empty()) ::unlink(temp.c_str());
    return error;
}

} // namespace paw
