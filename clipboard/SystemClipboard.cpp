#include "clipboard/SystemClipboard.h"

#if defined(_WIN32)
#include "clipboard/win32/Win32ClipboardSystem.h"
#else
#include "clipboard/x11/X11ClipboardKeeper.h"
#include "clipboard/x11/X11ClipboardSystem.h"
#endif

namespace tamsel {

#if defined(_WIN32)

std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection)
{
    // Windows has only the clipboard, and keeps its content itself.
    if (selection != Selection::Clipboard)
        return nullptr;
    return std::make_unique<win32::Win32ClipboardSystem>();
}

#else

namespace {

// A process the program started to keep the clipboard's text after its own
// end serves it and ends here, before main: the program proper (its toolkit
// and windows) never starts in it.
const bool keeper = (ServeIfStartedAsClipboardKeeper(), true);

} // namespace

std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection)
{
    (void)keeper;
    return std::make_unique<X11ClipboardSystem>(selection);
}

#endif

} // namespace tamsel
