// The data-control device over libwayland-client's own calls: requests are
// marshalled by opcode and events come to one dispatcher, so that the same
// code speaks both protocols (whose opcodes and arguments are the same).

#include "clipboard/wayland/WaylandDataControl.h"

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace tamsel {

namespace {

// The opcodes, the same in both protocols.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);

constexpr std::uint32_t kCreateSource = ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE;
constexpr std::uint32_t kGetDevice = ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE;
constexpr std::uint32_t kManagerDestroy = ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY;
constexpr std::uint32_t kSetSelection = ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION;
constexpr std::uint32_t kSetPrimarySelection = ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION;
constexpr std::uint32_t kDeviceDestroy = ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY;
constexpr std::uint32_t kSourceOffer = ZWLR_DATA_CONTROL_SOURCE_V1_OFFER;
constexpr std::uint32_t kSourceDestroy = ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY;
constexpr std::uint32_t kOfferReceive = ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE;
constexpr std::uint32_t kOfferDestroy = ZWLR_DATA_CONTROL_OFFER_V1_DESTROY;

// Events.
constexpr std::uint32_t kDataOffer = 0;
// Event numbers count from 0 within each interface, so 0 is a new offer on the device, a type on
// an offer and a send on a source. Each is compared only in the handler of its own kind of proxy.
constexpr std::uint32_t kSelection = 1;
constexpr std::uint32_t kFinished = 2;
constexpr std::uint32_t kPrimarySelection = 3;
constexpr std::uint32_t kOfferOffer = 0;
constexpr std::uint32_t kSourceSend = 0;
constexpr std::uint32_t kSourceCancelled = 1;

// What the first roundtrip in Connect() gathers, written by OnGlobal. A name of 0 means that
// global was not announced.
struct Registry {
    wl_proxy* seat = nullptr;
    std::uint32_t seatName = 0;
    std::uint32_t ext = 0, extVersion = 0;
    std::uint32_t wlr = 0, wlrVersion = 0;
};

void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* found = static_cast<Registry*>(data);
    // The first seat announced is kept: a later one fails the second half of this test, matches
    // neither name below and changes nothing.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seatName == 0)
        found->seatName = name;
    else if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0)
        found->ext = name, found->extVersion = version;
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        found->wlr = name, found->wlrVersion = version;
}

