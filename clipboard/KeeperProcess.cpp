#include "clipboard/KeeperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace tamsel {

namespace {

// How long the keeper may take to hold the clipboard.
constexpr int kStartMs = 5000;

} // namespace

bool WriteFully(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool StartKeeperProcess(const KeeperStart& start)
{
    const int contentFd = memfd_create(start.contentName, MFD_CLOEXEC);
    if (contentFd < 0)
        return false;
    int ready[2];
    if (!start.writeContent(contentFd) || pipe2(ready, O_CLOEXEC) != 0) {
        close(contentFd);
        return false;
    }

    // Everything the child needs is made before the fork: after a fork of a
    // program with threads only the simplest calls are safe.
    const std::size_t variableLength = std::strlen(start.variable);
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, start.variable, variableLength) != 0)
            variables.emplace_back(*e);
    variables.push_back(std::string(start.variable) + "=" + start.value);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char name[] = "tamsel-clipboard-keeper";
    char* argv[] = {name, nullptr};

    const pid_t child = fork();
    if (child == 0) {
        // Its own session, and a second fork so that it is nobody's child
        // here and no terminal's.
        setsid();
        if (fork() != 0)
            _exit(0);
        const int content = fcntl(contentFd, F_DUPFD, 10);
        const int readyEnd = fcntl(ready[1], F_DUPFD, 10);
        if (content < 0 || readyEnd < 0 || dup2(content, kKeeperContentFd) < 0 ||
            dup2(readyEnd, kKeeperReadyFd) < 0)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        close_range(kKeeperReadyFd + 1, ~0U, 0);
        if (chdir("/") != 0)
            _exit(1);
        if (start.startAfresh)
            execve("/proc/self/exe", argv, envp.data());
        start.serveHere(); // not started afresh: serves from this copy
        _exit(0);
    }
    close(ready[1]);
    close(contentFd);
    if (child < 0) {
        close(ready[0]);
        return false;
    }
    waitpid(child, nullptr, 0);
    // A byte once it holds the clipboard; the end of the pipe when it gave up.
    pollfd p{ready[0], POLLIN, 0};
    char held = 0;
    const bool ok = poll(&p, 1, kStartMs) > 0 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    return ok;
}

} // namespace tamsel
