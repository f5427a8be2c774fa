#pragma once
// The byte listing of a byte string, described without being made: where the
// text of each byte starts, which byte a place in the listing belongs to,
// and the text of any part of it. The listing of 16 MiB is 57 MB of text; a
// view that shows a screenful at a time needs only this, and the bytes.
//
// Each value is listed as its unsigned decimal form (1 to 3 digits) followed
// by one space, so a byte's width is known from its value alone. Pure: no
// toolkit, no platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel {

// Characters of the listing of value `b`: its digits and the space.
constexpr std::size_t CodeWidth(unsigned char b) noexcept
{
    return 2u + (b >= 10 ? 1u : 0u) + (b >= 100 ? 1u : 0u);
}

// Writes the listing of `bytes` at `out`, which has room for four characters
// per byte (each value is stored as four and the cursor moves by its width).
// Returns the end of what was written.
char* WriteCodes(std::string_view bytes, char* out) noexcept;

class CodeListing {
public:
    CodeListing() : CodeListing(std::string()) {}
    explicit CodeListing(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    // Length of the whole listing.
    std::size_t size() const { return size_; }

    // Where the text of byte `i` starts; `bytes().size()` gives size().
    std::size_t offsetOf(std::size_t i) const;
    // The byte whose text holds `offset` (its digits or its space);
    // size() gives bytes().size().
    std::size_t byteAt(std::size_t offset) const;
    // The listing's character at `offset`, below size().
    char at(std::size_t offset) const;
    // Characters [begin, end) of the listing; the ends are clamped to it.
    std::string text(std::size_t begin, std::size_t end) const;

private:
    // Bytes per entry of the offset index: an offset costs at most this many
    // steps, and the index a thirty-second of a byte per byte.
    static constexpr std::size_t kBlock = 256;

    std::string bytes_;
    std::vector<std::uint64_t> blockOffsets_; // offset of byte k * kBlock
    std::size_t size_ = 0;
};

} // namespace tamsel
