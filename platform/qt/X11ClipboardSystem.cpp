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
#include <xcb/xfixes.h>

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
    explicit Connection(const X11ClipboardLimits& limits) : limits_(limits) {}
    ~Connection() { Disconnect(); }

    bool Usable()
    {
        if (conn_ && !xcb_connection_has_error(conn_))
            return true;
        Disconnect();
        return Connect();
    }

    // Takes in the events that have come, noting changes of owner.
    void Drain()
    {
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(conn_)})
            Note(*event);
    }

    // Counts the changes of the selection's owner seen (and new connections);
    // only meaningful while Watching().
    std::uint64_t Changes() const { return changes_; }
    bool Watching() const { return watching_; }

    // The atoms the owner offers, in its order, at most `max`; empty without
    // an owner, when it refuses, or when its answer is no list of atoms.
    std::vector<FormatId> Targets(std::size_t max)
    {
        if (!Usable()) // before the atoms are looked at: they come with the connection
            throw ClipboardBusy();
        static_assert(sizeof(FormatId) == sizeof(xcb_atom_t));
        std::vector<FormatId> targets;
        const std::size_t limit = max > SIZE_MAX / sizeof(FormatId) ? SIZE_MAX : max * sizeof(FormatId);
        std::optional<Reply> reply = Convert(targets_, limit);
        // The type is ATOM; a few owners name it after the target.
        if (reply && reply->format == 32 && (reply->type == XCB_ATOM_ATOM || reply->type == targets_)) {
            targets.resize(reply->data.size() / sizeof(FormatId));
            if (!targets.empty())
                std::memcpy(targets.data(), reply->data.data(), targets.size() * sizeof(FormatId));
        }
        return targets;
    }

    struct Reply {
        std::string data;
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        bool cut = false; // the owner offered more than the limit; data holds that much
    };

    // The owner's data as `target`, at most `limit` bytes of it, or nothing
    // when there is no owner or it refuses. Throws ClipboardBusy when the
    // owner stops making progress, dies on the way, or takes too long.
    std::optional<Reply> Convert(xcb_atom_t target, std::size_t limit);

    // Valid once the connection is usable.
    xcb_atom_t Utf8String() const { return utf8String_; }

private:
    bool Connect();
    void WatchOwner();
    void Disconnect()
    {
        if (conn_)
            xcb_disconnect(conn_);
        conn_ = nullptr;
        watching_ = false;
    }

    void Note(const xcb_generic_event_t& event);
    XcbPtr<xcb_generic_event_t> NextEvent(Clock::time_point deadline);
    void Wait(Clock::duration timeout);
    struct Value {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        std::size_t length = 0; // bytes appended
        bool cut = false;
    };
    std::optional<Value> TakeProperty(xcb_window_t window, xcb_atom_t property, std::size_t limit, std::string& out);

    const X11ClipboardLimits limits_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t utf8String_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;

    bool watching_ = false;
    std::uint8_t ownerEvent_ = 0; // the response type of XFixes selection events
    std::uint64_t changes_ = 0;

    // Of the conversion under way.
    bool converting_ = false;
    bool ownerSet_ = false;    // a new owner took the selection since it began
    bool sourceGone_ = false;  // the owner it asked went away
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
    if (!ok) {
        Disconnect();
        return false;
    }
    WatchOwner();
    ++changes_; // nothing known on an old connection holds on a new one
    return true;
}

void X11ClipboardSystem::Connection::WatchOwner()
{
    // Selection events came with XFixes 1. Without them every open asks afresh.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    XcbPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 1, 0), nullptr));
    if (!version || version->major_version < 1)
        return;
    xcb_xfixes_select_selection_input(conn_, root_, clipboard_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    ownerEvent_ = static_cast<std::uint8_t>(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    watching_ = true;
}

void X11ClipboardSystem::Connection::Note(const xcb_generic_event_t& event)
{
    if (!watching_ || (event.response_type & 0x7f) != ownerEvent_)
        return;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != clipboard_)
        return;
    ++changes_;
    if (!converting_)
        return;
    // The server reports the end of the current owner only. With no new
    // owner since the conversion began, that is the owner it asked.
    if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER)
        ownerSet_ = true;
    else if (!ownerSet_)
        sourceGone_ = true;
}

