#pragma once
// The x of every position along one line of text, without laying the line
// out: one advance per byte (a character's width goes with its first byte,
// the rest of it takes none), summed into an index with one entry per block
// of bytes, so that a position's x costs at most a block of look-ups and a
// change re-sums only from the block it touches. The widths come from the
// toolkit's side, once per character and font.
//
// Positions are in 1/64 pixel, as text layouts keep them, so that the caret
// and a click at the end of a line of megabytes land where the characters
// are drawn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamsel::views {

// Positions are in units of 1/64 pixel.
constexpr std::int64_t kPositionUnit = 64;

constexpr std::int64_t ToPixels(std::int64_t units)
{
    return (units + kPositionUnit / 2) / kPositionUnit;
}

// How the system's 8-bit text makes characters of its bytes: one byte each
// (a single-byte ANSI code page), or UTF-8.
enum class TextEncoding { SingleByte, Utf8 };

// The bytes of the character that starts at `i` (at least 1; an invalid
// UTF-8 byte is a character of its own).
std::size_t CharLength(std::string_view text, std::size_t i, TextEncoding encoding);
// A UTF-8 continuation byte, which belongs to the character before it.
constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Drawn as a space, as line entries draw control characters, to avoid boxes.
constexpr bool ShownAsSpace(unsigned char byte) { return byte < 0x20; }

class LinePositions {
public:
    // The advance of one character, given as its bytes, in 1/64 pixel.
    using Measure = std::function<int(std::string_view character)>;

    // Positions along `text`, which must outlive this and be reindexed
    // after every change.
    LinePositions(const std::string& text, TextEncoding encoding) : text_(text), encoding_(encoding) {}

    // Takes the widths of a new font; the index is redone by the next
    // ReindexFrom(0).
    void SetMeasure(Measure measure);
    // The text changed from byte `pos` on.
    void ReindexFrom(std::size_t pos);

    int AdvanceAt(std::size_t i) const;
    std::int64_t XOf(std::size_t pos) const;
    // The start of the character under x (the text's length past its end).
    std::size_t PositionAt(std::int64_t x) const;
    std::int64_t Width() const { return blockX_.back(); }
    TextEncoding Encoding() const { return encoding_; }

private:
    int SlowAdvance(std::size_t i) const;

    const std::string& text_;
    TextEncoding encoding_;
    Measure measure_;
    // blockX_[k]: x of byte k * kBlock; the last entry is the width.
    std::vector<std::int64_t> blockX_{0, 0};
    mutable std::vector<int> byteAdvances_ = std::vector<int>(256, -1); // -1: not yet measured
    mutable std::unordered_map<std::string, int> wideAdvances_; // UTF-8 characters of more than one byte
};

} // namespace tamsel::views
