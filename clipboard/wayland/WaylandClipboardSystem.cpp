// The Wayland clipboard as a ClipboardSystem: the data-control device, the
// server of this program's content, and what one refresh learns.

#include "clipboard/wayland/WaylandClipboardSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <utility>

namespace tamsel {

namespace {

struct FormatNumbers {
    std::map<std::string, FormatId, std::less<>> byType;
    std::vector<std::string> types; // by number - kFirstWaylandFormat
};

FormatNumbers& Numbers()
{
    static FormatNumbers numbers;
    return numbers;
}

// The text types read, most wanted first: UTF-8 before the rest, as the X11
// clipboard takes UTF8_STRING before STRING.
const std::vector<std::string>& TextPreference()
{
    static const std::vector<std::string> types{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING",
                                                "TEXT"};
    return types;
}

// How long after the end of its pipe an owner's end may reach the compositor.
constexpr std::chrono::milliseconds kOwnerEnd{40};

// Room for `bytes` made at once, where the text never moves: room not
// written costs no memory, and growing by steps would copy what came and
// touch twice the pages. The pages are asked for as huge ones, where the
// system gives them on request: a 16 MiB read took 260 ms growing by steps,
// 135 ms in room made at once and 110 ms in huge pages (beside wl-paste's
// 50 to 100 ms on the same loaded machine).
void ReserveUntouched(std::string& data, std::size_t bytes)
{
    data.reserve(bytes);
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data.data());
    const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (begin + data.capacity()) & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A descriptor closed when the scope ends.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

FormatId WaylandFormat(const std::string& type)
{
    FormatNumbers& numbers = Numbers();
    if (const auto found = numbers.byType.find(type); found != numbers.byType.end())
        return found->second;
    const auto format = static_cast<FormatId>(kFirstWaylandFormat + numbers.types.size());
    numbers.types.push_back(type);
    numbers.byType.emplace(type, format);
    return format;
}

std::string WaylandFormatName(FormatId format)
{
    const FormatNumbers& numbers = Numbers();
    if (format < kFirstWaylandFormat || format - kFirstWaylandFormat >= numbers.types.size())
        return {};
    return numbers.types[format - kFirstWaylandFormat];
}

const std::vector<std::string>& WaylandTextTypes()
{
    static const std::vector<std::string> types{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                                                "TEXT"};
    return types;
}

std::unique_ptr<WaylandClipboardSystem> WaylandClipboardSystem::Make(const WaylandClipboardLimits& limits, bool primary)
{
    std::unique_ptr<WaylandDataControl> control = WaylandDataControl::Connect(limits.patience, primary);
    if (!control)
        return nullptr;
    return std::unique_ptr<WaylandClipboardSystem>(new WaylandClipboardSystem(std::move(control), limits));
}

WaylandClipboardSystem::WaylandClipboardSystem(std::unique_ptr<WaylandDataControl> control,
                                               const WaylandClipboardLimits& limits)
    : limits_(limits), loop_(CurrentHostLoop()), control_(std::move(control)), server_(loop_, limits.readerPatience)
{
    // The compositor's events are taken in whenever they come: readers of
    // this program's content ask through them.
    connectionWatch_ = loop_.WatchReadable(control_->Fd(), [this] {
        control_->Dispatch();
        if (control_->Broken())
            connectionWatch_->Stop();
    });
    idleWatch_ = loop_.WhenIdle([this] {
        if (reading_ == 0)
            moment_.reset();
    });
}

WaylandClipboardSystem::~WaylandClipboardSystem()
{
    idleWatch_.reset();
    HandOver();
    // Readers under way get the rest (each as long as it keeps reading).
    while (server_.Transfers() > 0 && !control_->Broken())
        loop_.PumpWithoutInput(server_.Fd(), limits_.readerPatience);
    connectionWatch_.reset();
}

std::vector<WaylandKeptType> WaylandClipboardSystem::Kept() const
{
    std::vector<WaylandKeptType> kept;
    if (!offered_)
        return kept;
    // Set!'s text is cut once for all its types.
    std::shared_ptr<const std::string> text, cut;
    for (const Offered& offered : *offered_) {
        std::shared_ptr<const std::string> bytes = offered.bytes;
        if (!offered.whole) {
            if (offered.bytes != text) {
                text = offered.bytes;
                cut = std::make_shared<const std::string>(text->substr(0, text->find('\0')));
            }
            bytes = cut;
        }
        kept.push_back({offered.type, std::move(bytes)});
    }
    return kept;
}

void WaylandClipboardSystem::HandOver()
{
    control_->Dispatch();
    if (!control_->Owning())
        return; // not ours any more
    const std::vector<WaylandKeptType> kept = Kept();
    // An empty clipboard is not worth keeping.
    if (std::all_of(kept.begin(), kept.end(), [](const WaylandKeptType& k) { return k.bytes->empty(); }))
        return;
    StartWaylandClipboardKeeper(kept, control_->Primary());
}

bool WaylandClipboardSystem::Open(WindowHandle)
{
    if (control_->Broken())
        return false;
    open_ = true;
    emptied_ = false;
    published_ = false;
    return true;
}

void WaylandClipboardSystem::Close()
{
    // Emptied and nothing stored: the clipboard is left with nothing.
    if (emptied_ && !published_) {
        control_->ClearSelection();
        offered_.reset();
        moment_.reset();
    } else if (published_) {
        Offer(std::exchange(stored_, {}));
    }
    stored_.clear();
    if (!idleWatch_)
        moment_.reset();
    emptied_ = false;
    published_ = false;
    open_ = false;
}

bool WaylandClipboardSystem::Empty()
{
    if (!open_)
        return false;
    emptied_ = true;
    moment_.reset();
    return true;
}

bool WaylandClipboardSystem::SetData(FormatId format, BlockPtr block)
{
    auto* heap = dynamic_cast<HeapBlock*>(block.get());
    if (!open_ || heap == nullptr || control_->Broken())
        return false;
    const bool text = format == kTextFormat;
    const std::string type = text ? std::string() : WaylandFormatName(format);
    if (!text && type.empty())
        return false;
    moment_.reset();
    published_ = true;
    auto bytes = std::make_shared<const std::string>(std::move(heap->Bytes()));
    // A type stored again in the same open takes the newer bytes.
    const auto store = [&](const std::string& name) {
        Offered offered{name, bytes, !text};
        for (Offered& stored : stored_)
            if (stored.type == name) {
                stored = std::move(offered);
                return;
            }
        stored_.push_back(std::move(offered));
    };
    if (text)
        for (const std::string& name : WaylandTextTypes())
            store(name);
    else
        store(type);
    return true;
}

void WaylandClipboardSystem::Offer(Offers offers)
{
    auto offered = std::make_shared<const Offers>(std::move(offers));
    offered_ = offered;
    offeredEver_ = true;
    std::vector<std::string> types;
    for (const Offered& o : *offered)
        types.push_back(o.type);
    control_->SetSelection(
        types,
        [this, offered](const std::string& type, int fd) {
            for (const Offered& o : *offered)
                if (o.type == type) {
                    server_.Serve(o.bytes, fd, o.whole);
                    return;
                }
            close(fd); // a type not offered: nothing
        },
        [this, offered] {
            if (offered_ == offered)
                offered_.reset();
        });
}

WaylandClipboardSystem::Moment& WaylandClipboardSystem::Now()
{
    control_->Dispatch();
    if (moment_ && moment_->changes != control_->Changes())
        moment_.reset();
    if (!moment_) {
        // Everything the compositor had to say before now, the selection
        // set by another program just before included.
        if (!control_->Roundtrip(WaylandDataControl::Clock::now() + limits_.patience))
            throw ClipboardBusy();
        auto moment = std::make_unique<Moment>();
        moment->changes = control_->Changes();
        if (const std::vector<std::string>* types = control_->SelectionTypes()) {
            const std::size_t count = std::min(types->size(), limits_.maxFormats);
            moment->types.assign(types->begin(), types->begin() + static_cast<std::ptrdiff_t>(count));
            for (const std::string& type : moment->types)
                moment->formats.push_back(WaylandFormat(type));
        }
        moment_ = std::move(moment);
    }
    return *moment_;
}

std::optional<std::string> WaylandClipboardSystem::ReadType(const std::string& type, const ArrivalWatch& watch)
{
    using Clock = WaylandDataControl::Clock;
    const std::uint64_t changes = control_->Changes();
    const Fd pipe{control_->Receive(type)};
    if (pipe.fd < 0) {
        if (control_->Broken())
            throw ClipboardBusy();
        return std::nullopt;
    }
    const int flags = fcntl(pipe.fd, F_GETFL);
    if (flags < 0 || fcntl(pipe.fd, F_SETFL, flags | O_NONBLOCK) != 0)
        throw ClipboardBusy();

    ++reading_;
    struct Done {
        int& reading;
        const ArrivalWatch& watch;
        bool told = false;
        // The watch may go on reading what it was told of until it is told
        // (with nothing) that the data moves or the read ends.
        void Release()
        {
            if (std::exchange(told, false))
                watch({}, 0);
        }
        ~Done()
        {
            Release();
            --reading;
        }
    } done{reading_, watch};

    // A pipe of 1 MiB (where the system allows) moves a big text in fewer
    // turns of writer and reader.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    fcntl(pipe.fd, F_SETPIPE_SZ, static_cast<int>(kPiece));

    const std::size_t limit = limits_.maxDataBytes;
    std::string data;
    ReserveUntouched(data, limit + 1);
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    const Clock::time_point end = Clock::now() + limits_.maxTransfer;
    Clock::time_point silence = Clock::now() + limits_.patience;
    for (;;) {
        // One past the limit tells a text that is too large. Read into a
        // piece of its own, not into the text made longer first: that would
        // clear a whole piece for every few bytes a pipe gives.
        const std::size_t room = std::min({data.capacity() - data.size(), limit + 1 - data.size(), kPiece});
        const ssize_t n = read(pipe.fd, piece.get(), room);
        if (n > 0)
            data.append(piece.get(), static_cast<std::size_t>(n));
        if (n > 0) {
            if (data.size() > limit)
                throw ClipboardTooLarge();
            silence = Clock::now() + limits_.patience;
            if (watch) {
                watch(data, limit);
                done.told = true;
            }
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw ClipboardBusy();
        const Clock::time_point now = Clock::now();
        if (now >= silence || now >= end)
            throw ClipboardBusy();
        // The loop goes on meanwhile (this program's own text among what it
        // serves), but takes no input.
        loop_.PumpWithoutInput(pipe.fd, std::chrono::ceil<std::chrono::milliseconds>(std::min(silence, end) - now));
    }
    // The end of the pipe is the end of the data only while the owner still
    // holds the selection: one that died part way closed it too. A dying
    // process closes its pipe a little before its connection (on a loaded
    // machine, 7 ms before, as measured), so the selection is watched that
    // much longer, with room to spare.
    if (control_->AwaitChange(changes, Clock::now() + kOwnerEnd) ||
        !control_->Roundtrip(Clock::now() + limits_.patience) || control_->Changes() != changes)
        throw ClipboardBusy();
    return data;
}

std::optional<std::string> WaylandClipboardSystem::GetData(FormatId format)
{
    return GetDataWatched(format, {});
}

std::optional<std::string> WaylandClipboardSystem::GetDataWatched(FormatId format, const ArrivalWatch& watch)
{
    if (!open_)
        return std::nullopt;
    const Moment& now = Now();
    const std::vector<std::string>& types = now.types;
    if (format == kTextFormat) {
        for (const std::string& type : TextPreference())
            if (std::find(types.begin(), types.end(), type) != types.end())
                return ReadType(type, watch);
        return std::nullopt;
    }
    const std::string type = WaylandFormatName(format);
    if (type.empty() || std::find(types.begin(), types.end(), type) == types.end())
        return std::nullopt;
    return ReadType(type, watch);
}

int WaylandClipboardSystem::CountFormats()
{
    if (!open_) {
        if (control_->Broken())
            throw ClipboardBusy();
        if (!idleWatch_)
            moment_.reset();
    }
    return static_cast<int>(std::min<std::size_t>(Now().formats.size(), INT32_MAX));
}

FormatId WaylandClipboardSystem::EnumFormats(FormatId previous)
{
    if (!open_)
        return 0;
    Moment& now = Now();
    const std::vector<FormatId>& formats = now.formats;
    // On from the last answer in one step (also past a type named twice).
    std::size_t next = 0;
    if (previous != 0) {
        if (now.cursor < formats.size() && formats[now.cursor] == previous)
            next = now.cursor + 1;
        else
            next = static_cast<std::size_t>(std::find(formats.begin(), formats.end(), previous) - formats.begin()) +
                   1;
    }
    if (next >= formats.size())
        return 0;
    now.cursor = next;
    return formats[next];
}

std::string WaylandClipboardSystem::FormatName(FormatId format)
{
    return WaylandFormatName(format);
}

std::string WaylandClipboardSystem::Description()
{
    return std::string(control_->Primary() ? "Wayland primary selection (" : "Wayland clipboard (") +
           control_->Protocol() + ")";
}

FormatId WaylandClipboardSystem::FormatByName(std::string_view name, bool)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return 0;
    return WaylandFormat(std::string(name));
}

TextRule WaylandClipboardSystem::TextFormatRule(FormatId format)
{
    const std::vector<std::string>& text = WaylandTextTypes();
    if (format == kTextFormat || std::find(text.begin(), text.end(), WaylandFormatName(format)) != text.end())
        return {1, false};
    return {};
}

std::optional<OwnerDescription> WaylandClipboardSystem::DescribeOwner()
{
    if (!control_->Roundtrip(WaylandDataControl::Clock::now() + limits_.patience))
        throw ClipboardBusy();
    OwnerDescription owner;
    owner.owned = control_->SelectionTypes() != nullptr;
    return owner;
}

bool WaylandClipboardSystem::WatchChanges()
{
    watch_ = WaylandDataControl::Connect(limits_.patience, control_->Primary());
    // What the compositor said before now is no change from here on.
    if (!watch_ || !watch_->Roundtrip(WaylandDataControl::Clock::now() + limits_.patience)) {
        watch_.reset();
        return false;
    }
    watchedFrom_ = watch_->Changes();
    return true;
}

std::uint64_t WaylandClipboardSystem::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    using Clock = WaylandDataControl::Clock;
    if (!watch_)
        return seen;
    const Clock::time_point deadline = timeout.count() < 0 ? Clock::time_point::max() : Clock::now() + timeout;
    watch_->AwaitChange(watchedFrom_ + seen, deadline);
    if (watch_->Broken())
        throw ClipboardBusy();
    return watch_->Changes() - watchedFrom_;
}

bool WaylandClipboardSystem::KeepAfterExit()
{
    control_->Dispatch();
    if (!control_->Owning() || !offered_)
        return true; // nothing of ours is left to keep
    if (!StartWaylandClipboardKeeper(Kept(), control_->Primary()))
        return false;
    // The keeper holds it now: nothing is left to hand over at the end.
    offered_.reset();
    control_->Roundtrip(WaylandDataControl::Clock::now() + limits_.patience);
    return true;
}

bool WaylandClipboardSystem::ServeUntilTaken()
{
    if (!offeredEver_)
        return false;
    while (control_->Owning() && !control_->Broken()) {
        loop_.PumpWithoutInput(control_->Fd(), std::chrono::seconds(60));
        control_->Dispatch();
    }
    // The readers under way get the rest.
    while (server_.Transfers() > 0 && !control_->Broken())
        loop_.PumpWithoutInput(server_.Fd(), limits_.readerPatience);
    return !control_->Broken();
}

std::vector<FormatId> WaylandClipboardSystem::ListFormats()
{
    if (!open_)
        return {};
    return Now().formats;
}

} // namespace tamsel
