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
// names (UTF8_STRING, STRING, TEXT); every reader is served through its own
// pipe by WaylandTextServer. When the system is destroyed (at the program's
// end) while its text is still the selection, a process of its own
// (WaylandClipboardKeeper.h) takes it over and serves it until another
// program sets the clipboard.

#include "clipboard/ClipboardSystem.h"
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
    // Nothing where no compositor with data control can be reached.
    static std::unique_ptr<WaylandClipboardSystem> Make(const WaylandClipboardLimits& limits = {});
    ~WaylandClipboardSystem() override;
    WaylandClipboardSystem(const WaylandClipboardSystem&) = delete;
    WaylandClipboardSystem& operator=(const WaylandClipboardSystem&) = delete;

    // Fails only when the connection to the compositor is gone.
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    std::optional<std::string> GetDataWatched(FormatId format, const ArrivalWatch& watch) override;
    int CountFormats() override;
    FormatId EnumFormats(FormatId previous) override;
    // The MIME type.
    std::string FormatName(FormatId format) override;
    // "Wayland clipboard (" and the protocol ")".
    std::string Description() override;
    std::vector<FormatId> ListFormats() override;

    // The protocol spoken with the compositor.
    const char* Protocol() const { return control_->Protocol(); }
    // Whether this program's text is the selection, by the events seen.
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
    WaylandClipboardSystem(std::unique_ptr<WaylandDataControl> control, const WaylandClipboardLimits& limits);
    Moment& Now();
    std::optional<std::string> ReadType(const std::string& type, const ArrivalWatch& watch);
    void Own(std::shared_ptr<const std::string> text);
    void HandOver();

    const WaylandClipboardLimits limits_;
    HostLoop& loop_;
    std::unique_ptr<WaylandDataControl> control_;
    WaylandTextServer server_;
    std::unique_ptr<HostLoop::Watch> connectionWatch_;
    std::unique_ptr<HostLoop::Hook> idleWatch_;
    std::unique_ptr<Moment> moment_;
    std::shared_ptr<const std::string> text_; // what this program serves
    int reading_ = 0;
    bool open_ = false;
    bool emptied_ = false;
    bool published_ = false;
};

} // namespace tamsel
