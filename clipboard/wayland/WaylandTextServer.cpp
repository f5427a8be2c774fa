// The readers' pipes, watched together through one epoll descriptor, which
// is readable whenever one of them has room: the host loop knows how to
// watch a readable descriptor, and so it drives the writes.

#include "clipboard/wayland/WaylandTextServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tamsel {

namespace {

// A reader that closes its end makes a write raise SIGPIPE, which would end
// the program: the write's EPIPE says the same, so the signal is ignored
// (where nobody has taken it over).
void IgnoreBrokenPipes()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

} // namespace

WaylandTextServer::WaylandTextServer(HostLoop& loop, std::chrono::milliseconds readerPatience)
    : loop_(loop), patience_(readerPatience), epoll_(epoll_create1(EPOLL_CLOEXEC))
{
    IgnoreBrokenPipes();
    if (epoll_ >= 0)
        watch_ = loop_.WatchReadable(epoll_, [this] { Pump(); });
    timer_ = loop_.MakeTimer([this] { Pump(); });
}

WaylandTextServer::~WaylandTextServer()
{
    watch_.reset();
    timer_.reset();
    for (const Transfer& transfer : transfers_)
        close(transfer.fd);
    if (epoll_ >= 0)
        close(epoll_);
}

void WaylandTextServer::Serve(std::shared_ptr<const std::string> text, int fd, bool whole)
{
    const int flags = fcntl(fd, F_GETFL);
    if (epoll_ < 0 || flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return;
    }
    const std::size_t size = !text ? 0 : whole ? text->size() : std::min(text->size(), text->find('\0'));
    Transfer transfer{fd, std::move(text), size, 0, Clock::now() + patience_};
    if (!Write(transfer)) {
        close(fd);
        return;
    }
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        close(fd);
        return;
    }
    transfers_.push_back(std::move(transfer));
    Arm();
}

bool WaylandTextServer::Write(Transfer& transfer)
{
    while (transfer.done < transfer.size) {
        const ssize_t n = write(transfer.fd, transfer.text->data() + transfer.done, transfer.size - transfer.done);
        if (n > 0) {
            transfer.done += static_cast<std::size_t>(n);
            transfer.deadline = Clock::now() + patience_;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Full for now: on when it has room. Any other answer: the reader is gone.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return false;
}

void WaylandTextServer::End(std::size_t index)
{
    epoll_ctl(epoll_, EPOLL_CTL_DEL, transfers_[index].fd, nullptr);
    close(transfers_[index].fd);
    transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(index));
}

void WaylandTextServer::Pump()
{
    // Takes the readiness in (the descriptor stays readable until it is asked);
    // each transfer is then simply tried.
    epoll_event events[16];
    while (epoll_wait(epoll_, events, 16, 0) == 16) {
    }
    const Clock::time_point now = Clock::now();
    for (std::size_t i = transfers_.size(); i-- > 0;) {
        if (!Write(transfers_[i]) || now >= transfers_[i].deadline)
            End(i);
    }
    Arm();
}

void WaylandTextServer::Arm()
{
    if (transfers_.empty()) {
        timer_->Stop();
        return;
    }
    Clock::time_point next = transfers_.front().deadline;
    for (const Transfer& transfer : transfers_)
        next = std::min(next, transfer.deadline);
    timer_->Start(std::max(std::chrono::milliseconds(1),
                           std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now())));
}

} // namespace tamsel
