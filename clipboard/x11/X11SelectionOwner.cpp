// This program as the owner of the CLIPBOARD selection.

#include "clipboard/x11/X11SelectionOwner.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tamsel {

namespace {

constexpr std::uint8_t kBadWindow = 3;

// Milliseconds from now until `when`, for poll and timers; at least 0.
int MillisUntil(X11SelectionOwner::Clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - X11SelectionOwner::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

} // namespace

std::unique_ptr<X11SelectionOwner> X11SelectionOwner::Make(const X11ClipboardLimits& limits, Selection selection)
{
    std::unique_ptr<X11Connection> connection = X11Connection::Open();
    if (!connection)
        return nullptr;
    auto owner = std::unique_ptr<X11SelectionOwner>(new X11SelectionOwner(std::move(connection), limits));
    owner->selection_ = owner->connection_->SelectionAtom(selection);
    return owner;
}

X11SelectionOwner::X11SelectionOwner(std::unique_ptr<X11Connection> connection, const X11ClipboardLimits& limits)
    : connection_(std::move(connection)), limits_(limits)
{
    // Property changes on its own window give the server's time.
    window_ = connection_->MakeWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    const X11Atoms& a = connection_->Atoms();
    textTargets_ = {a.utf8String, XCB_ATOM_STRING, a.text, a.textPlain, a.textPlainUtf8};
    xcb_flush(connection_->Get());

    // The host loop watches the connection. Before it blocks, what xcb has
    // already read (during a round trip) is handled too: the descriptor no
    // longer shows it.
    HostLoop& loop = CurrentHostLoop();
    readable_ = loop.WatchReadable(Fd(), [this] { Dispatch(); });
    timer_ = loop.MakeTimer([this] { Dispatch(); });
    idle_ = loop.WhenIdle([this] { Dispatch(); });
}

X11SelectionOwner::~X11SelectionOwner()
{
    idle_.reset();
    readable_.reset();
    timer_.reset();
}

std::size_t X11SelectionOwner::PieceBytes() const
{
    // Pieces of the whole 16 MiB that a server with big requests takes were
    // measured several times slower for a reader than pieces of 1 MiB (each
    // fresh 16 MiB buffer, here, in the server and in the reader, costs more
    // than the round trips saved); xclip serves in pieces of 1 MiB too.
    constexpr std::size_t kBest = std::size_t{1} << 20;
    const std::size_t server = std::min(connection_->MaxPropertyBytes(), kBest);
    return limits_.maxPieceBytes > 0 ? std::min(limits_.maxPieceBytes, server) : server;
}

xcb_timestamp_t X11SelectionOwner::ServerTime()
{
    // An empty append changes nothing but is reported with the time.
    xcb_connection_t* c = connection_->Get();
    timeSeen_.reset();
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window_, connection_->Atoms().property, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    connection_->Sync();
    Dispatch();
    return timeSeen_.value_or(XCB_CURRENT_TIME);
}

bool X11SelectionOwner::Own(std::shared_ptr<const std::string> text)
{
    served_.clear();
    if (text)
        for (const xcb_atom_t target : textTargets_)
            Serving({target, text});
    if (!OwnServed()) {
        text_.reset();
        return false;
    }
    text_ = std::move(text);
    Dispatch(); // what the round trip left in xcb's queue
    return true;
}

bool X11SelectionOwner::Own(std::vector<Offer> formats)
{
    served_.clear();
    for (Offer& offer : formats)
        Serving(std::move(offer));
    text_.reset();
    const bool owned = OwnServed();
    Dispatch();
    return owned;
}

bool X11SelectionOwner::Add(Offer format)
{
    if (!owning_)
        return false;
    Serving(std::move(format));
    return true;
}

bool X11SelectionOwner::IsTextTarget(xcb_atom_t target) const
{
    return std::find(textTargets_.begin(), textTargets_.end(), target) != textTargets_.end();
}

void X11SelectionOwner::Serving(Offer offer)
{
    if (!offer.bytes)
        offer.bytes = std::make_shared<const std::string>();
    const std::string& bytes = *offer.bytes;
    const std::size_t size = IsTextTarget(offer.target) ? std::min(bytes.size(), bytes.find('\0')) : bytes.size();
    std::erase_if(served_, [&](const Served& s) { return s.target == offer.target; });
    served_.push_back({offer.target, std::move(offer.bytes), size});
}

std::vector<X11SelectionOwner::Offer> X11SelectionOwner::Offers() const
{
    std::vector<Offer> offers;
    for (const Served& s : served_)
        offers.push_back({s.target, s.bytes});
    return offers;
}

void X11SelectionOwner::StopServing()
{
    text_.reset();
    served_.clear(); // transfers under way keep theirs
}

bool X11SelectionOwner::OwnServed()
{
    xcb_connection_t* c = connection_->Get();
    const xcb_timestamp_t time = ServerTime();
    const xcb_atom_t clipboard = selection_;
    xcb_set_selection_owner(c, window_, clipboard, time);
    XcbPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    owning_ = owner && owner->owner == window_;
    if (!owning_) {
        served_.clear();
        return false;
    }
    acquired_ = time;
    return true;
}

bool X11SelectionOwner::OwnsNow()
{
    xcb_connection_t* c = connection_->Get();
    XcbPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    Dispatch();
    if (!owner || owner->owner != window_) {
        owning_ = false;
        StopServing();
    }
    return owning_;
}

void X11SelectionOwner::Dispatch()
{
    if (dispatching_)
        return;
    dispatching_ = true;
    xcb_connection_t* c = connection_->Get();
    // A write that has to wait for the server reads what comes meanwhile
    // into xcb's queue, where the descriptor no longer shows it: taken
    // from there until a flush leaves nothing behind.
    for (;;) {
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)})
            Handle(*event);
        ExpireTransfers();
        xcb_flush(c);
        XcbPtr<xcb_generic_event_t> queued{xcb_poll_for_queued_event(c)};
        if (!queued)
            break;
        Handle(*queued);
    }
    if (connection_->Broken()) {
        owning_ = false;
        StopServing();
        transfers_.clear();
        if (readable_)
            readable_->Stop();
    }
    Rearm();
    dispatching_ = false;
}

