// Positions along a line; see LinePositions.h.

#include "views/LinePositions.h"

#include <algorithm>
#include <utility>

namespace tamsel::views {

namespace {

// Bytes per entry of the position index: finding the x of a position costs
// at most this many table look-ups.
constexpr std::size_t kBlock = 1024;

// The cast keeps bytes from 0x80 up positive where char is signed, so that the result can index
// the 256-entry advance table.
auto Byte(const std::string& text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

} // namespace

std::size_t CharLength(std::string_view text, std::size_t i, TextEncoding encoding)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (encoding == TextEncoding::SingleByte || lead < 0x80)
        return 1;
    std::size_t length = 0;
    // 0xC0, 0xC1 and 0xF5 up start no valid UTF-8 character, so they count as one byte, as a stray
    // continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 1;
    // A character cut off by the end of the text falls apart into single bytes: with E2 82 as the
    // last two, each has length 1.
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k)
        if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
            return 1;
    return length;
}

void LinePositions::SetMeasure(Measure measure)
{
    measure_ = std::move(measure);
    // Both caches hold widths of the old font and go together; -1 sends the next look-up of a byte
    // to SlowAdvance.
    byteAdvances_.assign(256, -1);
    wideAdvances_.clear();
}

int LinePositions::AdvanceAt(std::size_t i) const
{
    const int w = byteAdvances_[Byte(text_, i)];
    return w >= 0 ? w : SlowAdvance(i);
}

int LinePositions::SlowAdvance(std::size_t i) const
{
    const unsigned char byte = Byte(text_, i);
    const auto measure = [this](std::string_view character) { return measure_ ? measure_(character) : 0; };
    if (encoding_ == TextEncoding::SingleByte || byte < 0x80) {
        const int w = measure(std::string_view(&text_[i], 1));
        byteAdvances_[byte] = w;
        return w;
    }
    // UTF-8 beyond ASCII: a continuation byte of a whole character takes no
    // room; a character's width is measured once.
    if (IsContinuation(byte)) {
        std::size_t lead = i;
        // Three steps back are enough, as a character has at most four bytes. For E2 82 AC at 0
        // and i = 2, lead ends at 0 and the length 3 is more than 2, so the byte takes no room.
        while (lead > 0 && i - lead < 3 && IsContinuation(Byte(text_, lead)))
            --lead;
        if (!IsContinuation(Byte(text_, lead)) && CharLength(text_, lead, encoding_) > i - lead)
            return 0;
    }
    // First bytes and stray bytes get here. Their width depends on the whole character, so it is
    // kept by string, and byteAdvances_ stays -1 for them.
    const std::string character = text_.substr(i, CharLength(text_, i, encoding_));
    auto [it, added] = wideAdvances_.try_emplace(character, 0);
    if (added)
        it->second = measure(character);
    return it->second;
}

void LinePositions::ReindexFrom(std::size_t pos)
{
    // A character's bytes may lie on both sides of pos.
    const std::size_t n = text_.size();
    const std::size_t blocks = n / kBlock;
    // The entry of block `from` sums only bytes before the change, so it still holds. A change at
    // 1026 starts from block 0, since 1022 / 1024 is 0. The limit is the last block the old index
    // knew.
    const std::size_t from = std::min((pos > 4 ? pos - 4 : 0) / kBlock, blockX_.size() - 2);
    std::int64_t x = blockX_[from];
    blockX_.resize(blocks + 2);
    for (std::size_t k = from; k <= blocks; ++k) {
        blockX_[k] = x;
        const std::size_t end = std::min(n, (k + 1) * kBlock);
        for (std::size_t i = k * kBlock; i < end; ++i)
            x += AdvanceAt(i);
    }
    blockX_.back() = x;
}

std::int64_t LinePositions::XOf(std::size_t pos) const
{
    pos = std::min(pos, text_.size());
    const std::size_t k = pos / kBlock;
    std::int64_t x = blockX_[k];
    for (std::size_t i = k * kBlock; i < pos; ++i)
        x += AdvanceAt(i);
    return x;
}

std::size_t LinePositions::PositionAt(std::int64_t x) const
{
    const std::size_t n = text_.size();
    if (x < 0)
        return 0;
    if (x >= Width())
        return n;
    // The search leaves out the final entry, which is the width and starts no block. With entries
    // 0, 9000, 18000 and the width 20000, x = 10000 gives block 1.
    const auto last = blockX_.begin() + static_cast<std::ptrdiff_t>(n / kBlock) + 1;
    const auto k = static_cast<std::size_t>(std::upper_bound(blockX_.begin(), last, x) - blockX_.begin() - 1);
    std::int64_t cur = blockX_[k];
    for (std::size_t i = k * kBlock; i < n; ++i) {
        cur += AdvanceAt(i);
        if (cur > x)
            return i; // a character's first byte: the rest take no room
    }
    return n;
}

} // namespace tamsel::views
