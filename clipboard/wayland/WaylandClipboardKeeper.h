#pragma once
// What the program put outliving it on Wayland: a small process of the
// program's own that keeps the last content as the selection after the
// program has ended, serving every MIME type of it byte for byte until
// another program sets the selection (or the compositor goes away), then
// finishing the reads under way and ending.
//
// Started as the X11 keeper is (X11ClipboardKeeper.h): detached, this same
// executable run afresh with nothing of the program but the content, on a
// connection to the compositor of its own; the program waits (a few seconds
// at most) until it holds the selection.

#include <memory>
#include <string>
#include <vector>

namespace tamsel {

// One MIME type the keeper offers, and its bytes, served as they are. Types
// that share their bytes share them in the keeper too.
struct WaylandKeptType {
    std::string type;
    std::shared_ptr<const std::string> bytes;
};

// True once the process holds the selection (with `primary`, the primary
// selection) with every one of `types`.
bool StartWaylandClipboardKeeper(const std::vector<WaylandKeptType>& types, bool primary = false);

// Called first thing in main(): in a process started as the keeper, serves
// the content and ends the process; otherwise returns at once. (Where main()
// does not call it, the keeper serves from a copy of the program made by
// fork.)
void ServeIfStartedAsWaylandClipboardKeeper();

} // namespace tamsel
