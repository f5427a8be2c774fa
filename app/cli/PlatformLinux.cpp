// The command line on Linux: the system's clipboard as the program chooses
// it (SystemClipboard.h), without a toolkit, in poll()'s loop: the Wayland
// clipboard where the compositor offers data control, else X11's.

#include "app/cli/Platform.h"

#include "clipboard/SystemClipboard.h"

namespace tamsel::cli {

void PrepareProcess()
{
    RunClipboardKeeperIfAsked();
}

std::unique_ptr<TClipboard> MakeClipboard(Selection selection)
{
    std::unique_ptr<ClipboardSystem> system = MakeSystemClipboard(selection);
    if (!system)
        return nullptr;
    return std::make_unique<TClipboard>(std::move(system));
}

} // namespace tamsel::cli