void X11ClipboardSystem::Connection::Wait(Clock::duration timeout)
{
    const int ms = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
    const int fd = xcb_get_file_descriptor(conn_);
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // Let the toolkit go on serving (its own clipboard among others) until
        // our connection has something or the time is up. Input waits: the
        // toolkit holds it back without waking up for it.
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
    bool synced = false;
    for (;;) {
        if (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(conn_)}) {
            Note(*event);
            return event;
        }
        if (xcb_connection_has_error(conn_))
            throw ClipboardBusy();
        if (sourceGone_) {
            // Whatever the owner did before it went is on its way to us ahead
            // of the answer to a round trip; once that is in, nothing more
            // will come.
            if (synced)
                throw ClipboardBusy();
            std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
            synced = true;
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw ClipboardBusy();
        Wait(deadline - now);
    }
}

std::optional<X11ClipboardSystem::Connection::Value> X11ClipboardSystem::Connection::TakeProperty(
    xcb_window_t window, xcb_atom_t property, std::size_t limit, std::string& out)
{
    // Read in slices, so that a big value is not held twice (once as the
    // server's reply, once as the text), and no further than one unit (4
    // bytes) past `limit`, so that a bigger one shows without being fetched.
    // Deleted once wholly read, which is also what moves an INCR transfer
    // on; a value that is cut stays.
    constexpr std::size_t kSliceUnits = std::size_t{1} << 20; // 4 MiB
    Value value;
    std::uint32_t offset = 0; // in units
    for (;;) {
        const std::size_t room = limit - value.length;
        const std::uint32_t units = static_cast<std::uint32_t>(std::min(room / 4 + 1, kSliceUnits));
        XcbPtr<xcb_get_property_reply_t> slice(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, units),
            nullptr));
        if (!slice) {
            if (xcb_connection_has_error(conn_))
                throw ClipboardBusy();
            return std::nullopt;
        }
        if (offset == 0) {
            value.type = slice->type;
            value.format = slice->format;
        }
        if (slice->type == XCB_NONE)
            return value; // no such property
        const std::size_t length = static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(slice.get())));
        if (offset == 0 && out.empty()) // room for the whole value at once, not grown step by step
            out.reserve(std::min(length + slice->bytes_after, room));
        out.append(static_cast<const char*>(xcb_get_property_value(slice.get())), std::min(length, room));
        value.length += std::min(length, room);
        if (length > room) {
            value.cut = true;
            return value;
        }
        if (slice->bytes_after == 0)
            break;
        offset += static_cast<std::uint32_t>(length / 4);
    }
    xcb_delete_property(conn_, window, property);
    xcb_flush(conn_);
    return value;
}

std::optional<X11ClipboardSystem::Connection::Reply> X11ClipboardSystem::Connection::Convert(xcb_atom_t target,
                                                                                              std::size_t limit)
{
    if (!Usable())
        throw ClipboardBusy();
    // A toolkit event handled during the wait must not start a second
    // conversion on top of this one.
    if (converting_)
        throw ClipboardBusy();
    Drain(); // changes of owner that came before this conversion are not about it
    converting_ = true;
    ownerSet_ = false;
    sourceGone_ = false;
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

    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + limits_.maxTransfer;
    const auto stallDeadline = [&] { return std::min(Clock::now() + limits_.patience, end); };
    Clock::time_point deadline = stallDeadline();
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

    Reply reply;
    const std::optional<Value> value = TakeProperty(window, property, limit, reply.data);
    if (!value || value->type == XCB_NONE)
        return std::nullopt;
    if (value->type != incr_) {
        reply.type = value->type;
        reply.format = value->format;
        reply.cut = value->cut;
        return reply;
    }

    // INCR: the owner puts one piece after another, each once the previous
    // one was taken, and ends with an empty one. Type and format are those
    // of the pieces. The value is the owner's idea of the size: room made
    // for it at once spares growing (and copying) the text step by step, and
    // costs no memory that is not written.
    std::uint32_t size = 0;
    if (value->format == 32 && reply.data.size() >= sizeof(size))
        std::memcpy(&size, reply.data.data(), sizeof(size));
    reply.data.clear();
    reply.data.reserve(std::min<std::size_t>(size, limit));
    for (;;) {
        deadline = stallDeadline();
        for (;;) {
            XcbPtr<xcb_generic_event_t> event = NextEvent(deadline);
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (notify->window == window && notify->atom == property &&
                notify->state == XCB_PROPERTY_NEW_VALUE)
                break;
        }
        const bool first = reply.data.empty();
        const std::optional<Value> piece = TakeProperty(window, property, limit - reply.data.size(), reply.data);
        if (!piece || piece->type == XCB_NONE)
            return std::nullopt;
        if (first) {
            reply.type = piece->type;
            reply.format = piece->format;
        }
        reply.cut = piece->cut;
        if (piece->cut || piece->length == 0)
            return reply; // what is cut is left where it is, with the window
    }
}

