#pragma once
// Changes of a selection as the system tells of them, followed on a thread
// of its own (which only waits: X11's XFixes notification, Windows' format
// listener) and handed to the event loop's thread. A burst of changes is
// coalesced: at most one hand-over waits at a time, and it tells how many
// changes came since the one before, so the window stays responsive
// whatever the rate. The system cannot be asked to end a wait from another
// thread, so the thread waits a slice at a time (a wait, not a look at the
// clipboard: nothing is read) and sees between slices whether it is to end.

#include "clipboard/ClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tamsel {

class TSelectionWatch {
public:
    // `onChange(changes)` runs on the loop's thread, under the application's
    // default error presentation, `changes` counting those since the last
    // call. It never runs once the watch is destroyed.
    TSelectionWatch(Selection selection, std::function<void(std::uint64_t changes)> onChange);
    ~TSelectionWatch();
    TSelectionWatch(const TSelectionWatch&) = delete;
    TSelectionWatch& operator=(const TSelectionWatch&) = delete;

    // False when the system cannot tell of changes of the selection.
    bool Watching() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tamsel
