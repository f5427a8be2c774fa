#pragma once
// One xcb connection to the X server with what the clipboard code needs from
// it: the screen's root, the atoms the selection protocols name, the largest
// request the server takes, and a few round-trip helpers. The reader, the
// owner and the process that keeps the text after the program ends each make
// one of their own, so that none sees the others' events.

#include "clipboard/TClipboard.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace tamsel {

struct X11FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// An xcb reply or event, freed with the pointer.
template <typename T>
using XcbPtr = std::unique_ptr<T, X11FreeDeleter>;

// How far the clipboard code trusts the programs at the other end.
struct X11ClipboardLimits {
    // How long an owner may go without answering.
    std::chrono::milliseconds patience{2000};
    // How long one transfer may take, however steadily the owner answers.
    std::chrono::milliseconds maxTransfer{30000};
    // The most bytes one read takes in.
    std::size_t maxDataBytes = std::size_t{256} << 20;
    // The most format identifiers listed.
    std::size_t maxFormats = std::size_t{1} << 18;
    // How long a reader of what this program serves may leave a piece of an
    // incremental transfer untaken before it is dropped.
    std::chrono::milliseconds readerPatience{5000};
    // The largest single answer (and INCR piece) of what this program
    // serves; 0: the owner's own choice.
    std::size_t maxPieceBytes = 0;
    // How long a clipboard manager may take to save the text at exit.
    std::chrono::milliseconds managerPatience{5000};
    // How long after its answer a clipboard manager that saved the text
    // may take to take the clipboard over (ICCCM has it do so); one that
    // has not by then kept nothing.
    std::chrono::milliseconds managerTakeOver{1000};
};

struct X11Atoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t timestamp = XCB_NONE;
    xcb_atom_t multiple = XCB_NONE;
    xcb_atom_t atomPair = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t text = XCB_NONE;
    xcb_atom_t textPlain = XCB_NONE;
    xcb_atom_t textPlainUtf8 = XCB_NONE; // text/plain;charset=utf-8
    xcb_atom_t textHtml = XCB_NONE;
    xcb_atom_t clipboardManager = XCB_NONE;
    xcb_atom_t saveTargets = XCB_NONE;
    xcb_atom_t property = XCB_NONE; // where answers to this program are put
};

class X11Connection {
public:
    // Nothing when no X server can be reached (or it does not answer the
    // first requests).
    static std::unique_ptr<X11Connection> Open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* Get() const { return conn_; }
    bool Broken() const { return xcb_connection_has_error(conn_) != 0; }
    int Fd() const { return xcb_get_file_descriptor(conn_); }
    xcb_window_t Root() const { return root_; }
    const X11Atoms& Atoms() const { return atoms_; }

    // The most bytes of data one ChangeProperty request can carry, with the
    // server's extended request length where it grants one.
    std::size_t MaxPropertyBytes() const { return maxPropertyBytes_; }

    // The atom of `name`; without `make`, XCB_NONE for one never made.
    xcb_atom_t Intern(std::string_view name, bool make = true);
    // The atom naming `selection`.
    xcb_atom_t SelectionAtom(Selection selection) const
    {
        if (selection == Selection::Primary)
            return XCB_ATOM_PRIMARY;
        if (selection == Selection::Secondary)
            return XCB_ATOM_SECONDARY;
        return atoms_.clipboard;
    }
    // The atom's name; "" for an atom the server does not know.
    std::string AtomName(xcb_atom_t atom);

    // An input-only window of the root that reports `eventMask`.
    xcb_window_t MakeWindow(std::uint32_t eventMask);

    // A round trip: every event the server made before it is in xcb's queue
    // afterwards.
    void Sync();

private:
    X11Connection() = default;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    X11Atoms atoms_;
    std::size_t maxPropertyBytes_ = 0;
};

} // namespace tamsel
