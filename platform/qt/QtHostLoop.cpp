// The toolkit's event loop as the X11 clipboard's host loop.

#include "platform/qt/QtHostLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <utility>

namespace tamsel::qt {

namespace {

// Serves watches, timers, idle hooks and pumping from Qt's event loop when the caller runs on the
// application's thread and an event dispatcher exists there; otherwise each request goes to
// PollLoop(). The choice is made at every call, so an object keeps the kind of loop it was made
// for. Callbacks are Qt connections whose context object is a member of the returned object, so
// destroying that object ends them.
bool OnToolkitThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance();
}

class QtWatch final : public HostLoop::Watch {
public:
    QtWatch(int fd, std::function<void()> ready) : notifier_(static_cast<qintptr>(fd), QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, std::move(ready));
    }
    // Disabled, not destroyed: it may be the notifier whose signal runs.
    void Stop() override { notifier_.setEnabled(false); }

private:
    QSocketNotifier notifier_;
};

class QtTimer final : public HostLoop::Timer {
public:
    explicit QtTimer(std::function<void()> due)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(due));
    }
    void Start(std::chrono::milliseconds timeout) override { timer_.start(timeout); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

class QtIdle final : public HostLoop::Hook {
public:
    explicit QtIdle(std::function<void()> idle)
    {
        // The context object ties the connection to this hook: once context_ is destroyed, the
        // dispatcher no longer calls `idle`.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context_,
                         std::move(idle));
    }

private:
    QObject context_;
};

} // namespace

// Keeps the loop that was installed before, for the destructor to put back. Loops that nest must
// therefore be destroyed in reverse order of construction.
QtHostLoop::QtHostLoop() : previous_(SetHostLoop(this)) {}

QtHostLoop::~QtHostLoop()
{
    SetHostLoop(previous_);
}

std::unique_ptr<HostLoop::Watch> QtHostLoop::WatchReadable(int fd, std::function<void()> ready)
{
    if (!OnToolkitThread())
        return PollLoop().WatchReadable(fd, std::move(ready));
    return std::make_unique<QtWatch>(fd, std::move(ready));
}

std::unique_ptr<HostLoop::Timer> QtHostLoop::MakeTimer(std::function<void()> due)
{
    if (!OnToolkitThread())
        return PollLoop().MakeTimer(std::move(due));
    return std::make_unique<QtTimer>(std::move(due));
}

std::unique_ptr<HostLoop::Hook> QtHostLoop::WhenIdle(std::function<void()> idle)
{
    if (!OnToolkitThread())
        return PollLoop().WhenIdle(std::move(idle));
    return std::make_unique<QtIdle>(std::move(idle));
}

void QtHostLoop::PumpWithoutInput(int fd, std::chrono::milliseconds timeout)
{
    if (!OnToolkitThread()) {
        PollLoop().PumpWithoutInput(fd, timeout);
        return;
    }
    // Wakes up when `fd` has something or the time is up. Input waits: the
    // toolkit holds it back without waking up for it.
    QSocketNotifier readable(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QTimer timeUp;
    timeUp.setSingleShot(true);
    timeUp.start(timeout);
    // Neither the notifier nor the timer needs a slot, since their events alone end the wait. This
    // is a single round: another event may end it before `fd` is readable or the time is up, so
    // the caller has to check its own condition again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace tamsel::qt
