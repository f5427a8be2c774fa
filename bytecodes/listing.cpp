// The byte listing described from the bytes; see listing.h.

#include "bytecodes/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tamsel {

namespace {

// For every byte value, its listing ("0 " to "255 ") padded to four bytes.
constexpr std::array<std::uint32_t, 256> MakeListings()
{
    std::array<std::uint32_t, 256> text{};
    for (unsigned v = 0; v < 256; ++v) {
        std::array<unsigned char, 4> c{};
        std::size_t n = 0;
        if (v >= 100)
            c[n++] = static_cast<unsigned char>('0' + v / 100);
        if (v >= 10)
            c[n++] = static_cast<unsigned char>('0' + v / 10 % 10);
        c[n++] = static_cast<unsigned char>('0' + v % 10);
        c[n++] = ' ';
        // In memory order, whatever the machine's byte order.
        text[v] = std::bit_cast<std::uint32_t>(c);
    }
    return text;
}

constexpr std::array<std::uint32_t, 256> kListings = MakeListings();

// The listing of one value, as a string view of its characters.
std::string_view Code(unsigned char b)
{
    return {reinterpret_cast<const char*>(&kListings[b]), CodeWidth(b)};
}

// The listing's length for p[0, n): two characters per value, one more from
// 10 and another from 100.
std::size_t Width(const unsigned char* p, std::size_t n)
{
    std::size_t sum = 2 * n;
    for (std::size_t k = 0; k < n; ++k)
        sum += CodeWidth(p[k]) - 2;
    return sum;
}

} // namespace

char* WriteCodes(std::string_view bytes, char* out) noexcept
{
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        std::memcpy(out, &kListings[b], 4);
        out += CodeWidth(b);
    }
    return out;
}

CodeListing::CodeListing(std::string bytes) : bytes_(std::move(bytes))
{
    blockOffsets_.reserve(bytes_.size() / kBlock + 1);
    std::size_t offset = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
    for (std::size_t i = 0; i < bytes_.size(); i += kBlock) {
        blockOffsets_.push_back(offset);
        offset += Width(b + i, std::min(kBlock, bytes_.size() - i));
    }
    size_ = offset;
}

std::size_t CodeListing::offsetOf(std::size_t i) const
{
    if (i >= bytes_.size())
        return size_;
    const std::size_t first = i / kBlock * kBlock;
    return blockOffsets_[i / kBlock] + Width(reinterpret_cast<const unsigned char*>(bytes_.data()) + first, i - first);
}

std::size_t CodeListing::byteAt(std::size_t offset) const
{
    if (offset >= size_)
        return bytes_.size();
    const auto block = static_cast<std::size_t>(
        std::upper_bound(blockOffsets_.begin(), blockOffsets_.end(), offset) - blockOffsets_.begin() - 1);
    std::size_t i = block * kBlock;
    std::size_t at = blockOffsets_[block];
    for (;;) {
        const std::size_t next = at + CodeWidth(static_cast<unsigned char>(bytes_[i]));
        if (offset < next)
            return i;
        at = next;
        ++i;
    }
}

char CodeListing::at(std::size_t offset) const
{
    const std::size_t i = byteAt(offset);
    return Code(static_cast<unsigned char>(bytes_[i]))[offset - offsetOf(i)];
}

std::string CodeListing::text(std::size_t begin, std::size_t end) const
{
    end = std::min(end, size_);
    if (begin >= end)
        return {};
    const std::size_t first = byteAt(begin);
    const std::size_t last = byteAt(end - 1) + 1;
    const std::size_t from = begin - offsetOf(first);
    // Whole values from first to last, then the ends cut off.
    std::string result((last - first) * 4, '\0');
    char* out = WriteCodes(std::string_view(bytes_).substr(first, last - first), result.data());
    result.resize(static_cast<std::size_t>(out - result.data()));
    result.erase(0, from);
    result.resize(end - begin);
    return result;
}

} // namespace tamsel
