// The loop of poll(), and the loop installed.

#include "clipboard/HostLoop.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace tamsel {

namespace {

using Clock = std::chrono::steady_clock;

// The lists hold plain pointers: whoever asked for a watch or timer owns it, and its constructor
// and destructor enter it here and take it out. The loop must therefore outlive them all.
class Poll final : public HostLoop {
public:
    class PollWatch;
    class PollTimer;

    std::unique_ptr<Watch> WatchReadable(int fd, std::function<void()> ready) override;
    std::unique_ptr<Timer> MakeTimer(std::function<void()> due) override;
    std::unique_ptr<Hook> WhenIdle(std::function<void()>) override { return nullptr; }
    bool PumpWithoutInput(int fd, std::chrono::milliseconds timeout) override;

private:
    std::vector<PollWatch*> watches_;
    std::vector<PollTimer*> timers_;
};

class Poll::PollWatch final : public Watch {
public:
    PollWatch(std::vector<PollWatch*>& all, int fd, std::function<void()> ready)
        : all_(all), fd_(fd), ready_(std::move(ready))
    {
        all_.push_back(this);
    }
    ~PollWatch() override { std::erase(all_, this); }
    void Stop() override { stopped_ = true; }

    // A stopped watch gives -1, which poll() skips, reporting no events. Its entry still takes up
    // a place, so the descriptors stay in step with the list of watches.
    int Fd() const { return stopped_ ? -1 : fd_; }
    void Ready() const
    {
        if (!stopped_)
            ready_();
    }

private:
    std::vector<PollWatch*>& all_;
    const int fd_;
    const std::function<void()> ready_;
    bool stopped_ = false;
};

class Poll::PollTimer final : public Timer {
public:
    PollTimer(std::vector<PollTimer*>& all, std::function<void()> due) : all_(all), due_(std::move(due))
    {
        all_.push_back(this);
    }
    ~PollTimer() override { std::erase(all_, this); }
    void Start(std::chrono::milliseconds timeout) override { when_ = Clock::now() + timeout; }
    void Stop() override { when_.reset(); }

    const std::optional<Clock::time_point>& When() const { return when_; }
    // Calls once when due.
    void CallIfDue(Clock::time_point now)
    {
        if (!when_ || *when_ > now)
            return;
        // Cleared before the call, so that `due_` may start this timer again without the new time
        // being wiped afterwards.
        when_.reset();
        due_();
    }

private:
    std::vector<PollTimer*>& all_;
    const std::function<void()> due_;
    std::optional<Clock::time_point> when_;
};

std::unique_ptr<HostLoop::Watch> Poll::WatchReadable(int fd, std::function<void()> ready)
{
    return std::make_unique<PollWatch>(watches_, fd, std::move(ready));
}

std::unique_ptr<HostLoop::Timer> Poll::MakeTimer(std::function<void()> due)
{
    return std::make_unique<PollTimer>(timers_, std::move(due));
}

bool Poll::PumpWithoutInput(int fd, std::chrono::milliseconds timeout)
{
    // The wait ends at the earliest due time: with a timeout of 500 ms and a timer due in 120 ms,
    // it lasts at most about 120 ms.
    Clock::time_point until = Clock::now() + timeout;
    for (const PollTimer* timer : timers_)
        if (timer->When())
            until = std::min(until, *timer->When());
    // Entry 0 is the caller's descriptor, there only to end the wait; watch i has entry i + 1.
    std::vector<pollfd> fds{{fd, POLLIN, 0}};
    for (const PollWatch* watch : watches_)
        fds.push_back({watch->Fd(), POLLIN, 0});
    // Rounded up, since 0.4 ms cut to 0 would return before the timer is due and make the caller
    // spin. A time already past is raised to 0, because a negative timeout makes poll() wait
    // without end.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX)));

    // A call may end other watches and timers: each is looked up afresh.
    const std::vector<PollWatch*> watches = watches_;
    for (std::size_t i = 0; i < watches.size(); ++i)
        if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            std::find(watches_.begin(), watches_.end(), watches[i]) != watches_.end())
            watches[i]->Ready();
    // One reading of the clock, taken after the watches ran, serves all timers. A timer that a
    // call creates is not in the copy and waits for the next pump.
    const Clock::time_point now = Clock::now();
    const std::vector<PollTimer*> timers = timers_;
    for (PollTimer* timer : timers)
        if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end())
            timer->CallIfDue(now);
    return true; // no user to cancel
}

HostLoop*& Installed()
{
    static HostLoop* loop = nullptr;
    return loop;
}

} // namespace

HostLoop& PollLoop()
{
    // Never destroyed: a clipboard still alive at exit ends its watches in it.
    static Poll* const loop = new Poll;
    return *loop;
}

HostLoop& CurrentHostLoop()
{
    HostLoop* loop = Installed();
    return loop ? *loop : PollLoop();
}

HostLoop* SetHostLoop(HostLoop* loop)
{
    // Ownership does not change hands: the caller keeps `loop` alive while it is installed, and
    // can put the former one back with the pointer returned.
    return std::exchange(Installed(), loop);
}

} // namespace tamsel