// Removals are ignored, but the listener needs a function here because libwayland aborts on an
// event whose entry is null.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback*, std::uint32_t)
{
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener kCallbackListener{OnDone};

// Turns a deadline into a timeout for poll(). Rounding up makes 0.4 ms left into 1, so a waiting
// loop sleeps rather than spins; a deadline already passed gives 0, and poll() only looks.
int WaitMs(WaylandDataControl::Clock::time_point deadline)
{
    const auto ms =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - WaylandDataControl::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

} // namespace

namespace {
// What a proxy of ours is, told to the dispatcher by which of these it is given.
constexpr char kDevice = 0;
// Only the addresses of these constants count: all three hold 0, so comparing their values would
// tell nothing apart.
constexpr char kOffer = 0;
constexpr char kSource = 0;
} // namespace

struct WaylandDataControl::Offer {
    wl_proxy* proxy = nullptr;
    std::vector<std::string> types;
};

// libwayland calls this for each event of a proxy given to Listen(): `kind` is the address passed
// there, and the user data is the WaylandDataControl that owns the proxy.
int DispatchDataControl(const void* kind, void* target, std::uint32_t opcode, const wl_message*, wl_argument* args)
{
    auto* proxy = static_cast<wl_proxy*>(target);
    auto* self = static_cast<WaylandDataControl*>(wl_proxy_get_user_data(proxy));
    if (kind == &kDevice)
        self->OnDevice(opcode, args);
    else if (kind == &kOffer)
        self->OnOffer(proxy, opcode, args);
    else if (kind == &kSource)
        self->OnSource(proxy, opcode, args);
    return 0;
}

void WaylandDataControl::Listen(wl_proxy* proxy, const void* kind)
{
    // The proxy keeps a bare `this`, so no event may be dispatched for it once the object is gone;
    // the destructor destroys the proxies and closes the connection.
    wl_proxy_add_dispatcher(proxy, DispatchDataControl, kind, this);
}

std::unique_ptr<WaylandDataControl> WaylandDataControl::Connect(std::chrono::milliseconds patience, bool primary)
{
    // The constructor is private, so make_unique cannot reach it. Each early return below runs the
    // destructor on a half-built object, which is why that tests the pointers for null.
    std::unique_ptr<WaylandDataControl> control(new WaylandDataControl());
    control->display_ = wl_display_connect(nullptr);
    if (control->display_ == nullptr)
        return nullptr;
    // One deadline covers both roundtrips: with a patience of 2000 ms, a first answer after 1500
    // leaves 500 for the second.
    const Clock::time_point deadline = Clock::now() + patience;

    Registry found;
    auto* registry = wl_display_get_registry(control->display_);
    control->registry_ = reinterpret_cast<wl_proxy*>(registry);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    if (!control->Roundtrip(deadline) || found.seatName == 0 || (found.ext == 0 && found.wlr == 0))
        return nullptr;

    // Version 1 is enough, since the seat is only passed as an argument when the device is asked
    // for.
    control->seat_ = static_cast<wl_proxy*>(wl_registry_bind(registry, found.seatName, &wl_seat_interface, 1));
    control->ext_ = found.ext != 0;
    control->primary_ = primary;
    // ext-data-control-v1 has the primary selection from its first version;
    // wlroots' protocol from its second, which is bound where offered.
    control->managerVersion_ = control->ext_ ? 1 : std::min<std::uint32_t>(found.wlrVersion, 2);
    // An offered version 1 stays 1 and ends here for the primary selection; an offered version 3
    // was cut to 2 and goes on.
    if (primary && !control->ext_ && control->managerVersion_ < 2)
        return nullptr;
    control->manager_ = static_cast<wl_proxy*>(wl_registry_bind(
        registry, control->ext_ ? found.ext : found.wlr,
        control->ext_ ? &ext_data_control_manager_v1_interface : &zwlr_data_control_manager_v1_interface,
        control->managerVersion_));
    // The registry's listener points at `found`: no more globals are heard.
    wl_proxy_destroy(std::exchange(control->registry_, nullptr));
    control->device_ = wl_proxy_marshal_flags(
        control->manager_, kGetDevice,
        control->ext_ ? &ext_data_control_device_v1_interface : &zwlr_data_control_device_v1_interface,
        control->managerVersion_, 0, nullptr, control->seat_);
    // Must come before the next roundtrip: libwayland discards events for a proxy that has no
    // listener or dispatcher, and the current selection would be missed.
    control->Listen(control->device_, &kDevice);
    // The selection as it is now comes with the device's first events.
    if (!control->Roundtrip(deadline) || control->broken_)
        return nullptr;
    return control;
}

WaylandDataControl::~WaylandDataControl()
{
    if (display_ == nullptr)
        return;
    // The source, offers and device go before the manager, and the connection last, since every
    // request needs it.
    DropSource();
    for (const std::unique_ptr<Offer>& offer : offers_)
        wl_proxy_marshal_flags(offer->proxy, kOfferDestroy, nullptr, wl_proxy_get_version(offer->proxy),
                               WL_MARSHAL_FLAG_DESTROY);
    offers_.clear();
    if (device_ != nullptr)
        wl_proxy_marshal_flags(device_, kDeviceDestroy, nullptr, wl_proxy_get_version(device_),
                               WL_MARSHAL_FLAG_DESTROY);
    if (manager_ != nullptr)
        wl_proxy_marshal_flags(manager_, kManagerDestroy, nullptr, wl_proxy_get_version(manager_),
                               WL_MARSHAL_FLAG_DESTROY);
    // A seat bound at version 1 has no release request, so just the local proxy is destroyed.
    if (seat_ != nullptr)
        wl_proxy_destroy(seat_);
    // Still set only when Connect() gave up before it had bound the manager.
    if (registry_ != nullptr)
        wl_proxy_destroy(registry_);
    // The destroy requests above are merely queued, and disconnecting does not send them.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

const char* WaylandDataControl::Protocol() const
{
    return ext_ ? "ext-data-control-v1" : "wlr-data-control-unstable-v1";
}

int WaylandDataControl::Fd() const
{
    return wl_display_get_fd(display_);
}

void WaylandDataControl::CheckError()
{
    if (wl_display_get_error(display_) != 0)
        broken_ = true;
}

// One round of libwayland's read protocol: empty the queue, announce the read, flush, poll, then
// read or cancel, and dispatch. It may return before the deadline with nothing of interest
// handled, so callers loop on their own condition.
void WaylandDataControl::Wait(Clock::time_point deadline)
{
    if (broken_)
        return;
    // Announcing a read fails while events are still queued. They are handled first, or poll()
    // could sleep over events that had already been read.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            broken_ = true;
            return;
        }
    }
    // What does not go now goes with the next flush; a full socket is no
    // reason to stop reading.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        // Every successful prepare must be matched by a read or a cancel, on this path as well as
        // after poll().
        wl_display_cancel_read(display_);
        broken_ = true;
        return;
    }
    pollfd p{Fd(), POLLIN, 0};
    const int ready = poll(&p, 1, WaitMs(deadline));
    if (ready > 0) {
        // A hang-up also makes poll() return more than 0, so a closed connection is noticed here.
        // Reading only queues the events; the handlers run in the dispatch below.
        if (wl_display_read_events(display_) < 0)
            broken_ = true;
    } else {
        // Reached on a timeout and also when a signal interrupts poll(); in the second case the
        // callers' loops wait again if time is left.
        wl_display_cancel_read(display_);
    }
    if (!broken_ && wl_display_dispatch_pending(display_) < 0)
        broken_ = true;
    CheckError();
}

