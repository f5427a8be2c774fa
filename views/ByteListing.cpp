// The byte listing as a view's content; see ByteListing.h.

#include "views/ByteListing.h"

#include "views/TextLines.h"

namespace tamsel::views {

std::size_t ByteListing::Size() const
{
    return listing_.size() + kLineBreak.size();
}

char ByteListing::At(std::size_t offset) const
{
    return offset < listing_.size() ? listing_.at(offset) : kLineBreak[offset - listing_.size()];
}

std::string ByteListing::Text(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    if (begin >= end)
        return {};
    const std::size_t listed = listing_.size();
    std::string text = begin < listed ? listing_.text(begin, std::min(end, listed)) : std::string();
    if (end > listed) {
        const std::size_t from = std::max(begin, listed) - listed;
        text.append(kLineBreak.substr(from, end - listed - from));
    }
    return text;
}

void ByteListing::Wrap(int width, const ByteAdvances& advances)
{
    ByteAdvances digits{};
    for (unsigned v = 0; v < 256; ++v)
        for (const char c : std::to_string(v))
            digits[v] += advances[static_cast<unsigned char>(c)];
    // A fresh list: one sized for another width would stay.
    rowFirstBytes_ = {};
    WrapListing(listing_.bytes(), width, digits, advances[' '], rowFirstBytes_);
}

std::size_t ByteListing::RowOf(std::size_t offset) const
{
    // The line break belongs to the last row.
    return rowFirstBytes_.RowOf(listing_.byteAt(std::min(offset, listing_.size())));
}

} // namespace tamsel::views
