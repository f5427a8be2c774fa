#pragma once
// The toolkit's event loop as the X11 clipboard's host loop (HostLoop.h):
// its watches are socket notifiers, its timers the toolkit's, its idle the
// dispatcher's "about to block", and its pump handles every event but user
// input. Installed while it exists; on a thread other than the toolkit's,
// the loop of poll() stands in.

#include "platform/x11/HostLoop.h"

namespace tamsel::qt {

class QtHostLoop final : public HostLoop {
public:
    QtHostLoop();
    ~QtHostLoop() override;
    QtHostLoop(const QtHostLoop&) = delete;
    QtHostLoop& operator=(const QtHostLoop&) = delete;

    std::unique_ptr<Watch> WatchReadable(int fd, std::function<void()> ready) override;
    std::unique_ptr<Timer> MakeTimer(std::function<void()> due) override;
    std::unique_ptr<Hook> WhenIdle(std::function<void()> idle) override;
    void PumpWithoutInput(int fd, std::chrono::milliseconds timeout) override;

private:
    HostLoop* previous_;
};

} // namespace tamsel::qt
