#pragma once
// Word wrapping by measured widths, for the read-only views of big texts:
// the toolkit only measures, this decides where rows break. Toolkit-free, so
// that every platform's view breaks rows the same way.
//
// A row breaks after spaces; spaces after a word stay on its row however far
// they reach; a word alone wider than the row breaks where the row is full;
// a character that does not fit even alone takes a row of its own, with the
// zero-width characters after it. Widths are per byte (the 8-bit or UTF-8
// text's bytes; continuation bytes measure zero).

#include <algorithm>
#include <array>
#include <cstddef>

namespace tamsel {

using ByteAdvances = std::array<int, 256>;

// Breaks the line s[begin, end) into rows of at most `width`; calls
// `row(start)` for the start of every row, the first one included.
template <class OnRow>
void WrapLine(const char* s, std::size_t begin, std::size_t end, int width, const ByteAdvances& advance,
              OnRow&& row)
{
    const auto adv = [&](std::size_t i) { return advance[static_cast<unsigned char>(s[i])]; };
    // Greedy, a row at a time: run to the first character that does not fit,
    // then back to the last space before it. The scan leaves its loop once a
    // row, not once a word, which keeps it fast on a listing's short words.
    std::size_t start = begin;
    for (;;) {
        row(start);
        std::size_t k = start;
        int x = 0;
        while (k < end && x + adv(k) <= width)
            x += adv(k++);
        if (k == end)
            return;
        std::size_t next = k;
        if (s[k] == ' ') {
            while (next < end && s[next] == ' ')
                ++next;
        } else {
            std::size_t space = k;
            while (space > start && s[space - 1] != ' ')
                --space;
            if (space > start) {
                next = space;
            } else if (k == start) {
                next = start + 1;
                while (next < end && adv(next) == 0)
                    ++next;
            }
        }
        if (next == end)
            return;
        start = next;
    }
}

} // namespace tamsel
