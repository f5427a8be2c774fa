// The watch's thread waits in the system's WaitForChange, which returns at
// a change or at the end of a slice; between slices it looks whether it is
// to end, so the watch is ended within a slice. It has a system of its own,
// so that it never shares a connection or a window with the reads of the
// loop's thread.

#include "framework/TSelectionWatch.h"

#include "clipboard/SystemClipboard.h"
#include "framework/TApplication.h"
#include "framework/Toolkit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tamsel {

namespace {

// How long one wait lasts at most: what ending the watch may take (the
// system has no way to end a wait from another thread), and how often the
// idle thread wakes, to no more than a look at a flag.
constexpr std::chrono::milliseconds kWaitSlice{250};

} // namespace

struct TSelectionWatch::State {
    std::unique_ptr<ClipboardSystem> system;
    std::function<void(std::uint64_t)> onChange;
    Toolkit* toolkit = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    bool watching = false;
    std::atomic<bool> stop{false};
    // Counted by the thread; handed over by the loop's thread.
    std::atomic<std::uint64_t> counted{0};
    std::uint64_t handed = 0;
    std::atomic<bool> posted{false};
    // The loop's thread's only.
    bool alive = true;
    bool delivering = false;
    bool again = false;
};

namespace {

// A handler that reads the clipboard may run the loop while it waits for
// the owner, and a hand-over may come then: it is done after the one in
// progress, never inside it, so the lines keep the changes' order.
void Deliver(const std::shared_ptr<TSelectionWatch::State>& state)
{
    state->posted = false;
    if (state->delivering) {
        state->again = true;
        return;
    }
    state->delivering = true;
    do {
        state->again = false;
        if (!state->alive)
            break;
        const std::uint64_t now = state->counted;
        if (now == state->handed)
            continue;
        const std::uint64_t changes = now - state->handed;
        state->handed = now;
        Application->Protect([&] { state->onChange(changes); });
    } while (state->again);
    state->delivering = false;
}

void Run(const std::shared_ptr<TSelectionWatch::State>& state)
{
    bool watching = false;
    try {
        watching = state->system && state->system->WatchChanges();
    } catch (...) {
        watching = false;
    }
    {
        const std::lock_guard lock(state->mutex);
        state->started = true;
        state->watching = watching;
    }
    state->ready.notify_all();
    if (!watching)
        return;
    std::uint64_t seen = 0;
    while (!state->stop) {
        try {
            seen = state->system->WaitForChange(seen, kWaitSlice);
        } catch (...) {
            return; // the connection is gone: no more changes to tell
        }
        if (state->stop)
            return;
        if (seen > state->counted) {
            state->counted = seen;
            if (!state->posted.exchange(true))
                state->toolkit->Post([state] { Deliver(state); });
        }
    }
}

} // namespace

TSelectionWatch::TSelectionWatch(Selection selection, std::function<void(std::uint64_t)> onChange)
    : state_(std::make_shared<State>())
{
    state_->toolkit = &Application->GetToolkit();
    state_->onChange = std::move(onChange);
    // Made here: a system may belong to the loop's thread while it is made.
    state_->system = MakeSystemClipboard(selection);
    state_->thread = std::thread([state = state_] { Run(state); });
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [this] { return state_->started; });
}

TSelectionWatch::~TSelectionWatch()
{
    state_->alive = false;
    state_->stop = true;
    state_->thread.join();
    state_->system.reset();
}

bool TSelectionWatch::Watching() const
{
    return state_->watching;
}

} // namespace tamsel
