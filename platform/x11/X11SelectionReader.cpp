// Reading the CLIPBOARD selection over a connection of its own.

#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/X11SelectionOwner.h"

#include <xcb/xfixes.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tamsel {

bool X11SelectionReader::Usable()
{
    if (connection_ && !connection_->Broken())
        return true;
    connection_.reset();
    conn_ = nullptr;
    watching_ = false;
    connection_ = X11Connection::Open(selection_);
    if (!connection_)
        return false;
    conn_ = connection_->Get();
    WatchOwner();
    ++changes_; // nothing known on an old connection holds on a new one
    return true;
}

void X11SelectionReader::Drain()
{
    if (!conn_)
        return;
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(conn_)})
        Note(*event);
}

std::vector<FormatId> X11SelectionReader::Targets(std::size_t max)
{
    if (!Usable()) // before the atoms are looked at: they come with the connection
        throw ClipboardBusy();
    static_assert(sizeof(FormatId) == sizeof(xcb_atom_t));
    std::vector<FormatId> targets;
    const std::size_t limit = max > SIZE_MAX / sizeof(FormatId) ? SIZE_MAX : max * sizeof(FormatId);
    const xcb_atom_t targetsAtom = connection_->Atoms().targets;
    std::optional<Reply> reply = Convert(targetsAtom, limit);
    // The type is ATOM; a few owners name it after the target.
    if (reply && reply->format == 32 && (reply->type == XCB_ATOM_ATOM || reply->type == targetsAtom)) {
        targets.resize(reply->data.size() / sizeof(FormatId));
        if (!targets.empty())
            std::memcpy(targets.data(), reply->data.data(), targets.size() * sizeof(FormatId));
    }
    return targets;
}

void X11SelectionReader::WatchOwner()
{
    // Selection events came with XFixes 1. Without them every open asks afresh.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn_, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    XcbPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(conn_, xcb_xfixes_query_version(conn_, 1, 0), nullptr));
    if (!version || version->major_version < 1)
        return;
    xcb_xfixes_select_selection_input(conn_, connection_->Root(), connection_->Atoms().clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    ownerEvent_ = static_cast<std::uint8_t>(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    watching_ = true;
}

void X11SelectionReader::Note(const xcb_generic_event_t& event)
{
    if (!watching_ || (event.response_type & 0x7f) != ownerEvent_)
        return;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    if (notify.selection != connection_->Atoms().clipboard)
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

void X11SelectionReader::Wait(Clock::duration timeout)
{
    struct Count {
        int& n;
        explicit Count(int& count) : n(count) { ++n; }
        ~Count() { --n; }
    } count(waiting_);
    int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
    const int fd = xcb_get_file_descriptor(conn_);
    // Our own owner first: what it has may be what this read waits for.
    if (owner_) {
        owner_->Dispatch();
        if (const std::optional<Clock::time_point> next = owner_->NextDeadline())
            ms = std::min(ms, static_cast<int>(std::clamp<long long>(
                                  std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count() + 1,
                                  0, INT_MAX)));
    }
    // Let the host loop go on serving (a toolkit's own clipboard among
    // others, and through its watch of our owner's connection, ours) until
    // our connection has something or the time is up. Input waits: the loop
    // holds it back without waking up for it.
    loop_.PumpWithoutInput(fd, std::chrono::milliseconds(ms));
    if (owner_)
        owner_->Dispatch();
}

XcbPtr<xcb_generic_event_t> X11SelectionReader::NextEvent(Clock::time_point deadline)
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

std::optional<X11SelectionReader::Value> X11SelectionReader::TakeProperty(
    xcb_window_t window, xcb_atom_t property, std::size_t limit, std::string& out, const std::function<void()>& moving)
{
    // Read in slices, so that a big value is not held twice (once as the
    // server's reply, once as the text), and no further than one unit (4
    // bytes) past `limit`, so that a bigger one shows without being fetched.
    // Deleted by the server with the slice that reads it to its end, which
    // is also what moves an INCR transfer on: the owner puts the next piece
    // while this one still comes to us. A value that is cut stays.
    constexpr std::size_t kSliceUnits = std::size_t{1} << 20; // 4 MiB
    Value value;
    std::uint32_t offset = 0; // in units
    for (;;) {
        const std::size_t room = limit - value.length;
        const std::uint32_t units = static_cast<std::uint32_t>(std::min(room / 4 + 1, kSliceUnits));
        XcbPtr<xcb_get_property_reply_t> slice(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, units),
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
        if (moving && out.size() + std::min(length, room) > out.capacity())
            moving();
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
    return value;
}

std::optional<X11SelectionReader::Reply> X11SelectionReader::Convert(xcb_atom_t target, std::size_t limit,
                                                                    const ArrivalWatch& watch)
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
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, connection_->Root(), 0, 0, 1, 1, 0,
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
        xcb_convert_selection(conn_, window, connection_->Atoms().clipboard, target, connection_->Atoms().property, XCB_CURRENT_TIME);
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
    if (value->type != connection_->Atoms().incr) {
        reply.type = value->type;
        reply.format = value->format;
        reply.cut = value->cut;
        return reply;
    }

    // INCR: the owner puts one piece after another, each once the previous
    // one was taken, and ends with an empty one. Type and format are those
    // of the pieces. The value is the owner's idea of the size, which many
    // owners leave out. Room is made at once, for that size or else for the
    // most a read takes: growing the text step by step would copy it and
    // hold it twice, while room never written costs no memory.
    std::uint32_t size = 0;
    if (value->format == 32 && reply.data.size() >= sizeof(size))
        std::memcpy(&size, reply.data.data(), sizeof(size));
    reply.data.clear();
    const std::size_t expected = size > 0 ? std::min<std::size_t>(size, limit) : limit;
    reply.data.reserve(expected);
    // The watch may go on reading the text it was told of, where it is,
    // until it is told (with nothing) that the text moves (it grows past
    // the room made) or goes with the read.
    struct Release {
        const ArrivalWatch& watch;
        bool told = false;
        void operator()()
        {
            if (std::exchange(told, false))
                watch({}, 0);
        }
        ~Release() { (*this)(); }
    } release{watch};
    const std::function<void()> moving = [&release] { release(); };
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
        const std::optional<Value> piece =
            TakeProperty(window, property, limit - reply.data.size(), reply.data, moving);
        if (!piece || piece->type == XCB_NONE)
            return std::nullopt;
        if (first) {
            reply.type = piece->type;
            reply.format = piece->format;
        }
        reply.cut = piece->cut;
        if (piece->cut || piece->length == 0)
            return reply; // what is cut is left where it is, with the window
        if (watch) {
            watch(reply.data, expected);
            release.told = true;
        }
    }
}

} // namespace tamsel
