#pragma once
// The Wayland clipboard (the seat's selection) as a ClipboardSystem, through
// the compositor's data control (WaylandDataControl.h): no surface and no
// focus needed, and the bytes as the owner writes them.
//
// Reading: the format identifiers stand for the MIME types of the offer, in
// the owner's order; each type is given a number the first time this run
// meets it (from kFirstWaylandFormat up), and FormatName gives the type back.
// The text is the first the offer has of the text types, in the order the
// X11 clipboard prefers them (UTF-8 first), exactly as delivered. A read is
// bounded as the X11 reader's is: an owner silent for `patience` (or slower
// in all than `maxTransfer`) throws ClipboardBusy, and so does one whose
// offer goes while its pipe is read (the owner died part way: what came is
// not the whole); more than `maxDataBytes` throws ClipboardTooLarge.
//
// What a refresh learns (the offer's types) is kept until the host loop goes
// idle or the selection changes, so that its steps agree with each other.
//
// Writing: Set!'s text is offered under the text MIME types and the X11
// names (UTF8_STRING, STRING, TEXT), up to its first zero byte; any other
// format is the MIME type it stands for, served byte for byte; what one open
// stores is offered at once, as one source, when it closes. Every reader is
// served through its own pipe by WaylandTextServer. When the system is
// destroyed (at the program's end) while its content is still the
// selection, a process of its own (WaylandClipboardKeeper.h) takes it over
// and serves it until another program sets the selection.
//
// The primary selection is worked on the same way, where data control has
// it. Changes are told by the compositor's selection events; who holds the
// selection it does not tell.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/wayland/WaylandClipboardKeeper.h"
#include "clipboard/wayland/WaylandDataControl.h"
#include "clipboard/wayland/WaylandTextServer.h"
#include "clipboard/HostLoop.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel {

struct WaylandClipboardLimits {
    // How long an owner may write nothing.
    std::chrono::milliseconds patience{2000};
    // How long one read may take, however steadily the owner writes.
    std::chrono::milliseconds maxTransfer{30000};
    // The most bytes one read takes in.
    std::size_t maxDataBytes = std::size_t{256} << 20;
    // The most MIME types listed.
    std::size_t maxFormats = std::size_t{1} << 18;
    // How long a reader of what this program serves may take nothing.
    std::chrono::milliseconds readerPatience{5000};
};

// The first number given to a MIME type: clear of the classic formats'
// numbers (kTextFormat, kUnicodeTextFormat) that the clipboard front asks by.
inline constexpr FormatId kFirstWaylandFormat = 0xC000;
// The number of `type` for this run, given now if it has none.
FormatId WaylandFormat(const std::string& type);
// The type of a number given, or "".
std::string WaylandFormatName(FormatId format);

// The MIME types Set!'s text is offered under.
const std::vector<std::string>& WaylandTextTypes();

class WaylandClipboardSystem : public ClipboardSystem {
public:
    // Nothing where no compositor with data control can be reached (with
    // `primary`: data control of the primary selection).
    static std::unique_ptr<WaylandClipboardSystem> Make(const WaylandClipboardLimits& limits = {},
                                                        bool primary = false);
    ~WaylandClipboardSystem() override;
    WaylandClipboardSystem(const WaylandClipboardSystem&) = delete;
    WaylandClipboardSystem& operator=(const WaylandClipboardSystem&) = delete;

    // Fails only when the connection to the compositor is gone.
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    // kTextFormat as Set!'s text (under every text type); any other format
    // as the MIME type it stands for, every byte of it.
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    std::optional<std::string> GetDataWatched(FormatId format, const ArrivalWatch& watch) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
    // The MIME type.
    std::string FormatName(FormatId format) override;
    // "Wayland clipboard (" and the protocol ")" (or "Wayland primary
    // selection (...)").
    std::string Description() override;
    std::vector<FormatId> ListFormats() override;
    // The number of the MIME type `name` (every name is one, so `make`
    // changes nothing); 0 for a name no type can have.
    FormatId FormatByName(std::string_view name, bool make) override;
    // The text types Set!'s text is offered under: 8-bit, their length the
    // transfer's.
    TextRule TextFormatRule(FormatId format) override;
    std::size_t MaxDataBytes() const override { return limits_.maxDataBytes; }
    // Whether there is a selection; the compositor does not tell whose, so
    // no window and no process are given.
    std::optional<OwnerDescription> DescribeOwner() override;
    // Data control's selection events.
    bool WatchChanges() override;
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) override;
    // Hands every type this program's source offers to the keeper.
    bool KeepAfterExit() override;
    // Serves in this process until the compositor cancels this program's
    // source (another program set the selection) and the reads under way
    // have ended.
    bool ServeUntilTaken() override;

    // The protocol spoken with the compositor.
    const char* Protocol() const { return control_->Protocol(); }
    // Whether this program's content is the selection, by the events seen.
    bool Owning() const { return control_->Owning(); }
    std::size_t Transfers() const { return server_.Transfers(); }
    // Drops what this refresh has learnt.
    void Forget() { moment_.reset(); }

private:
    struct Moment {
        std::uint64_t changes = 0;
        std::vector<std::string> types;
        std::vector<FormatId> formats;
        std::size_t cursor = 0;
    };
    // A type this program offers, and its bytes: every one of them, or
    // (Set!'s text) up to the first zero.
    struct Offered {
        std::string type;
        std::shared_ptr<const std::string> bytes;
        bool whole = true;
    };
    using Offers = std::vector<Offered>;
    WaylandClipboardSystem(std::unique_ptr<WaylandDataControl> control, const WaylandClipboardLimits& limits);
    Moment& Now();
    std::optional<std::string> ReadType(const std::string& type, const ArrivalWatch& watch);
    void Offer(Offers offers);
    // What this program's source offers, as it is served.
    std::vector<WaylandKeptType> Kept() const;
    void HandOver();

    const WaylandClipboardLimits limits_;
    HostLoop& loop_;
    std::unique_ptr<WaylandDataControl> control_;
    WaylandTextServer server_;
    std::unique_ptr<HostLoop::Watch> connectionWatch_;
    std::unique_ptr<HostLoop::Hook> idleWatch_;
    std::unique_ptr<Moment> moment_;
    Offers stored_;                        // in this open, offered when it closes
    std::shared_ptr<const Offers> offered_; // what this program's source serves
    bool offeredEver_ = false;
    // The changes are waited for on a connection of their own, which only
    // the waiting thread dispatches: the loop's thread dispatches control_.
    std::unique_ptr<WaylandDataControl> watch_;
    std::uint64_t watchedFrom_ = 0; // the changes seen when the watch began
    int reading_ = 0;
    bool open_ = false;
    bool emptied_ = false;
    bool published_ = false;
};

} // namespace tamsel
