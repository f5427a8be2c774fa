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
#include <cstdint>
#include <string_view>
#include <utility>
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

// The first bytes of a listing's rows, in increasing order, kept in a
// little over a byte a row: how many bytes each row after the one before
// holds (a row of a listing holds a few dozen values), and where every 64th
// row starts. A row of more bytes than a byte counts (a view some thousands
// of pixels wide) is kept aside in full. A plain list would take four bytes
// a row: for a listing of random bytes, a third of a byte per byte more.
class RowStarts {
public:
    std::size_t size() const { return lengths_.size(); }
    bool empty() const { return lengths_.empty(); }
    void clear()
    {
        lengths_.clear();
        marks_.clear();
        long_.clear();
        last_ = 0;
    }
    // Room for `rows` rows, made at once.
    void reserve(std::size_t rows)
    {
        lengths_.reserve(rows);
        marks_.reserve(rows / kMarkEvery + 1);
    }

    // After the rows before, whose first bytes are all below `first`.
    void push_back(std::uint32_t first)
    {
        const std::size_t row = lengths_.size();
        if (row % kMarkEvery == 0) {
            marks_.push_back(first);
            lengths_.push_back(0);
        } else if (const std::uint32_t length = first - last_; length < kLong) {
            lengths_.push_back(static_cast<std::uint8_t>(length));
        } else {
            lengths_.push_back(kLong);
            long_.push_back({static_cast<std::uint32_t>(row), first});
        }
        last_ = first;
    }

    std::uint32_t operator[](std::size_t row) const
    {
        const std::size_t mark = row / kMarkEvery;
        std::uint32_t first = marks_[mark];
        for (std::size_t r = mark * kMarkEvery + 1; r <= row; ++r)
            first = lengths_[r] == kLong ? LongFirst(r) : first + lengths_[r];
        return first;
    }

    // The last row whose first byte is at most `byte`; 0 when none is.
    std::size_t RowOf(std::uint32_t byte) const
    {
        const auto mark = std::upper_bound(marks_.begin(), marks_.end(), byte);
        if (mark == marks_.begin())
            return 0;
        std::size_t row = static_cast<std::size_t>(mark - marks_.begin() - 1) * kMarkEvery;
        std::uint32_t first = marks_[row / kMarkEvery];
        const std::size_t end = std::min(lengths_.size(), row + kMarkEvery);
        for (std::size_t r = row + 1; r < end; ++r) {
            first = lengths_[r] == kLong ? LongFirst(r) : first + lengths_[r];
            if (first > byte)
                break;
            row = r;
        }
        return row;
    }

private:
    static constexpr std::size_t kMarkEvery = 64;
    static constexpr std::uint8_t kLong = 255;

    std::uint32_t LongFirst(std::size_t row) const
    {
        const auto at = std::lower_bound(long_.begin(), long_.end(), row,
                                         [](const auto& entry, std::size_t r) { return entry.first < r; });
        return at->second;
    }

    std::vector<std::uint8_t> lengths_;    // a row's, in bytes; kLong: see long_
    std::vector<std::uint32_t> marks_;     // first byte of rows 0, 64, 128 ...
    std::vector<std::pair<std::uint32_t, std::uint32_t>> long_; // row, first byte
    std::uint32_t last_ = 0;
};

// The same breaks for the byte listing of bytes (each value's digits and a
// space), found from the bytes as they are given, a piece at a time:
// `digits[b]` is the width of value b's digits, `space` that of the space.
// Appends the index of the first byte of every row to `rowFirstBytes`. The
// one difference: a value wider than the row alone is not broken inside (it
// takes a row of its own), which only a view narrower than three digits
// meets.
class ListingWrapper {
public:
    ListingWrapper(int width, const ByteAdvances& digits, int space, RowStarts& rowFirstBytes)
        : width_(width), digits_(digits), space_(space), rows_(rowFirstBytes)
    {
    }

    // Room for the rows of `bytes` bytes in all, made at once: every row but
    // the last is fuller than the width less the widest value, so the list
    // need not grow (and hold its old and new copies) on the way. Room never
    // written costs no memory.
    void Expect(std::size_t bytes)
    {
        int widest = 0;
        for (int ink : digits_)
            widest = ink > widest ? ink : widest;
        if (width_ > 2 * widest) {
            const auto room = static_cast<std::size_t>(width_ - widest);
            rows_.reserve(bytes * static_cast<std::size_t>(widest + space_) / room + 2);
        }
    }

    // Where the row being filled starts and how full it is: all that the
    // rows after depend on.
    struct State {
        std::size_t first = 0;
        int x = 0;
        bool operator==(const State&) const = default;
    };

    // The next bytes, `piece`, which start at index `at` of them all (the
    // count given before).
    void Take(std::string_view piece, std::size_t at)
    {
        if (rows_.empty())
            rows_.push_back(0);
        Wrap(piece, at, state_, [this](std::size_t i) {
            rows_.push_back(static_cast<std::uint32_t>(i));
            return true;
        });
    }

    // The rows of `piece` (which starts at index `at`) from `state`: calls
    // `row(first)` for each row begun in it, and stops early when that
    // returns false. Leaves `state` as it is after the last byte wrapped.
    template <class OnRow>
    void Wrap(std::string_view piece, std::size_t at, State& state, OnRow&& row) const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(piece.data()) - at;
        const std::size_t n = at + piece.size();
        std::size_t first = state.first;
        int x = state.x;
        const int width = width_;
        const int space = space_;
        std::size_t i = at;
        while (i < n) {
            const int ink = digits_[b[i]];
            if (x + ink > width && i > first) {
                first = i;
                x = ink + space;
                ++i;
                if (!row(first))
                    break;
                continue;
            }
            x += ink + space;
            ++i;
        }
        state = {first, x};
    }

    State Now() const { return state_; }
    // Goes on from `state`, whose rows are already among the rows.
    void Resume(State state) { state_ = state; }

private:
    int width_;
    ByteAdvances digits_;
    int space_;
    RowStarts& rows_;
    State state_;
};

// The rows of the listing of `bytes` at once.
inline void WrapListing(std::string_view bytes, int width, const ByteAdvances& digits, int space,
                        RowStarts& rowFirstBytes)
{
    ListingWrapper wrapper(width, digits, space, rowFirstBytes);
    wrapper.Expect(bytes.size());
    wrapper.Take(bytes, 0);
}

} // namespace tamsel
