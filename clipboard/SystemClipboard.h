#pragma once
// The system's clipboard as this build has it. This is the one place that
// names the clipboard systems; everything above reaches them through
// TClipboard and the seam ClipboardSystem.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <memory>

namespace tamsel {

// The system of `selection`, or null where the desktop has no such selection.
std::unique_ptr<ClipboardSystem> MakeSystemClipboard(Selection selection);

} // namespace tamsel
