#include "clipboard/SystemClipboard.h"

#if defined(_WIN32)
#include "clipboard/win32/Win32ClipboardSystem.h"
#else
#include "clipboard/wayland/WaylandClipboardKeeper.h"
#include "clipboard/wayland/WaylandClipboardSystem.h"
#include "clipboard/wayland/WaylandDataControl.h"
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11ClipboardSystem.h"

#include <chrono>
#include <cstdlib>
#endif

namespace tamsel {

#if defined(_WIN32)

SystemClipboardKind ChosenSystemClipboard()
{
    return SystemClipboardKind::Windows;
}

bool DesktopHasWaylandCompositor()
{
    return false;
}

void RunClipboardKeeperIfAsked() {} // the system keeps the clipboard's content itself

std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection)
{
    // Windows has only the clipboard, and keeps its content itself.
    if (selection != Selection::Clipboard)
        return nullptr;
    return std::make_unique<win32::Win32ClipboardSystem>();
}

#else

void RunClipboardKeeperIfAsked()
{
    ServeIfStartedAsClipboardKeeper();
    ServeIfStartedAsWaylandClipboardKeeper();
}

namespace {

// How long the compositor may take to answer at start.
constexpr std::chrono::milliseconds kProbePatience{2000};

} // namespace

SystemClipboardKind ChosenSystemClipboard()
{
    static const SystemClipboardKind chosen = [] {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool onWayland = wayland != nullptr && *wayland != '\0';
        return onWayland && WaylandDataControlReachable(kProbePatience) ? SystemClipboardKind::Wayland
                                                                        : SystemClipboardKind::X11;
    }();
    return chosen;
}

bool DesktopHasWaylandCompositor()
{
    return WaylandCompositorReachable();
}

std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection)
{
    if (ChosenSystemClipboard() == SystemClipboardKind::Wayland && selection != Selection::Secondary) {
        if (std::unique_ptr<WaylandClipboardSystem> wayland =
                WaylandClipboardSystem::Make({}, selection == Selection::Primary))
            return wayland;
        // The compositor went since the start, or its data control has no
        // primary selection: the X11 view of it.
    }
    return std::make_unique<X11ClipboardSystem>(selection);
}

#endif

} // namespace tamsel
