// The toolkit's event loop as the X11 clipboard's host loop.

#include "toolkits/qt/QtHostLoop.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace tamsel::qt {

namespace {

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
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &context_,
                         std::move(idle));
    }

private:
    QObject context_;
};

// A wait longer than this shows the busy cursor.
constexpr qint64 kMomentMs = 300;
// Input held beyond this many events is dropped (pointer moves, mostly).
constexpr std::size_t kMostHeld = 10000;

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

QEvent::Type DeferredCommandEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// One command's wait: holds the input, shows the busy cursor, hears a cancel.
class QtHostLoop::Waiting final : public QObject {
public:
    using Held = std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>>;

    explicit Waiting(Held& held) : held_(held)
    {
        started_.start();
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~Waiting() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        if (busy_)
            QGuiApplication::restoreOverrideCursor();
    }

    bool Cancelled() const { return cancelled_; }

    void Tick()
    {
        if (!busy_ && started_.elapsed() >= kMomentMs) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            busy_ = true;
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Taken where the toolkit hands it to a window, before it reaches
        // a control; a shortcut goes straight to its control.
        const bool toWindow = receiver->isWindowType();
        if (toWindow && type == QEvent::Close) {
            // Given up at once; the close itself comes after the command.
            cancelled_ = true;
            held_.emplace_back(receiver, std::make_unique<QCloseEvent>());
            event->ignore();
            return true;
        }
        if (toWindow && (type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelled_ = cancelled_ || type == QEvent::KeyPress;
            return true;
        }
        if ((toWindow && IsInput(type)) || type == QEvent::Shortcut || type == DeferredCommandEvent()) {
            if (held_.size() < kMostHeld)
                held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
            return true;
        }
        return false;
    }

private:
    QElapsedTimer started_;
    Held& held_;
    bool busy_ = false;
    bool cancelled_ = false;
};

QtHostLoop::QtHostLoop() : previous_(SetHostLoop(this)) {}

QtHostLoop::~QtHostLoop()
{
    ended_.reset();
    waiting_.reset();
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

void QtHostLoop::Ended()
{
    // The loop about to block outside the pump: the command has ended.
    if (pumping_)
        return;
    waiting_.reset();
    // Handed on as if it came now, once the modal windows are as they were
    // (windows a modal one blocks would not have taken it).
    if (held_.empty() || QGuiApplication::modalWindow() != heldModal_)
        return;
    for (auto& [receiver, event] : std::exchange(held_, {}))
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
}

bool QtHostLoop::CloseHeld() const
{
    return std::any_of(held_.begin(), held_.end(),
                       [](const auto& held) { return held.first && held.second->type() == QEvent::Close; });
}

bool QtHostLoop::PumpWithoutInput(int fd, std::chrono::milliseconds timeout)
{
    if (!OnToolkitThread())
        return PollLoop().PumpWithoutInput(fd, timeout);
    if (!waiting_) {
        if (held_.empty())
            heldModal_ = QGuiApplication::modalWindow();
        waiting_ = std::make_unique<Waiting>(held_);
        if (!ended_)
            ended_ = WhenIdle([this] { Ended(); });
    }
    if (waiting_->Cancelled())
        return false;
    waiting_->Tick();
    // Wakes up when `fd` has something, the time is up, or the user does
    // something (which the wait holds, or takes as a cancel).
    QSocketNotifier readable(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QTimer timeUp;
    timeUp.setSingleShot(true);
    timeUp.start(std::min(timeout, std::chrono::milliseconds(kMomentMs)));
    pumping_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{pumping_};
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !waiting_->Cancelled();
}

} // namespace tamsel::qt
