#pragma once
// Data told of while it arrives, for whoever can begin on it before it is
// all there (a view finding the rows of a listing while the rest comes).

#include <cstddef>
#include <functional>
#include <string_view>

namespace tamsel {

// `arrived` is everything come so far, `expected` the size the sender
// announced or else the most the read takes. What `arrived` points at stays
// where it is, and may be read meanwhile from other threads, until the watch
// is called with nothing (`arrived` empty), which comes before the data
// moves and once the read ends, whichever way. Not called with the data once
// it is complete: the read's result is that.
using ArrivalWatch = std::function<void(std::string_view arrived, std::size_t expected)>;

} // namespace tamsel
