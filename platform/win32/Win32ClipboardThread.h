#pragma once
// A thread of the program's own that makes the clipboard calls which can wait
// on another program: reading a format the owner renders only when asked
// (WM_RENDERFORMAT), and emptying, which tells the owner (WM_DESTROYCLIPBOARD).
// The thread that asks waits a bounded time and goes on answering the
// messages sent to it meanwhile; a thread that is still waiting on an owner
// past that is given up: it lets go of the clipboard at once (a thread waiting
// for an answer still handles messages sent to it) and ends by itself when
// the owner answers or goes away, or with the process.

#include <windows.h>

#include <functional>
#include <memory>

namespace tamsel::win32 {

class ClipboardThread {
public:
    // Null when no thread or window can be had, or when too many given-up
    // threads are still waiting.
    static std::unique_ptr<ClipboardThread> Start();

    // Ends the thread when it is idle; gives it up when it is not.
    ~ClipboardThread();
    ClipboardThread(const ClipboardThread&) = delete;
    ClipboardThread& operator=(const ClipboardThread&) = delete;

    // Runs `task` on the thread. True when it was done within `limitMs`; false
    // when it was not, and from then on the thread is given up (ask nothing
    // more of it). A task that did not end in time still runs to its end, so
    // it owns what it touches. Exceptions it throws come back here.
    bool Run(std::function<void()> task, DWORD limitMs);

    // How many given-up threads still wait on an owner.
    static int Stranded();

    struct State;

private:
    explicit ClipboardThread(std::shared_ptr<State> state);
    void GiveUp();

    std::shared_ptr<State> state_;
    bool givenUp_ = false;
};

// Waits for `event` at most `limitMs`, answering the messages sent to this
// thread meanwhile (posted ones stay queued). True when it was signalled.
bool WaitAnswering(HANDLE event, DWORD limitMs);

} // namespace tamsel::win32
