#pragma once
// The event loop the X11 clipboard runs in. Its owner has to go on serving
// while the program waits for input, and its reader while it waits for an
// owner's answer; a refresh has to learn when the command that read has
// ended. A toolkit provides all of that over its own loop (toolkits/qt); a
// process without one (the keeper of the text, a test) uses the loop of
// poll() that this folder brings.
//
// Everything here runs on the one thread that uses the clipboard.

#include <chrono>
#include <functional>
#include <memory>

namespace tamsel {

class HostLoop {
public:
    // One registration with the loop; it ends when destroyed.
    class Hook {
    public:
        virtual ~Hook() = default;
    };
    class Watch : public Hook {
    public:
        // No more calls; safe from the watch's own call.
        virtual void Stop() = 0;
    };
    class Timer : public Hook {
    public:
        // Calls once `timeout` from now (again from now when already started).
        virtual void Start(std::chrono::milliseconds timeout) = 0;
        virtual void Stop() = 0;
    };

    virtual ~HostLoop() = default;

    // Calls `ready` from the loop whenever `fd` has something to read.
    virtual std::unique_ptr<Watch> WatchReadable(int fd, std::function<void()> ready) = 0;
    // A timer that calls `due` from the loop.
    virtual std::unique_ptr<Timer> MakeTimer(std::function<void()> due) = 0;
    // Calls `idle` each time the loop is about to wait for events: the
    // command that ran has ended. Null from a loop that never goes idle
    // between commands (poll()'s runs only while the clipboard waits).
    virtual std::unique_ptr<Hook> WhenIdle(std::function<void()> idle) = 0;
    // Handles what the loop has, the watches and timers above among it, but
    // no user input, until `fd` has something to read or `timeout` has
    // passed (or sooner: the caller looks again). A loop with windows keeps
    // them painted and holds the user's input back for after the command,
    // but for a request to cancel the wait (Esc, a window's close box): then
    // it answers false, and goes on answering false until the command ends.
    virtual bool PumpWithoutInput(int fd, std::chrono::milliseconds timeout) = 0;
};

// The loop of poll(): the watches and timers made with it run while the
// clipboard pumps it.
HostLoop& PollLoop();

// The loop the clipboard's parts made from now on use: the one installed, or
// else PollLoop().
HostLoop& CurrentHostLoop();
// Installs `loop` (null: none) and gives the one installed before.
HostLoop* SetHostLoop(HostLoop* loop);

} // namespace tamsel
