/*
 * Reads one regular file whole into a string and holds it to a byte limit. Thin wrappers give the
 * descriptor calls of Windows and POSIX the same shape, so the reading itself is written once. The
 * kind of file is checked on the open descriptor before any byte is read. Each failure puts the
 * path and a reason into error and returns nothing.
 */
#include "app/cli/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamsel::cli {

namespace {

#ifdef _WIN32
using Stat = struct _stat64;
int StatOf(int fd, Stat* info) { return _fstat64(fd, info); }
int OpenForReading(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
long long ReadSome(int fd, char* out, std::size_t n)
{
    // _read returns an int, so one call asks for at most 1 GiB; the caller's loop fetches the
    // rest.
    return _read(fd, out, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int CloseFile(int fd) { return _close(fd); }
bool Regular(const Stat& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
#else
using Stat = struct stat;
int StatOf(int fd, Stat* info) { return fstat(fd, info); }
// Not blocking: opening a named pipe would wait for a writer before it could
// be refused.
int OpenForReading(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }
long long ReadSome(int fd, char* out, std::size_t n) { return read(fd, out, n); }
int CloseFile(int fd) { return close(fd); }
bool Regular(const Stat& info) { return S_ISREG(info.st_mode); }
#endif

} // namespace

std::optional<std::string> ReadDataFile(const std::string& path, std::size_t limit, std::string& error)
{
#ifndef _WIN32
    // A device is not even opened (opening one can do something); what was
    // opened is looked at again below.
    Stat named{};
    if (stat(path.c_str(), &named) == 0 && !Regular(named)) {
        error = path + ": not a regular file";
        return std::nullopt;
    }
#endif
    const int fd = OpenForReading(path.c_str());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { CloseFile(fd); }
    } closer{fd};
    Stat info{};
    if (StatOf(fd, &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!Regular(info)) {
        error = path + ": not a regular file";
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        error = path + ": larger than the clipboard takes (" + std::to_string(limit) + " bytes)";
    };
    // Refused by its reported size, before memory is set aside for it.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) {
        tooLarge();
        return std::nullopt;
    }
    // Read to its end, whatever its size said: a file that grows meanwhile is
    // still held to the limit.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    for (;;) {
        // The buffer is full, or the file is empty. Testing the limit before growing keeps the
        // buffer within limit + 4096 bytes. A file of exactly the reported size still needs one
        // more read, which returns 0 and ends the loop.
        if (done == bytes.size()) {
            if (bytes.size() > limit) {
                tooLarge();
                return std::nullopt;
            }
            bytes.resize(bytes.size() + 4096);
        }
        const long long n = ReadSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    // The last growth may have passed the limit: with a limit of 10, a file that grew to 12 bytes
    // is caught here.
    if (bytes.size() > limit) {
        tooLarge();
        return std::nullopt;
    }
    return bytes;
}

} // namespace tamsel::cli