void X11SelectionOwner::Handle(const xcb_generic_event_t& event)
{
    const X11Atoms& a = connection_->Atoms();
    switch (event.response_type & 0x7f) {
    case 0: {
        // A reader's window that went before we wrote to it.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.error_code == kBadWindow)
            Drop(error.resource_id);
        break;
    }
    case XCB_SELECTION_REQUEST:
        Request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // One about an owner from before this program took it again is old.
        const bool stale = static_cast<std::int32_t>(clear.time - acquired_) < 0;
        if (clear.selection == selection_ && clear.owner == window_ && !stale) {
            owning_ = false;
            StopServing();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == window_) {
            if (notify.atom == a.property && notify.state == XCB_PROPERTY_NEW_VALUE)
                timeSeen_ = notify.time;
        } else if (notify.state == XCB_PROPERTY_DELETE) {
            NextPiece(notify.window, notify.atom);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY:
        Drop(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        break;
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (notify.requestor == window_ && notify.selection == a.clipboardManager && notify.target == a.saveTargets)
            saved_ = notify.property != XCB_NONE;
        break;
    }
    default:
        break;
    }
}

void X11SelectionOwner::Request(const xcb_selection_request_event_t& request)
{
    const X11Atoms& a = connection_->Atoms();
    // Readers from before the convention of naming a property use the target.
    xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    // Time stamps wrap around; "earlier" is within half the range.
    const bool inTime = request.time == XCB_CURRENT_TIME ||
                        static_cast<std::int32_t>(request.time - acquired_) >= 0;
    bool answered = false;
    if (owning_ && request.owner == window_ && request.selection == selection_ && inTime) {
        if (request.target != a.multiple)
            answered = Answer(request.requestor, request.target, property);
        else if (request.property != XCB_NONE) {
            // A list of (target, property) pairs; each pair refused gets
            // None in place of its property, and the list is put back.
            xcb_connection_t* c = connection_->Get();
            XcbPtr<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
                c, xcb_get_property(c, 0, request.requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16),
                nullptr));
            if (pairs && pairs->format == 32 && pairs->type != XCB_NONE) {
                // A reader asking for thousands of pairs would have as many
                // copies of the text sent; a few dozen is what readers ask.
                constexpr std::size_t kMaxPairs = 256;
                const auto count = std::min<std::size_t>(
                    static_cast<std::size_t>(xcb_get_property_value_length(pairs.get())) / 4, 2 * kMaxPairs);
                std::vector<xcb_atom_t> list(count);
                if (count > 0)
                    std::memcpy(list.data(), xcb_get_property_value(pairs.get()), count * 4);
                for (std::size_t i = 0; i + 1 < count; i += 2) {
                    const bool ok = list[i] != a.multiple && list[i + 1] != XCB_NONE &&
                                    Answer(request.requestor, list[i], list[i + 1]);
                    if (!ok)
                        list[i + 1] = XCB_NONE;
                }
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, pairs->type, 32,
                                    static_cast<std::uint32_t>(count), list.data());
                answered = true;
            }
        }
    }

    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : XCB_NONE;
    xcb_send_event(connection_->Get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

bool X11SelectionOwner::Answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
{
    xcb_connection_t* c = connection_->Get();
    const X11Atoms& a = connection_->Atoms();
    if (target == a.targets) {
        std::vector<xcb_atom_t> atoms = {a.targets, a.timestamp, a.multiple};
        for (const Served& served : served_) // taken with no content, it offers none
            atoms.push_back(served.target);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
        return true;
    }
    if (target == a.timestamp) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &acquired_);
        return true;
    }
    const auto served =
        std::find_if(served_.begin(), served_.end(), [&](const Served& s) { return s.target == target; });
    if (served == served_.end())
        return false;
    const std::shared_ptr<const std::string> bytes = served->bytes;
    const std::size_t size = served->size;

    // The bytes as they are, whatever the target; TEXT leaves the type to
    // the owner, and these bytes are the system's 8-bit text, UTF-8.
    const xcb_atom_t type = target == a.text ? a.utf8String : target;
    if (size <= PieceBytes()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(size), bytes->data());
        return true;
    }

    // INCR: the reader deletes the property for each next piece. Told of
    // that, and of the end of its window.
    const bool watched = std::any_of(transfers_.begin(), transfers_.end(),
                                     [&](const Transfer& t) { return t.requestor == requestor; });
    if (!watched) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
    }
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    transfers_.push_back({requestor, property, type, bytes, size, 0, Clock::now() + limits_.readerPatience});
    const std::uint32_t announced = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, a.incr, 32, 1, &announced);
    return true;
}

