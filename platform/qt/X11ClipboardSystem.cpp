#include "platform/qt/X11ClipboardSystem.h"

#include "platform/TClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tamsel {

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

} // namespace

// One display connection for reading the selection, made when first needed
// and made again when it breaks.
class X11ClipboardSystem::Connection {
public:
    ~Connection() { Disconnect(); }

    bool Usable()
    {
        if (conn_ && !xcb_connection_has_error(conn_))
            return true;
        Disconnect();
        return Connect();
    }

    // The atoms the owner offers, in its order; empty without an owner or
    // when it refuses.
    std::vector<FormatId> Targets()
    {
        if (!Usable()) // before the atoms are looked at: they come with the connection
            throw ClipboardBusy();
        std::vector<FormatId> targets;
        std::optional<Block> data = Convert(targets_);
        if (data && format_ == 32) {
            static_assert(sizeof(FormatId) == sizeof(xcb_atom_t));
            targets.resize(data->size() / sizeof(FormatId));
            std::memcpy(targets.data(), data->data(), targets.size() * sizeof(FormatId));
        }
        return targets;
    }

    // The owner's data as `target`, or nothing when there is no owner or it
    // refuses. Throws ClipboardBusy when the owner stops making progress.
    std::optional<Block> Convert(xcb_atom_t target);

    // Valid once the connection is usable.
    xcb_atom_t Utf8String() const { return utf8String_; }

private:
    bool Connect();
    void Disconnect()
    {
        if (conn_)
            xcb_disconnect(conn_);
        conn_ = nullptr;
    }

    XcbPtr<xcb_generic_event_t> NextEvent(Clock::time_point deadline);
    void Wait(Clock::duration timeout);
    XcbPtr<xcb_get_property_reply_t> TakeProperty(xcb_window_t window, xcb_atom_t property);

    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    std::uint8_t format_ = 0; // of the last conversion's data
    bool converting_ = false;
};

bool X11ClipboardSystem::Connection::Connect()
{
    int screenNumber = 0;
    conn_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn_)) {
        Disconnect();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        Disconnect();
        return false;
    }
    root_ = screens.data->root;

    struct Name {
        const char* name;
        xcb_atom_t* atom;
    };
    const Name names[] = {
        {"CLIPBOARD", &clipboard_}, {"TARGETS", &targets_}, {"UTF8_STRING", &utf8String_},
        {"INCR", &incr_},           {"TAMSEL_SELECTION", &property_},
    };
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(names[i].name)),
                                     names[i].name);
    bool ok = true;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn_, cookies[i], nullptr));
        if (reply)
            *names[i].atom = reply->atom;
        else
            ok = false;
    }
    if (!ok)
        Disconnect();
    return ok;
}

void X11ClipboardSystem::Connection::Wait(Clock::duration timeout)
{
    const int ms = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
    const int fd = xcb_get_file_descriptor(conn_);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // Let the toolkit go on serving (its own clipboard among others) until
        // our connection has something or the time is up. Input waits.
        QSocketNotifier readable(static_cast<qintptr>(fd), QSocketNotifier::Read);
        QTimer timeUp;
        timeUp.setSingleShot(true);
        timeUp.start(ms);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    } else {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, ms);
    }
}

XcbPtr<xcb_generic_event_t> X11ClipboardSystem::Connection::NextEvent(Clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(conn_))
            return XcbPtr<xcb_generic_event_t>(event);
        if (xcb_connection_has_error(conn_))
            throw ClipboardBusy();
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw ClipboardBusy();
        Wait(deadline - now);
    }
}

XcbPtr<xcb_get_property_reply_t> X11ClipboardSystem::Connection::TakeProperty(xcb_window_t window,
                                                                          xcb_atom_t property)
{
    // The whole value in one reply (the length is counted in 4-byte units),
    // deleted as it is read, which is also what moves an INCR transfer on.
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply && xcb_connection_has_error(conn_))
        throw ClipboardBusy();
    return reply;
}

