#pragma once
// Reading an X11 selection (CLIPBOARD unless told otherwise) over a connection of its own, byte for
// byte: the owner's TARGETS in its order, and the data of any target exactly
// as delivered, INCR transfers included.
//
// An owner is not trusted to behave:
// - one that makes no progress for `patience` makes the read throw
//   ClipboardBusy, and so does one that dies in the middle of a transfer (at
//   once, when the server reports it) or that keeps one going for longer than
//   `maxTransfer`, and so does the user's giving up (HostLoop.h);
// - a read takes in at most the limit it is given: the caller hears that the
//   owner offered more ("cut").
//
// While it waits, this program's own owner goes on serving (a read of a
// clipboard this program holds is answered by it), and so does the host loop
// (HostLoop.h: a toolkit's clipboard, which its stock editors' copy uses),
// for the non-input events it has. Changes of the selection's owner are counted (XFixes).

#include "clipboard/ClipboardSystem.h"
#include "clipboard/HostLoop.h"
#include "clipboard/x11/X11Connection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {

class X11SelectionOwner;

class X11SelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    // Waits in the host loop current when it is made.
    explicit X11SelectionReader(const X11ClipboardLimits& limits, Selection selection = Selection::Clipboard)
        : limits_(limits), which_(selection), loop_(CurrentHostLoop())
    {
    }

    // Connects when there is no connection or it broke; false without a
    // display.
    bool Usable();

    // Takes in the events that have come, counting changes of owner.
    void Drain();
    // Changes of the selection's owner seen, and new connections.
    std::uint64_t Changes() const { return changes_; }
    // The last conversion found no owner.
    bool Unowned() const { return unowned_; }

    // The atoms the owner offers, in its order, at most `max`; empty without
    // an owner, when it refuses, or when its answer is no list of atoms.
    std::vector<FormatId> Targets(std::size_t max);

    struct Reply {
        std::string data;
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        bool cut = false; // the owner offered more than the limit; data holds that much
        bool refused = false; // there is an owner, and it refused (no data)
    };
    // The owner's data as `target`, at most `limit` bytes of it, or nothing
    // when there is no owner; `refused` when it refuses. Throws ClipboardBusy
    // as above, and for a transfer that went wrong: the data put elsewhere
    // or not there when the owner says it is, a piece taken away unread,
    // pieces of different kinds. Property changes sent by a client (not the
    // server) are not believed.
    // `watch` is told of the data after each piece of an incremental
    // transfer, while the owner puts the next one.
    std::optional<Reply> Convert(xcb_atom_t target, std::size_t limit, const ArrivalWatch& watch = {});

    // Valid once usable.
    const X11Atoms& Atoms() const { return connection_->Atoms(); }
    xcb_atom_t Intern(std::string_view name, bool make = true) { return connection_->Intern(name, make); }
    std::string AtomName(xcb_atom_t atom) { return connection_->AtomName(atom); }

    // The owner that keeps serving while this waits, or none.
    void ServeWhileWaiting(X11SelectionOwner* owner) { owner_ = owner; }
    // True while it waits (and lets the host loop run).
    bool Waiting() const { return waiting_ > 0; }

private:
    void WatchOwner();
    bool HasOwner();
    void Note(const xcb_generic_event_t& event);
    XcbPtr<xcb_generic_event_t> NextEvent(Clock::time_point deadline);
    void Wait(Clock::duration timeout);
    struct Value {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        std::size_t length = 0; // bytes appended
        bool cut = false;
    };
    // `moving` is called before `out` is grown past its room.
    std::optional<Value> TakeProperty(xcb_window_t window, xcb_atom_t property, std::size_t limit, std::string& out,
                                      const std::function<void()>& moving = {});

    const X11ClipboardLimits limits_;
    const Selection which_;
    HostLoop& loop_;
    std::unique_ptr<X11Connection> connection_;
    xcb_connection_t* conn_ = nullptr;
    xcb_atom_t selection_ = XCB_NONE; // of the connection
    X11SelectionOwner* owner_ = nullptr;
    int waiting_ = 0;

    bool watching_ = false;
    std::uint8_t ownerEvent_ = 0; // the response type of XFixes selection events
    std::uint64_t changes_ = 0;

    // Of the conversion under way.
    bool converting_ = false;
    bool ownerSet_ = false;    // a new owner took the selection since it began
    bool sourceGone_ = false;  // the owner it asked went away
    bool unowned_ = false;
};

} // namespace tamsel
