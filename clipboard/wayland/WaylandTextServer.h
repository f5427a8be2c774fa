#pragma once
// Writing the text this program serves to the readers that ask for it, each
// through its own pipe, without ever blocking: the pipes are written as far as
// they take, and again when the host loop (HostLoop.h) says one has room, so
// the window goes on while a big text moves. A reader that takes nothing for
// `readerPatience` is dropped (its pipe closed); the others go on.
//
// Set!'s text served ends at its first zero byte, as on X11; the data of any
// other format goes byte for byte.

#include "clipboard/HostLoop.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tamsel {

class WaylandTextServer {
public:
    using Clock = std::chrono::steady_clock;

    WaylandTextServer(HostLoop& loop, std::chrono::milliseconds readerPatience);
    ~WaylandTextServer();
    WaylandTextServer(const WaylandTextServer&) = delete;
    WaylandTextServer& operator=(const WaylandTextServer&) = delete;

    // Begins writing `text` (up to its first zero; with `whole`, every byte)
    // to `fd`, which it takes.
    void Serve(std::shared_ptr<const std::string> text, int fd, bool whole = false);
    std::size_t Transfers() const { return transfers_.size(); }
    // Writes what the pipes take now, and drops readers past their time.
    void Pump();
    // A descriptor readable while some pipe has room (for a loop of one's own).
    int Fd() const { return epoll_; }

private:
    struct Transfer {
        int fd;
        std::shared_ptr<const std::string> text;
        std::size_t size;
        std::size_t done = 0;
        Clock::time_point deadline;
    };
    // False once the transfer has ended (all written, or the reader gone).
    bool Write(Transfer& transfer);
    void End(std::size_t index);
    void Arm();

    HostLoop& loop_;
    const std::chrono::milliseconds patience_;
    int epoll_ = -1;
    std::unique_ptr<HostLoop::Watch> watch_;
    std::unique_ptr<HostLoop::Timer> timer_;
    std::vector<Transfer> transfers_;
};

} // namespace tamsel