void WaylandDataControl::Dispatch()
{
    // A deadline of now becomes a poll() timeout of 0.
    Wait(Clock::now());
}

bool WaylandDataControl::Roundtrip(Clock::time_point deadline)
{
    if (broken_)
        return false;
    bool done = false;
    // The compositor handles requests in order, so the answer to this one shows that the earlier
    // ones were handled and their events came first.
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &kCallbackListener, &done);
    for (;;) {
        Wait(deadline);
        if (done || broken_ || Clock::now() >= deadline)
            break;
    }
    // The callback holds the address of the local `done`. Without this, an answer arriving after a
    // timeout would write to a stack frame that is gone.
    wl_callback_destroy(callback);
    return done && !broken_;
}

bool WaylandDataControl::AwaitChange(std::uint64_t changes, Clock::time_point deadline)
{
    // Taking in what has already come lets a change be found even when the deadline has passed. If
    // the caller last saw 4 and the count is now 6, the loop is skipped and the result is true.
    Dispatch();
    while (changes_ == changes && !broken_ && Clock::now() < deadline)
        Wait(deadline);
    return changes_ != changes;
}

void WaylandDataControl::DropOffer(wl_proxy*& offer)
{
    if (offer == nullptr)
        return;
    // The caller's slot is emptied first, so the test below can only match the other slot; an
    // offer still held there stays alive.
    wl_proxy* const gone = std::exchange(offer, nullptr);
    // The same offer may be both selections.
    if (gone == clipboard_ || gone == primarySelection_)
        return;
    std::erase_if(offers_, [gone](const std::unique_ptr<Offer>& o) { return o->proxy == gone; });
    wl_proxy_marshal_flags(gone, kOfferDestroy, nullptr, wl_proxy_get_version(gone), WL_MARSHAL_FLAG_DESTROY);
}

void WaylandDataControl::OnDevice(std::uint32_t opcode, const wl_argument* args)
{
    switch (opcode) {
    case kDataOffer: {
        auto offer = std::make_unique<Offer>();
        offer->proxy = reinterpret_cast<wl_proxy*>(args[0].o);
        // Done inside this event because the offer's types arrive as its own events right after
        // it.
        Listen(offer->proxy, &kOffer);
        offers_.push_back(std::move(offer));
        break;
    }
    case kSelection:
    case kPrimarySelection: {
        wl_proxy*& slot = opcode == kSelection ? clipboard_ : primarySelection_;
        wl_proxy* const next = reinterpret_cast<wl_proxy*>(args[0].o);
        // If the same offer is announced again it must survive, because it is stored in the slot
        // again just below.
        if (next != slot)
            DropOffer(slot);
        slot = next;
        // Both slots are kept up to date, but only the selection worked on counts. A cleared
        // selection, where `next` is null, counts as a change too.
        if ((opcode == kPrimarySelection) == primary_)
            ++changes_;
        break;
    }
    case kFinished:
        // The compositor took the device away: no clipboard here any more.
        broken_ = true;
        break;
    default:
        break;
    }
}