std::optional<Block> X11ClipboardSystem::Connection::Convert(xcb_atom_t target)
{
    if (!Usable())
        throw ClipboardBusy();
    // A toolkit event handled during the wait must not start a second
    // conversion on top of this one.
    if (converting_)
        throw ClipboardBusy();
    converting_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{converting_};

    // Each conversion asks on a window of its own, destroyed afterwards: an
    // answer that comes too late goes to a window that no longer exists, or
    // is dropped here for naming a window other than the current one.
    const xcb_window_t window = xcb_generate_id(conn_);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const xcb_void_cookie_t created =
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    struct Destroy {
        xcb_connection_t* conn;
        xcb_window_t window;
        ~Destroy()
        {
            xcb_destroy_window(conn, window);
            xcb_flush(conn);
        }
    } destroy{conn_, window};

    const xcb_void_cookie_t asked =
        xcb_convert_selection(conn_, window, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(conn_);

    Clock::time_point deadline = Clock::now() + kPatience;
    xcb_atom_t property = XCB_NONE;
    for (;;) {
        XcbPtr<xcb_generic_event_t> event = NextEvent(deadline);
        if (event->response_type == 0) {
            // The request itself was refused (say, a target that is no
            // atom): no answer will come.
            const std::uint16_t failed = event->sequence;
            if (failed == static_cast<std::uint16_t>(created.sequence) ||
                failed == static_cast<std::uint16_t>(asked.sequence))
                return std::nullopt;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != window)
            continue;
        if (notify->property == XCB_NONE)
            return std::nullopt;
        property = notify->property;
        break;
    }

    XcbPtr<xcb_get_property_reply_t> reply = TakeProperty(window, property);
    if (!reply || reply->type == XCB_NONE)
        return std::nullopt;
    if (reply->type != incr_) {
        format_ = reply->format;
        return Block(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    // INCR: the owner puts one piece after another, each once the previous
    // one was taken, and ends with an empty one.
    Block data;
    for (;;) {
        deadline = Clock::now() + kPatience;
        for (;;) {
            XcbPtr<xcb_generic_event_t> event = NextEvent(deadline);
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == property &&
                notify->state == XCB_PROPERTY_NEW_VALUE)
                break;
        }
        XcbPtr<xcb_get_property_reply_t> piece = TakeProperty(window, property);
        if (!piece)
            return std::nullopt;
        const int length = xcb_get_property_value_length(piece.get());
        if (length <= 0) {
            format_ = piece->format;
            return data;
        }
        data.append(static_cast<const char*>(xcb_get_property_value(piece.get())),
                    static_cast<std::size_t>(length));
    }
}

// What a write puts on the clipboard, published through the toolkit.
struct X11ClipboardSystem::Pending {
    bool emptied = false;
    bool published = false;
};

X11ClipboardSystem::X11ClipboardSystem()
    : connection_(std::make_unique<Connection>()), pending_(std::make_unique<Pending>())
{
}

X11ClipboardSystem::~X11ClipboardSystem() = default;

bool X11ClipboardSystem::Open(WindowHandle)
{
    if (!connection_->Usable())
        return false;
    open_ = true;
    *pending_ = {};
    formats_.reset();
    return true;
}

void X11ClipboardSystem::Close()
{
    // Emptied and nothing stored: the clipboard is taken over with no content.
    if (pending_->emptied && !pending_->published && qGuiApp)
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
    *pending_ = {};
    formats_.reset();
    open_ = false;
}

bool X11ClipboardSystem::Empty()
{
    if (!open_)
        return false;
    pending_->emptied = true;
    formats_.reset();
    return true;
}

std::optional<Block> X11ClipboardSystem::Alloc(std::size_t size)
{
    try {
        return Block(size, '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool X11ClipboardSystem::SetData(FormatId format, Block block)
{
    if (!open_ || format != CF_TEXT || !qGuiApp)
        return false;
    const std::string_view text(block.data(), std::min(block.size(), block.find('\0')));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto* mime = new QMimeData;
    // Given as bytes, not as a string: the toolkit then serves them as they
    // are on UTF8_STRING and text/plain.
    mime->setData(QStringLiteral("text/plain"),
                  QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    pending_->published = true;
    formats_.reset();
    return true;
}

std::optional<Block> X11ClipboardSystem::GetData(FormatId format)
{
    if (!open_)
        return std::nullopt;
    if (format != CF_TEXT)
        return connection_->Convert(format);
    const std::vector<FormatId>& targets = Formats();
    for (const FormatId text : {FormatId{connection_->Utf8String()}, FormatId{XCB_ATOM_STRING}})
        if (std::find(targets.begin(), targets.end(), text) != targets.end())
            return connection_->Convert(text);
    return std::nullopt;
}

const std::vector<FormatId>& X11ClipboardSystem::Formats()
{
    if (!formats_) {
        formats_ = connection_->Targets();
        cursor_ = 0;
    }
    return *formats_;
}

int X11ClipboardSystem::CountFormats()
{
    // Not opened for: then the owner is asked afresh.
    const std::size_t count = open_ ? Formats().size() : connection_->Targets().size();
    return static_cast<int>(std::min<std::size_t>(count, INT32_MAX));
}

FormatId X11ClipboardSystem::EnumFormats(FormatId previous)
{
    if (!open_)
        return 0;
    const std::vector<FormatId>& formats = Formats();
    // Walking on from the last answer takes one step, whatever the length
    // (and follows an owner that names a format twice).
    std::size_t next = 0;
    if (previous != 0) {
        if (cursor_ < formats.size() && formats[cursor_] == previous)
            next = cursor_ + 1;
        else
            next = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), previous) -
                                            formats.begin()) + 1;
    }
    if (next >= formats.size())
        return 0;
    cursor_ = next;
    return formats[next];
}

std::unique_ptr<ClipboardSystem> MakePlatformClipboardSystem()
{
    return std::make_unique<X11ClipboardSystem>();
}

} // namespace tamsel
