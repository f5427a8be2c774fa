#pragma once
// The system's clipboard as this build has it. This is the one place that
// names the clipboard systems; everything above reaches them through
// TClipboard and the seam ClipboardSystem.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <memory>

namespace tamsel {

enum class SystemClipboardKind { Windows, X11, Wayland };

// Which clipboard the program shows, chosen on the first call and kept for
// the run: on Windows the system's; on Linux the Wayland clipboard where
// WAYLAND_DISPLAY reaches a compositor that offers data control, else X11's
// through DISPLAY (on a Wayland desktop, XWayland's view of it). The toolkit
// asks before it starts, to put the window where it can be shown.
SystemClipboardKind ChosenSystemClipboard();

// Whether WAYLAND_DISPLAY reaches a Wayland compositor at all, with or
// without data control (for the message when no clipboard can be had).
bool DesktopHasWaylandCompositor();

// A program's entry calls this first. Where the clipboard's content ends
// with its owner (X11, Wayland), the program keeps what it put there after
// its end in a process of its own, this executable started afresh: in that
// process this serves the content and ends it, so the program proper never
// starts there; otherwise it returns at once.
void RunClipboardKeeperIfAsked();

// The system of `selection` on the chosen clipboard, or null where the
// desktop has no such selection. On Wayland the primary selection is data
// control's where it has one; the secondary is X11's alone.
std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection);

} // namespace tamsel
