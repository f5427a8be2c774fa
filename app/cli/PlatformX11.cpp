// The command line on X11: the clipboard's own reader, owner and keeper,
// without a toolkit, in poll()'s loop.
//
// A Wayland session's own clipboard goes here once the Wayland clipboard
// system exists: MakeClipboard would choose it where WAYLAND_DISPLAY is set.
// Until then the X11 clipboard is used, under Wayland through XWayland.

#include "app/cli/Platform.h"

#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11ClipboardSystem.h"

namespace tamsel::cli {

void PrepareProcess()
{
    ServeIfStartedAsClipboardKeeper();
}

std::unique_ptr<TClipboard> MakeClipboard(Selection selection)
{
    const char* name = selection == Selection::Primary     ? "PRIMARY"
                       : selection == Selection::Secondary ? "SECONDARY"
                                                           : "CLIPBOARD";
    return std::make_unique<TClipboard>(std::make_unique<X11ClipboardSystem>(X11ClipboardLimits{}, name));
}

} // namespace tamsel::cli
