// The process that keeps the text on the Wayland clipboard after the program
// ends: this executable started again with TAMSEL_WAYLAND_CLIPBOARD_KEEPER=3,4
// in its environment, the text readable on descriptor 3 and descriptor 4 to
// say "set" on.

#include "clipboard/wayland/WaylandClipboardKeeper.h"

#include "clipboard/wayland/WaylandClipboardSystem.h"
#include "clipboard/wayland/WaylandDataControl.h"
#include "clipboard/wayland/WaylandTextServer.h"
#include "clipboard/HostLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace tamsel {

namespace {

constexpr const char* kVariable = "TAMSEL_WAYLAND_CLIPBOARD_KEEPER";
constexpr const char* kValue = "3,4";
constexpr int kTextFd = 3;
constexpr int kReadyFd = 4;
// How long the program waits for it to hold the selection.
constexpr int kStartMs = 5000;

[[noreturn]] void RunKeeper(int textFd, int readyFd)
{
    struct stat info {};
    if (fstat(textFd, &info) != 0 || info.st_size < 0)
        _exit(1);
    auto text = std::make_shared<std::string>(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text->size()) {
        const ssize_t n = pread(textFd, text->data() + done, text->size() - done, static_cast<off_t>(done));
        if (n <= 0)
            _exit(1);
        done += static_cast<std::size_t>(n);
    }
    close(textFd);

    const WaylandClipboardLimits limits;
    std::unique_ptr<WaylandDataControl> control = WaylandDataControl::Connect(limits.patience);
    if (!control)
        _exit(1);
    HostLoop& loop = PollLoop();
    {
        WaylandTextServer server(loop, limits.readerPatience);
        const std::shared_ptr<const std::string> served = text;
        control->SetSelection(
            WaylandTextTypes(), [&](const std::string&, int fd) { server.Serve(served, fd); }, [] {});
        if (!control->Roundtrip(WaylandDataControl::Clock::now() + limits.patience) || !control->Owning())
            _exit(1);
        const char set = 1;
        if (write(readyFd, &set, 1) != 1)
            _exit(1);
        close(readyFd);

        std::unique_ptr<HostLoop::Watch> watch = loop.WatchReadable(control->Fd(), [&] { control->Dispatch(); });
        // Until another program sets the clipboard, then until the last
        // reader has its text.
        while ((control->Owning() && !control->Broken()) || server.Transfers() > 0) {
            if (control->Broken() && watch)
                watch.reset();
            loop.PumpWithoutInput(watch ? control->Fd() : server.Fd(), std::chrono::seconds(60));
        }
    }
    control.reset();
    _exit(0);
}

// Whether main() checks for the keeper, so that it can be started afresh.
bool entryChecks = false;

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void ServeIfStartedAsWaylandClipboardKeeper()
{
    entryChecks = true;
    const char* value = std::getenv(kVariable);
    if (value == nullptr || std::strcmp(value, kValue) != 0)
        return;
    unsetenv(kVariable);
    RunKeeper(kTextFd, kReadyFd);
}

bool StartWaylandClipboardKeeper(const std::string& text)
{
    const int textFd = memfd_create("tamsel-wayland-clipboard-text", MFD_CLOEXEC);
    if (textFd < 0)
        return false;
    int ready[2];
    if (!WriteAll(textFd, text) || pipe2(ready, O_CLOEXEC) != 0) {
        close(textFd);
        return false;
    }

    // Everything the child needs is made before the fork: after a fork of a
    // program with threads only the simplest calls are safe.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, kVariable, std::strlen(kVariable)) != 0)
            variables.emplace_back(*e);
    variables.push_back(std::string(kVariable) + "=" + kValue);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char name[] = "tamsel-wayland-clipboard-keeper";
    char* argv[] = {name, nullptr};

    const pid_t child = fork();
    if (child == 0) {
        // Its own session, and a second fork so that it is nobody's child
        // here and no terminal's.
        setsid();
        if (fork() != 0)
            _exit(0);
        const int text3 = fcntl(textFd, F_DUPFD, 10);
        const int ready4 = fcntl(ready[1], F_DUPFD, 10);
        if (text3 < 0 || ready4 < 0 || dup2(text3, kTextFd) < 0 || dup2(ready4, kReadyFd) < 0)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        close_range(kReadyFd + 1, ~0U, 0);
        if (chdir("/") != 0)
            _exit(1);
        if (entryChecks)
            execve("/proc/self/exe", argv, envp.data());
        RunKeeper(kTextFd, kReadyFd); // not started afresh: serves from this copy
    }
    close(ready[1]);
    close(textFd);
    if (child < 0) {
        close(ready[0]);
        return false;
    }
    waitpid(child, nullptr, 0);
    // A byte once it holds the selection; the end of the pipe when it gave up.
    pollfd p{ready[0], POLLIN, 0};
    char set = 0;
    const bool ok = poll(&p, 1, kStartMs) > 0 && read(ready[0], &set, 1) == 1 && set == 1;
    close(ready[0]);
    return ok;
}

} // namespace tamsel
