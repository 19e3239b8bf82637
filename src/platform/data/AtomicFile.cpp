/*
 * Replaces a file's whole content so that readers of the path see the old text or the new, not a
 * mix. The text goes to a temp file, is flushed to disk, then renamed over the target. A failure
 * up to the rename leaves the target untouched.
 */
#include "platform/data/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{
bool Fail(std::string* error, const std::string& path, const char* step)
{
    // Reads errno, so callers run this before close or unlink can overwrite it.
    if (error) *error = path + ": cannot be written (" + step + ": " + std::strerror(errno) + ")";
    return false;
}

// Makes the rename itself durable; a failure here leaves a good file, so it is not reported.
void SyncDir(const std::string& path)
{
    auto slash = path.find_last_of('/');
    // "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error)
{
    // Beside the target, because rename cannot cross file systems.
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(error, path, "open");
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            Fail(error, path, "write");
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // Must come before the rename, or a crash could leave the target name on incomplete data.
    if (::fsync(fd) != 0)
    {
        Fail(error, path, "fsync");
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0)
    {
        Fail(error, path, "close");
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        Fail(error, path, "rename");
        ::unlink(temp.c_str());
        return false;
    }
    SyncDir(path);
    return true;
}

} // namespace platform