void WaylandDataControl::OnOffer(wl_proxy* offer, std::uint32_t opcode, const wl_argument* args)
{
    if (opcode != kOfferOffer || args[0].s == nullptr)
        return;
    for (const std::unique_ptr<Offer>& o : offers_)
        if (o->proxy == offer) {
            // Copied, because the argument does not outlive the event.
            o->types.emplace_back(args[0].s);
            return;
        }
}

void WaylandDataControl::OnSource(wl_proxy* source, std::uint32_t opcode, const wl_argument* args)
{
    if (source != source_) {
        // A source dropped already: what it is asked for is not served.
        if (opcode == kSourceSend)
            close(args[1].h);
        return;
    }
    if (opcode == kSourceSend) {
        const int fd = args[1].h;
        if (send_)
            send_(args[0].s != nullptr ? args[0].s : "", fd);
        else
            close(fd);
    } else if (opcode == kSourceCancelled) {
        // Moved out first, since DropSource() clears the member. Calling it last means Owning() is
        // already false and the callback may set a new selection.
        std::function<void()> cancelled = std::move(cancelled_);
        DropSource();
        if (cancelled)
            cancelled();
    }
}

// The pointer leads into the offer's own record, so it holds only until events are next
// dispatched, which may drop that offer.
const std::vector<std::string>* WaylandDataControl::SelectionTypes() const
{
    wl_proxy* const selection = Selection();
    if (selection == nullptr)
        return nullptr;
    for (const std::unique_ptr<Offer>& o : offers_)
        if (o->proxy == selection)
            return &o->types;
    return nullptr;
}

int WaylandDataControl::Receive(const std::string& type)
{
    wl_proxy* const selection = Selection();
    if (broken_ || selection == nullptr)
        return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    wl_proxy_marshal_flags(selection, kOfferReceive, nullptr, wl_proxy_get_version(selection), 0, type.c_str(),
                           ends[1]);
    // The request holds a duplicate until it is sent.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        broken_ = true;
    // While this process held a writing end, the reader would never see the end of the data, even
    // after the owner closed its own.
    close(ends[1]);
    return ends[0];
}

// Also releases whatever the two callbacks captured. The `cancelled` callback is not called from
// here; OnSource() does that itself.
void WaylandDataControl::DropSource()
{
    send_ = nullptr;
    cancelled_ = nullptr;
    if (source_ == nullptr)
        return;
    wl_proxy_marshal_flags(std::exchange(source_, nullptr), kSourceDestroy, nullptr, managerVersion_,
                           WL_MARSHAL_FLAG_DESTROY);
}

void WaylandDataControl::SetSelection(const std::vector<std::string>& types,
                                      std::function<void(const std::string&, int)> send,
                                      std::function<void()> cancelled)
{
    if (broken_)
        return;
    wl_proxy* source = wl_proxy_marshal_flags(
        manager_, kCreateSource,
        ext_ ? &ext_data_control_source_v1_interface : &zwlr_data_control_source_v1_interface, managerVersion_, 0,
        nullptr);
    Listen(source, &kSource);
    // All types go before the selection request, as the protocol forbids adding a type to a source
    // already used in one.
    for (const std::string& type : types)
        wl_proxy_marshal_flags(source, kSourceOffer, nullptr, managerVersion_, 0, type.c_str());
    wl_proxy_marshal_flags(device_, primary_ ? kSetPrimarySelection : kSetSelection, nullptr, managerVersion_, 0,
                           source);
    // The source before is cancelled by the compositor; its requests are not
    // served any more from here on.
    DropSource();
    // Stored only after DropSource(), which would otherwise destroy the new source and clear its
    // callbacks.
    source_ = source;
    send_ = std::move(send);
    cancelled_ = std::move(cancelled);
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        broken_ = true;
}

void WaylandDataControl::ClearSelection()
{
    if (broken_)
        return;
    // A null source is how the protocol unsets a selection.
    wl_proxy_marshal_flags(device_, primary_ ? kSetPrimarySelection : kSetSelection, nullptr, managerVersion_, 0,
                           static_cast<wl_proxy*>(nullptr));
    DropSource();
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        broken_ = true;
}

bool WaylandCompositorReachable()
{
    // Tests only that the connection is accepted; no request is sent and no answer awaited.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return false;
    wl_display_disconnect(display);
    return true;
}

bool WaylandDataControlReachable(std::chrono::milliseconds patience)
{
    // The temporary connection is closed at the end of this statement. It asks for the clipboard,
    // not the primary selection.
    return WaylandDataControl::Connect(patience) != nullptr;
}

} // namespace tamsel