// What a write puts on the clipboard, published through the toolkit.
struct X11ClipboardSystem::Pending {
    bool emptied = false;
    bool published = false;
};

X11ClipboardSystem::X11ClipboardSystem() : X11ClipboardSystem(X11ClipboardLimits{}) {}

X11ClipboardSystem::X11ClipboardSystem(const X11ClipboardLimits& limits)
    : connection_(std::make_unique<Connection>(limits)), pending_(std::make_unique<Pending>()), limits_(limits)
{
}

X11ClipboardSystem::~X11ClipboardSystem() = default;

bool X11ClipboardSystem::Open(WindowHandle)
{
    if (!connection_->Usable())
        return false;
    ForgetFormatsIfChanged();
    open_ = true;
    *pending_ = {};
    return true;
}

void X11ClipboardSystem::Close()
{
    // Emptied and nothing stored: the clipboard is taken over with no content.
    if (pending_->emptied && !pending_->published && qGuiApp) {
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
        formats_.reset();
    }
    *pending_ = {};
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

bool X11ClipboardSystem::SetData(FormatId format, BlockPtr handed)
{
    if (!open_ || format != kTextFormat || !qGuiApp || !handed)
        return false;
    const std::string& block = static_cast<HeapBlock&>(*handed).Bytes();
    const std::string_view text(block.data(), std::min(block.size(), block.find('\0')));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto* mime = new QMimeData;
    // Given as bytes, not as a string: the toolkit then serves them as they
    // are on UTF8_STRING and text/plain.
    mime->setData(QStringLiteral("text/plain"),
                  QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    pending_->published = true;
    // Our own change of owner may not have been reported yet.
    formats_.reset();
    return true;
}

std::optional<std::string> X11ClipboardSystem::GetData(FormatId format)
{
    if (!open_)
        return std::nullopt;
    std::vector<FormatId> targets;
    if (format == kTextFormat) {
        const std::vector<FormatId>& offered = Formats();
        if (formats_->text)
            return *formats_->text;
        for (const FormatId text : {FormatId{connection_->Utf8String()}, FormatId{XCB_ATOM_STRING}})
            if (std::find(offered.begin(), offered.end(), text) != offered.end())
                targets.push_back(text);
    } else {
        targets.push_back(format);
    }
    const std::uint64_t changes = formats_ ? formats_->changes : 0;
    std::optional<std::string> data = ConvertFirst(targets);
    // Kept only while it is known to be the text of the formats still held.
    if (format == kTextFormat && formats_ && formats_->changes == changes &&
        (!data || data->size() <= kKeptText))
        formats_->text = data;
    return data;
}

std::optional<std::string> X11ClipboardSystem::ConvertFirst(const std::vector<FormatId>& targets)
{
    // A text the owner offers but then refuses leaves the other one to try.
    for (const FormatId target : targets) {
        std::optional<Connection::Reply> reply = connection_->Convert(target, limits_.maxData);
        if (reply && reply->cut)
            throw ClipboardTooLarge();
        if (reply)
            return std::move(reply->data);
    }
    return std::nullopt;
}

void X11ClipboardSystem::ForgetFormatsIfChanged()
{
    connection_->Drain();
    if (formats_ && !(connection_->Watching() && formats_->changes == connection_->Changes()))
        formats_.reset();
}

const std::vector<FormatId>& X11ClipboardSystem::Formats()
{
    if (!formats_) {
        // Counted before asking: a change reported while the answer comes
        // makes it count as old.
        const std::uint64_t changes = connection_->Changes();
        formats_ = KnownFormats{connection_->Targets(limits_.maxFormats), changes, std::nullopt};
        cursor_ = 0;
    }
    return formats_->list;
}

int X11ClipboardSystem::CountFormats()
{
    // Not opened for: then what is kept must still hold.
    if (!open_) {
        if (!connection_->Usable())
            throw ClipboardBusy();
        ForgetFormatsIfChanged();
    }
    return static_cast<int>(std::min<std::size_t>(Formats().size(), INT32_MAX));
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

FormatId X11ClipboardSystem::FormatAt(int index)
{
    if (!open_)
        return 0;
    // The walk gives each format in turn, then 0, then starts over.
    const std::vector<FormatId>& formats = Formats();
    const std::size_t position = static_cast<std::size_t>(std::max(index, 0)) % (formats.size() + 1);
    if (position == formats.size())
        return 0;
    cursor_ = position;
    return formats[position];
}

} // namespace tamsel
