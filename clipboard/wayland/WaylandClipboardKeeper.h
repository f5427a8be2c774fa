#pragma once
// The text outliving the program on Wayland: a small process of the
// program's own that keeps the last text as the selection after the program
// has ended, serving it until another program sets the clipboard (or the
// compositor goes away), then finishing the reads under way and ending.
//
// Started as the X11 keeper is (X11ClipboardKeeper.h): detached, this same
// executable run afresh with nothing of the program but the text, on a
// connection to the compositor of its own; the program waits (a few seconds
// at most) until it holds the selection.

#include <string>

namespace tamsel {

// True once the process holds the selection with `text`.
bool StartWaylandClipboardKeeper(const std::string& text);

// Called first thing in main(): in a process started as the keeper, serves
// the text and ends the process; otherwise returns at once. (Where main()
// does not call it, the keeper serves from a copy of the program made by
// fork.)
void ServeIfStartedAsWaylandClipboardKeeper();

} // namespace tamsel
