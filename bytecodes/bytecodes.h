#pragma once
// Byte-code text and the byte listing: the two textual forms of a byte string.
//
// A byte string is a std::string used as a plain sequence of 8-bit values:
// any length, zero bytes anywhere, no encoding implied.

#include <string>
#include <string_view>

namespace tamsel {

// True exactly for the ASCII digits '0'..'9'; every other 8-bit value,
// including digits of other scripts, is a separator.
constexpr bool IsDecDigit(char ch) noexcept
{
    return static_cast<unsigned char>(static_cast<unsigned char>(ch) - '0') < 10;
}

// Byte-code text ("72*105*13*10") to bytes: one byte per maximal run of
// digits, read from its first three digits, modulo 256. Never fails.
std::string CodesToBin(std::string_view text);

// Bytes to their listing: the unsigned decimal value of every byte, each
// followed by one space ("72 105 13 10 "). The empty string lists as empty.
std::string BinToCodes(std::string_view bytes);

} // namespace tamsel
