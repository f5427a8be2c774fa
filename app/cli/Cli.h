#pragma once
// The command line `tamsel`: every format of the clipboard (or another
// selection) listed, read, written and watched, over the neutral clipboard
// front (TClipboard), so that each system's clipboard serves it as it is.

#include "clipboard/TClipboard.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamsel::cli {

// Exit statuses, as GNU commands have them.
inline constexpr int kOk = 0;
inline constexpr int kFailure = 1; // the clipboard, a file, a format not held
inline constexpr int kUsage = 2;   // an unknown option or a bad argument

// The clipboard object of `selection`; null where the system has no such
// selection.
using ClipboardMaker = std::function<std::unique_ptr<TClipboard>(Selection)>;

struct Streams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// Runs the command line `args` (without the program's name).
int Run(const std::vector<std::string>& args, const ClipboardMaker& make, Streams streams = {});

} // namespace tamsel::cli
