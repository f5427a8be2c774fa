#pragma once
// The system's clipboard for the command line, one file per system.

#include "app/cli/Cli.h"

namespace tamsel::cli {

// Called first in main(): a process started again by the clipboard to keep
// what was set (X11) does only that, and ends in here.
void PrepareProcess();

// The clipboard object of `selection` on this system.
std::unique_ptr<TClipboard> MakeClipboard(Selection selection);

} // namespace tamsel::cli