void X11SelectionOwner::NextPiece(xcb_window_t window, xcb_atom_t property)
{
    auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
        return t.requestor == window && t.property == property;
    });
    if (transfer == transfers_.end())
        return;
    const std::size_t n = std::min(transfer->size - transfer->offset, PieceBytes());
    xcb_change_property(connection_->Get(), XCB_PROP_MODE_REPLACE, window, property, transfer->type, 8,
                        static_cast<std::uint32_t>(n), transfer->text->data() + transfer->offset);
    transfer->offset += n;
    transfer->deadline = Clock::now() + limits_.readerPatience;
    if (n == 0) { // the empty piece that ends it has been put
        transfers_.erase(transfer);
        StopWatching(window);
    }
}

void X11SelectionOwner::Drop(xcb_window_t window)
{
    std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == window; });
}

void X11SelectionOwner::StopWatching(xcb_window_t window)
{
    if (std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& t) { return t.requestor == window; }))
        return;
    const std::uint32_t mask = 0;
    xcb_change_window_attributes(connection_->Get(), window, XCB_CW_EVENT_MASK, &mask);
}

void X11SelectionOwner::ExpireTransfers()
{
    const Clock::time_point now = Clock::now();
    std::vector<xcb_window_t> stalled;
    for (const Transfer& t : transfers_)
        if (t.deadline <= now)
            stalled.push_back(t.requestor);
    std::erase_if(transfers_, [&](const Transfer& t) { return t.deadline <= now; });
    for (const xcb_window_t window : stalled)
        StopWatching(window);
}

std::optional<X11SelectionOwner::Clock::time_point> X11SelectionOwner::NextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const Transfer& t : transfers_)
        if (!next || t.deadline < *next)
            next = t.deadline;
    return next;
}

void X11SelectionOwner::Rearm()
{
    if (!timer_)
        return;
    if (const std::optional<Clock::time_point> next = NextDeadline())
        timer_->Start(std::chrono::milliseconds(MillisUntil(*next) + 1));
    else
        timer_->Stop();
}

bool X11SelectionOwner::HandToManager()
{
    xcb_connection_t* c = connection_->Get();
    const X11Atoms& a = connection_->Atoms();
    XcbPtr<xcb_get_selection_owner_reply_t> manager(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a.clipboardManager), nullptr));
    if (!manager || manager->owner == XCB_NONE || !owning_ || selection_ != a.clipboard)
        return false;
    // The targets worth saving: the text ones.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, a.property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(textTargets_.size()), textTargets_.data());
    const xcb_timestamp_t time = ServerTime();
    saved_.reset();
    xcb_convert_selection(c, window_, a.clipboardManager, a.saveTargets, a.property, time);
    xcb_flush(c);
    Clock::time_point deadline = Clock::now() + limits_.managerPatience;
    while (!saved_) {
        if (connection_->Broken() || Clock::now() >= deadline)
            return false;
        int timeout = MillisUntil(deadline);
        if (const std::optional<Clock::time_point> next = NextDeadline())
            timeout = std::min(timeout, MillisUntil(*next));
        pollfd p{Fd(), POLLIN, 0};
        if (::poll(&p, 1, timeout) > 0)
            deadline = Clock::now() + limits_.managerPatience; // it is still at work
        Dispatch();
    }
    if (!*saved_)
        return false;
    // A manager that saved the text takes the clipboard to serve it; one
    // that answers and keeps nothing (so does sway's X window manager)
    // leaves it with us.
    const Clock::time_point until = Clock::now() + limits_.managerTakeOver;
    while (OwnsNow()) {
        if (connection_->Broken() || Clock::now() >= until)
            return false;
        pollfd p{Fd(), POLLIN, 0};
        ::poll(&p, 1, std::min(MillisUntil(until), 20));
        Dispatch();
    }
    return true;
}

void X11SelectionOwner::Serve()
{
    Dispatch();
    while ((owning_ || !transfers_.empty()) && !connection_->Broken()) {
        int timeout = -1;
        if (const std::optional<Clock::time_point> next = NextDeadline())
            timeout = MillisUntil(*next);
        pollfd p{Fd(), POLLIN, 0};
        ::poll(&p, 1, timeout);
        Dispatch();
    }
}

} // namespace tamsel
