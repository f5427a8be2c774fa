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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The same breaks for the byte listing of `bytes` (each value's digits and a
// space), found from the bytes: `digits[b]` is the width of value b's digits,
// `space` that of the space. Appends the index of the first byte of every row
// to `rowFirstBytes`. The one difference: a value wider than the row alone is not
// broken inside (it takes a row of its own), which only a view narrower than
// three digits meets.
inline void WrapListing(std::string_view bytes, int width, const ByteAdvances& digits, int space,
                        std::vector<std::uint32_t>& rowFirstBytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Room for the most rows there can be, at once: every row but the last
    // is fuller than the width less the widest value, so growing the list
    // (and its peak of old and new copies) is never needed.
    int widest = 0;
    for (int ink : digits)
        widest = ink > widest ? ink : widest;
    if (width > 2 * widest) {
        const auto room = static_cast<std::size_t>(width - widest);
        rowFirstBytes.reserve(rowFirstBytes.size() + n * static_cast<std::size_t>(widest + space) / room + 2);
    }
    rowFirstBytes.push_back(0);
    std::size_t first = 0;
    int x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int ink = digits[b[i]];
        if (x + ink > width && i > first) {
            rowFirstBytes.push_back(static_cast<std::uint32_t>(i));
            first = i;
            x = 0;
        }
        x += ink + space;
    }
}

} // namespace tamsel
