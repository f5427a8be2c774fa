#pragma once
// The start of a keeper: a process that holds what this program put on a
// clipboard after the program ends. It is this program started afresh (so
// that it shares nothing with the threads and connections of the one that
// forks it), in a session of its own and nobody's child, with VARIABLE=VALUE
// in its environment, the content readable at descriptor kKeeperContentFd
// and a pipe at kKeeperReadyFd on which it writes the byte 1 once it holds
// the clipboard. The entry sees the variable first thing and serves.

#include <functional>
#include <string_view>

namespace tamsel {

inline constexpr int kKeeperContentFd = 3;
inline constexpr int kKeeperReadyFd = 4;

struct KeeperStart {
    const char* contentName;                  // the content's memory file, for the curious
    std::function<bool(int fd)> writeContent; // writes the content to `fd`
    const char* variable;
    const char* value;
    // True where the program's entry looks for the variable: the keeper is
    // started afresh; else (a test that never asks) the forked copy serves
    // by `serveHere`, which does not return.
    bool startAfresh;
    std::function<void()> serveHere;
};

// True once the keeper holds the clipboard (within 5 s).
bool StartKeeperProcess(const KeeperStart& start);

// Writes all of `bytes` to `fd`; false when it could not.
bool WriteFully(int fd, std::string_view bytes);

} // namespace tamsel
