#pragma once
// One connection to the Wayland compositor with a data-control device on its
// first seat: the clipboard (the seat's selection) read and set without a
// surface or the keyboard focus. ext-data-control-v1 where the compositor has
// it, else wlroots' zwlr_data_control_manager_v1; the two are the same
// requests and events under other names.
//
// What the compositor says is taken in by Dispatch() (from the host loop,
// which watches Fd(), and from a reader while it waits): the offer that is
// the selection, with its MIME types in the order the owner gave them, and
// the requests for the data of this program's own source.
//
// One connection works on one selection: the clipboard, or the primary
// selection (what is selected, pasted with the middle button), which data
// control has from version 2 of wlroots' protocol and in every version of
// ext-data-control-v1.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_message;
struct wl_proxy;
union wl_argument;

namespace tamsel {

class WaylandDataControl {
public:
    using Clock = std::chrono::steady_clock;

    // Nothing when WAYLAND_DISPLAY (or its default) reaches no compositor,
    // the compositor answers nothing within `patience`, or it offers no data
    // control on a seat (with `primary`: data control of the primary
    // selection).
    static std::unique_ptr<WaylandDataControl> Connect(std::chrono::milliseconds patience, bool primary = false);
    ~WaylandDataControl();
    WaylandDataControl(const WaylandDataControl&) = delete;
    WaylandDataControl& operator=(const WaylandDataControl&) = delete;

    // The protocol spoken: "ext-data-control-v1" or "wlr-data-control-unstable-v1".
    const char* Protocol() const;
    int Fd() const;
    // The connection broke, or the compositor ended the device.
    bool Broken() const { return broken_; }

    // Sends what is queued, then takes in and handles what has come, without
    // waiting.
    void Dispatch();
    // Handles events until the compositor has answered everything asked
    // before; false when it has not by `deadline` or the connection broke.
    bool Roundtrip(Clock::time_point deadline);

    // Handles events until the selection changes from what it was at
    // `changes` (true) or `deadline` passes (false).
    bool AwaitChange(std::uint64_t changes, Clock::time_point deadline);

    // Whether this connection works on the primary selection.
    bool Primary() const { return primary_; }
    // The MIME types of the offer that is the selection, in the owner's
    // order (as many times as it names them); null when there is none.
    const std::vector<std::string>* SelectionTypes() const;
    // Selection events seen: any change of the selection counts (the events
    // of the selection worked on, not the other's).
    std::uint64_t Changes() const { return changes_; }
    // Asks the selection's owner for its data as `type`: the end of a pipe
    // it writes to (close-on-exec, blocking), or -1 without a selection.
    int Receive(const std::string& type);

    // Makes a source offering `types` the selection. `send` is called with
    // the type asked for and the end of a pipe to write the data to (the
    // callee's to close); `cancelled` once another program's data (or none)
    // has taken its place. A source set before is dropped.
    void SetSelection(const std::vector<std::string>& types,
                      std::function<void(const std::string& type, int fd)> send, std::function<void()> cancelled);
    // Clears the selection (and drops this program's source).
    void ClearSelection();
    // This program's source is set and not cancelled, as far as the events
    // handled tell.
    bool Owning() const { return source_ != nullptr; }

private:
    struct Offer;

    WaylandDataControl() = default;
    friend int DispatchDataControl(const void* kind, void* target, std::uint32_t opcode, const wl_message* message,
                                   wl_argument* args);
    void OnDevice(std::uint32_t opcode, const wl_argument* args);
    void OnOffer(wl_proxy* offer, std::uint32_t opcode, const wl_argument* args);
    void OnSource(wl_proxy* source, std::uint32_t opcode, const wl_argument* args);
    void Listen(wl_proxy* proxy, const void* kind);
    void DropOffer(wl_proxy*& offer);
    void DropSource();
    // Waits at most until `deadline` for events, and handles them.
    void Wait(Clock::time_point deadline);
    void CheckError();
    // The offer that is the selection worked on, or null.
    wl_proxy* Selection() const { return primary_ ? primarySelection_ : clipboard_; }

    wl_display* display_ = nullptr;
    wl_proxy* registry_ = nullptr;
    wl_proxy* seat_ = nullptr;
    wl_proxy* manager_ = nullptr;
    wl_proxy* device_ = nullptr;
    bool ext_ = false; // ext-data-control-v1, not wlroots'
    bool primary_ = false; // works on the primary selection
    std::uint32_t managerVersion_ = 0;
    bool broken_ = false;

    std::vector<std::unique_ptr<Offer>> offers_; // introduced and not destroyed
    wl_proxy* clipboard_ = nullptr;
    wl_proxy* primarySelection_ = nullptr; // told of too where bound so (and dropped)
    std::uint64_t changes_ = 0;

    wl_proxy* source_ = nullptr;
    std::function<void(const std::string&, int)> send_;
    std::function<void()> cancelled_;
};

// Whether WAYLAND_DISPLAY (or its default) reaches a compositor at all.
bool WaylandCompositorReachable();

// Whether a compositor with data control can be reached now, asked on a
// connection of its own that is closed again.
bool WaylandDataControlReachable(std::chrono::milliseconds patience);

} // namespace tamsel
