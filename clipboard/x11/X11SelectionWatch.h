#pragma once
// What the clipboard's seam asks of a selection besides its data, over a
// connection of its own: who owns it (the window, its WM_CLASS and title or
// its client leader's, the process from _NET_WM_PID or the X-Resource
// extension's client ids, and its name from /proc), changes of its owner as
// XFixes reports them, and atoms found by name without making them.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/x11/X11Connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tamsel {

class X11SelectionWatch {
public:
    // Nothing when no display can be reached.
    static std::unique_ptr<X11SelectionWatch> Make(Selection selection);

    OwnerDescription Describe();

    // Starts counting changes of the selection's owner; false without XFixes.
    bool Watch();
    // Waits until more than `seen` changes were counted, at most `timeout`
    // (negative: without end), or the connection breaks; gives the count.
    std::uint64_t Wait(std::uint64_t seen, std::chrono::milliseconds timeout);

    // The atom named `name`; without `make`, 0 for a name the server has
    // never been given.
    xcb_atom_t Find(std::string_view name, bool make);
    const X11Atoms& Atoms() const { return connection_->Atoms(); }
    bool Broken() const { return connection_->Broken(); }

private:
    X11SelectionWatch(std::unique_ptr<X11Connection> connection, Selection selection)
        : connection_(std::move(connection)), selection_(connection_->SelectionAtom(selection))
    {
    }
    void Take(const xcb_generic_event_t& event);

    std::unique_ptr<X11Connection> connection_;
    const xcb_atom_t selection_;
    std::uint8_t ownerEvent_ = 0;
    bool watching_ = false;
    std::uint64_t changes_ = 0;
};

} // namespace tamsel
