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
    // when it was not, or the user cancelled the wait (WaitAnswering), and
    // from then on the thread is given up (ask nothing more of it). A task
    // that did not end in time still runs to its end, so it owns what it
    // touches. Exceptions it throws come back here.
    // With `answering`, only silence counts against `limitMs`: the time in
    // which `answering` said false (whoever the task waits on did not
    // answer); then `maxMs` bounds the whole wait.
    bool Run(std::function<void()> task, DWORD limitMs, const std::function<bool()>& answering = {},
             DWORD maxMs = 0);

    // How many given-up threads still wait on an owner.
    static int Stranded();

    struct State;

private:
    explicit ClipboardThread(std::shared_ptr<State> state);
    void GiveUp();

    std::shared_ptr<State> state_;
    bool givenUp_ = false;
};

// Waits for `event`, answering the messages sent to this thread meanwhile
// and painting its windows, so that a long wait leaves them alive; other
// input and posted messages stay queued for afterwards, but for an Esc
// pressed first or a close asked of a window (its close box), which cancel
// the wait and are taken. The wait ends after `limitMs`; with `answering`
// (asked every tenth of a second or so), after `limitMs` in which it said
// false, or `maxMs` in all. True when the event was signalled.
bool WaitAnswering(HANDLE event, DWORD limitMs, const std::function<bool()>& answering = {}, DWORD maxMs = 0);

} // namespace tamsel::win32
