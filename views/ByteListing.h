#pragma once
// The byte listing of a clipboard's bytes as the view's content: kept as the
// bytes (bytecodes/listing.h describes the listing without making it), its
// rows found from the bytes, since a value's width is known from its value.
// The listing is one line, and its line break ends it.

#include "bytecodes/listing.h"
#include "views/TextContent.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel::views {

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
    void push_back(std::uint64_t first)
    {
        const std::size_t row = lengths_.size();
        if (row % kMarkEvery == 0) {
            marks_.push_back(first);
            lengths_.push_back(0);
        } else if (const std::uint64_t length = first - last_; length < kLong) {
            lengths_.push_back(static_cast<std::uint8_t>(length));
        } else {
            lengths_.push_back(kLong);
            long_.push_back({row, first});
        }
        last_ = first;
    }

    std::uint64_t operator[](std::size_t row) const
    {
        const std::size_t mark = row / kMarkEvery;
        std::uint64_t first = marks_[mark];
        for (std::size_t r = mark * kMarkEvery + 1; r <= row; ++r)
            first = lengths_[r] == kLong ? LongFirst(r) : first + lengths_[r];
        return first;
    }

    // The last row whose first byte is at most `byte`; 0 when none is.
    std::size_t RowOf(std::uint64_t byte) const
    {
        const auto mark = std::upper_bound(marks_.begin(), marks_.end(), byte);
        if (mark == marks_.begin())
            return 0;
        std::size_t row = static_cast<std::size_t>(mark - marks_.begin() - 1) * kMarkEvery;
        std::uint64_t first = marks_[row / kMarkEvery];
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

    std::uint64_t LongFirst(std::size_t row) const
    {
        const auto at = std::lower_bound(long_.begin(), long_.end(), row,
                                         [](const auto& entry, std::size_t r) { return entry.first < r; });
        return at->second;
    }

    std::vector<std::uint8_t> lengths_;    // a row's, in bytes; kLong: see long_
    std::vector<std::uint64_t> marks_;     // first byte of rows 0, 64, 128 ...
    std::vector<std::pair<std::uint64_t, std::uint64_t>> long_; // row, first byte
    std::uint64_t last_ = 0;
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
            rows_.push_back(static_cast<std::uint64_t>(i));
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

class ByteListing final : public TextContent {
public:
    explicit ByteListing(std::string bytes) : listing_(std::move(bytes)) {}

    const std::string& Bytes() const { return listing_.bytes(); }

    std::size_t Size() const override;
    char At(std::size_t offset) const override;
    std::string Text(std::size_t begin, std::size_t end) const override;
    bool IsAscii() const override { return true; }

    std::size_t LineStart(std::size_t) const override { return 0; }
    std::size_t LineEnd(std::size_t) const override { return listing_.size(); }
    std::size_t NextLineStart(std::size_t) const override { return Size(); }

    void Wrap(int width, const ByteAdvances& advances) override;
    std::size_t RowCount() const override { return rowFirstBytes_.size(); }
    std::size_t RowStart(std::size_t row) const override { return listing_.offsetOf(rowFirstBytes_[row]); }
    std::size_t RowOf(std::size_t offset) const override;

private:
    CodeListing listing_;
    // Rows by the index of their first byte.
    RowStarts rowFirstBytes_;
};

} // namespace tamsel::views
