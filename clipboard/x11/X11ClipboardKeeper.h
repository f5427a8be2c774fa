#pragma once
// The text outliving the program: a small process of the program's own that
// keeps serving the last text after the program has ended, where no clipboard
// manager took it.
//
// The program starts it at its end and waits (a few seconds at most) until it
// owns the clipboard. It is detached (a session of its own, parented to the
// system, no inherited descriptors but the text), runs this same executable
// afresh, so that it holds nothing of the program but the text, and talks to
// the X server over a connection of its own. It serves the text as the
// program did (X11SelectionOwner) until another program takes the clipboard
// or the X server goes away, finishes the transfers under way, and ends.

#include "clipboard/x11/X11Connection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// True once the process owns the clipboard with `text`.
bool StartClipboardKeeper(const std::string& text, const X11ClipboardLimits& limits);

// One format for the keeper: its target's name and its bytes.
struct KeptFormat {
    std::string target;
    std::shared_ptr<const std::string> bytes;
};
// True once the process owns `selection` with every one of `formats`, each
// served as X11SelectionOwner::Own(formats) serves it.
bool StartClipboardKeeper(const std::vector<KeptFormat>& formats, Selection selection,
                          const X11ClipboardLimits& limits);

// Called first thing in main(): in a process started as the keeper, serves
// the text and ends the process; otherwise returns at once, and the keeper
// will run this executable afresh. (Where main() does not call it, the
// keeper serves from a copy of the program made by fork.)
void ServeIfStartedAsClipboardKeeper();

} // namespace tamsel
