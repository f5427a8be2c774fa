#pragma once
// This program as the owner of the X11 CLIPBOARD selection, over a connection
// of its own.
//
// It serves the text it was given byte for byte, up to its first zero byte,
// under UTF8_STRING, STRING, TEXT, text/plain and text/plain;charset=utf-8
// (never re-encoded: the bytes are what the user named), or else the formats
// it was given, each under its own target: every byte of it, zeros included,
// except for those text targets, whose text ends at its first zero byte as
// the text does. It answers TARGETS, TIMESTAMP and MULTIPLE as ICCCM says. A text larger than one piece goes by
// INCR; a piece is 1 MiB, or less where the server takes no request that
// large (its extended request length counts). Every reader
// has a transfer of its own; one that dies (its window goes) is dropped at
// once, one that leaves a piece untaken for `readerPatience` is dropped then;
// neither holds up the others. A request made before the selection was taken
// (by its time), or after it was lost, is refused. SelectionClear ends the
// serving; transfers already under way are finished, from the text they began
// with.
//
// Events are handled in Dispatch(): from the host loop (HostLoop.h, which
// watches the connection's descriptor), from the reader while it waits, and
// from Serve() in a process without a toolkit.

#include "clipboard/HostLoop.h"
#include "clipboard/x11/X11Connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class X11SelectionOwner {
public:
    using Clock = std::chrono::steady_clock;

    // Nothing when no display can be reached. It owns `selection`.
    static std::unique_ptr<X11SelectionOwner> Make(const X11ClipboardLimits& limits,
                                                   Selection selection = Selection::Clipboard);

    // One format to serve: its target and its bytes.
    struct Offer {
        xcb_atom_t target = XCB_NONE;
        std::shared_ptr<const std::string> bytes;
    };
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    // Takes the selection to serve `text` (all of it is kept; what is served
    // ends at its first zero byte), or no text at all when it is null. False
    // when the server did not give it.
    bool Own(std::shared_ptr<const std::string> text);
    // Takes the selection to serve every one of `formats` (a target named
    // twice: its last bytes); Text() is null then.
    bool Own(std::vector<Offer> formats);
    // One more format for the selection it holds, without taking it again;
    // false when it does not hold it.
    bool Add(Offer format);
    // What it serves, in the order of its TARGETS answer.
    std::vector<Offer> Offers() const;
    // Whether `target` is one of the text targets, whose text ends at its
    // first zero byte.
    bool IsTextTarget(xcb_atom_t target) const;
    xcb_atom_t Intern(std::string_view name) { return connection_->Intern(name); }
    std::string AtomName(xcb_atom_t atom) { return connection_->AtomName(atom); }

    // As far as the events handled so far tell.
    bool Owning() const { return owning_; }
    // Asks the server.
    bool OwnsNow();

    // Handles every event that has come, and drops readers past their time.
    void Dispatch();
    int Fd() const { return connection_->Fd(); }
    bool Broken() const { return connection_->Broken(); }
    // When Dispatch() has a reader to drop, if ever.
    std::optional<Clock::time_point> NextDeadline() const;
    std::size_t Transfers() const { return transfers_.size(); }
    const std::shared_ptr<const std::string>& Text() const { return text_; }

    // Asks a running clipboard manager to save the text (SAVE_TARGETS) and
    // serves it while it does; true once it says it has. False at once when
    // none runs.
    bool HandToManager();

    // Without the toolkit: serves until the selection is lost and the last
    // transfer has ended, or the connection breaks.
    void Serve();

private:
    X11SelectionOwner(std::unique_ptr<X11Connection> connection, const X11ClipboardLimits& limits);

    struct Served {
        xcb_atom_t target;
        std::shared_ptr<const std::string> bytes;
        std::size_t size; // the bytes served: all, or up to the first zero
    };

    bool OwnServed();
    void Serving(Offer offer);
    void StopServing();

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::shared_ptr<const std::string> text;
        std::size_t size; // the bytes served: up to the first zero
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    void Handle(const xcb_generic_event_t& event);
    void Request(const xcb_selection_request_event_t& request);
    // Puts `target` into `property` of `requestor`; false when refused.
    bool Answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    void NextPiece(xcb_window_t window, xcb_atom_t property);
    void Drop(xcb_window_t window);
    void StopWatching(xcb_window_t window);
    void ExpireTransfers();
    void Rearm();
    xcb_timestamp_t ServerTime();
    std::size_t PieceBytes() const;

    std::unique_ptr<X11Connection> connection_;
    const X11ClipboardLimits limits_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_NONE;
    std::shared_ptr<const std::string> text_;
    std::vector<Served> served_;
    bool owning_ = false;
    xcb_timestamp_t acquired_ = 0;
    std::vector<Transfer> transfers_;
    std::vector<xcb_atom_t> textTargets_;
    bool dispatching_ = false;

    // Of a time request and of a hand-over under way.
    std::optional<xcb_timestamp_t> timeSeen_;
    std::optional<bool> saved_;

    std::unique_ptr<HostLoop::Watch> readable_;
    std::unique_ptr<HostLoop::Timer> timer_;
    std::unique_ptr<HostLoop::Hook> idle_;
};

} // namespace tamsel
