#pragma once
// The toolkit's event loop as the X11 clipboard's host loop (HostLoop.h):
// its watches are socket notifiers, its timers the toolkit's, its idle the
// dispatcher's "about to block", and its pump handles every event but user
// input. Installed while it exists; on a thread other than the toolkit's,
// the loop of poll() stands in.
//
// While the pump runs for a command (from its first call until the loop is
// next about to block outside it, when the command has ended) the windows
// repaint, and once it has lasted a moment the cursor shows the program is
// busy. The user's input to the windows is held and handed to them after
// the command, in order (once a modal window that opened meanwhile, the
// report of a failed read, is closed again). Esc cancels the wait (and is
// not handed on); a window's close box cancels it too, and the window is
// closed after the command, as asked.

#include "clipboard/HostLoop.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace tamsel::qt {

// Events of this type, posted to start something of the program's own (a
// form's handler), are held during a wait as input is: a command does not
// begin inside another one's read.
QEvent::Type DeferredCommandEvent();

class QtHostLoop final : public HostLoop {
public:
    QtHostLoop();
    ~QtHostLoop() override;
    QtHostLoop(const QtHostLoop&) = delete;
    QtHostLoop& operator=(const QtHostLoop&) = delete;

    std::unique_ptr<Watch> WatchReadable(int fd, std::function<void()> ready) override;
    std::unique_ptr<Timer> MakeTimer(std::function<void()> due) override;
    std::unique_ptr<Hook> WhenIdle(std::function<void()> idle) override;
    bool PumpWithoutInput(int fd, std::chrono::milliseconds timeout) override;

    // A window's close was asked during a command and waits for its end.
    bool CloseHeld() const;

private:
    class Waiting;
    void Ended();

    HostLoop* previous_;
    std::unique_ptr<Waiting> waiting_; // while a command waits
    std::unique_ptr<Hook> ended_;      // ends it
    bool pumping_ = false;
    // The input held, for after the command, and the modal window there was
    // when it was held.
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    QPointer<QWindow> heldModal_;
};

} // namespace tamsel::qt
