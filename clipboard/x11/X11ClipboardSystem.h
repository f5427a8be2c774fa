#pragma once
// An X11 selection (CLIPBOARD by default) as a ClipboardSystem: reads through this
// program's reader (X11SelectionReader), writes through its owner
// (X11SelectionOwner); a toolkit's clipboard is not used (the rich-text
// paste reads through TextHead, Read and Offered below).
//
// Reading: the format identifiers are the atoms of the owner's TARGETS
// answer in its order; the text is the owner's UTF8_STRING (else its STRING)
// exactly as delivered. An owner that refuses a text or the list it
// offers (or a bridge that refuses for it), and a transfer that goes wrong,
// make the read throw ClipboardBusy: a failed read, not an empty
// clipboard. A read takes in at most `maxDataBytes` (256 MiB): a bigger
// text, or a transfer that never ends, throws ClipboardTooLarge; at most
// `maxFormats` (262,144) identifiers are taken from a TARGETS answer, and an
// answer that is no list of atoms counts as no formats.
//
// Nothing read is kept from one refresh to the next: what is learnt (the
// TARGETS answer, the text) is kept only until the program next waits for
// input in the host loop (HostLoop.h), or the server reports a change of owner,
// or this program writes; so the steps of one refresh (the listing, the
// format count and identifiers, the rich-text paste) ask the owner for
// TARGETS once and move the text once, and the next refresh asks afresh.
// GetData hands the text over itself, not a copy; a short head of it is kept
// for the paste. In a loop that never goes idle (poll()'s) nothing is kept
// past a Close.
//
// Writing: Empty and SetData take the selection for this program's owner,
// which serves the bytes unchanged. When the system is destroyed (at the end
// of the program) while this program still owns the clipboard, the text is
// handed to a clipboard manager where one runs, and else to a small process
// of its own that serves it until another program takes the clipboard.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/x11/X11Connection.h"
#include "clipboard/x11/X11SelectionReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel {

class X11SelectionOwner;
class X11SelectionWatch;

class X11ClipboardSystem : public ClipboardSystem {
public:
    X11ClipboardSystem();
    explicit X11ClipboardSystem(const X11ClipboardLimits& limits);
    // The same for another selection (PRIMARY, SECONDARY), read and written
    // and watched as the clipboard is.
    explicit X11ClipboardSystem(Selection selection, const X11ClipboardLimits& limits = {});
    ~X11ClipboardSystem() override;
    X11ClipboardSystem(const X11ClipboardSystem&) = delete;
    X11ClipboardSystem& operator=(const X11ClipboardSystem&) = delete;

    // Fails only when there is no usable display connection.
    bool Open(WindowHandle owner) override;
    void Close() override;
    bool Empty() override;
    // kTextFormat as the text (under every text target, Set!'s way); any
    // other format is the atom of a target, served with every byte, with the
    // others stored in the same open.
    bool SetData(FormatId format, BlockPtr block) override;
    std::optional<std::string> GetData(FormatId format) override;
    // The text told of piece by piece as an incremental transfer brings it.
    std::optional<std::string> GetDataWatched(FormatId format, const ArrivalWatch& watch) override;
    int CountFormats() override;
    // UTF8_STRING or STRING offered: what the text is read as.
    bool HasText() override;
    // Found no owner, under a Wayland compositor (through XWayland).
    bool MayBeWithheld() const override;
    FormatId EnumFormats(FormatId previous) override;
    FormatId FormatAt(int index) override;
    // The atom's name.
    std::string FormatName(FormatId format) override;
    // The TARGETS answer as it is.
    std::vector<FormatId> ListFormats() override;
    // "X11 clipboard (CLIPBOARD selection)", or the selection worked on.
    std::string Description() override;
    // The atom of that name; without `make`, 0 for one never made.
    FormatId FormatByName(std::string_view name, bool make) override;
    // The text targets this program serves its text under: 8-bit, their
    // length the transfer's.
    TextRule TextFormatRule(FormatId format) override;
    std::size_t MaxDataBytes() const override { return limits_.maxDataBytes; }
    std::optional<OwnerDescription> DescribeOwner() override;
    // XFixes' reports of a new owner (each SetSelectionOwner), and of the
    // owner's window or client going.
    bool WatchChanges() override;
    std::uint64_t WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) override;
    // Hands what this program's owner serves to a process of its own (the
    // keeper), every format of it.
    bool KeepAfterExit() override;
    // Serves in this process (poll()'s loop) until another program takes
    // the selection and the transfers under way have ended.
    bool ServeUntilTaken() override;

    // For the rich-text paste, while open. The first `maxBytes` bytes of the
    // text (UTF8_STRING, else STRING) as the owner gives it, zero bytes and
    // all; nothing when there is none.
    std::optional<std::string> TextHead(std::size_t maxBytes);
    // For the text, TextHead: the text moves once per refresh. `size` is
    // the head's: how much more there is is not known.
    std::optional<std::string> GetDataHead(FormatId format, std::size_t maxBytes, std::size_t& size) override;
    // The owner's data as `target`; nothing when it refuses or offers more
    // than `maxBytes`.
    std::optional<std::string> Read(FormatId target, std::size_t maxBytes) override;
    // The formats offered, as listed.
    const std::vector<FormatId>& Offered();
    // The same as far as this refresh has learnt them, without asking or
    // taking in events (so also from inside a read under way, whose events
    // they are); null when nothing is known.
    const std::vector<FormatId>* KnownOffered() const override;
    FormatId Atom(std::string_view name);

    // Drops what this refresh has learnt.
    void Forget();
    // Whether this program's owner holds the clipboard, by the events seen.
    bool Owning() const;
    // The incremental transfers it has under way.
    std::size_t Transfers() const;

private:
    struct Moment;
    Moment& Now();
    std::optional<std::string> ReadText(const ArrivalWatch& watch = {});
    std::optional<std::string> ConvertFirst(const std::vector<FormatId>& targets, std::size_t limit,
                                            const ArrivalWatch& watch = {});
    void HandOver();

    X11SelectionWatch* Watch();

    const X11ClipboardLimits limits_;
    const Selection selection_;
    X11SelectionReader reader_;
    std::unique_ptr<X11SelectionWatch> watch_;
    std::unique_ptr<X11SelectionOwner> owner_;
    std::unique_ptr<Moment> moment_;
    std::unique_ptr<HostLoop::Hook> idleWatch_; // set when the host loop tells us it goes idle
    bool open_ = false;
    bool emptied_ = false;
    bool published_ = false;
};

} // namespace tamsel
