#include "bytecodes/bytecodes.h"

#include "bytecodes/listing.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace tamsel {

namespace {

// One bit per character of `p[0..63]`: set where the character is a digit.
std::uint64_t DigitMask64(const char* p)
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i d = _mm_sub_epi8(chunk, zero);
        // d <= 9 as unsigned bytes
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
        const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(isDigit));
        mask |= std::uint64_t{bits} << (16 * k);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; ++k)
        mask |= std::uint64_t{IsDecDigit(p[k])} << k;
    return mask;
#endif
}

// The code of the group that starts at `p` (a digit), read from at most
// three digits, modulo 256. `avail` is how many characters remain from `p`.
char GroupValue(const char* p, std::size_t avail)
{
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned d1 = avail > 1 ? static_cast<unsigned char>(p[1]) - unsigned{'0'} : 10;
    const unsigned d2 = avail > 2 ? static_cast<unsigned char>(p[2]) - unsigned{'0'} : 10;
    // Masks, not branches: how many digits a code has is unpredictable.
    const unsigned two = 0u - unsigned{d1 < 10};
    const unsigned three = two & (0u - unsigned{d2 < 10});
    const unsigned v2 = d0 * 10 + d1;
    const unsigned v3 = v2 * 10 + d2;
    const unsigned value = (d0 & ~two) | (v2 & two & ~three) | (v3 & three);
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

} // namespace

std::string CodesToBin(std::string_view text)
{
    // A code needs a digit and, unless it is the last, a separator after it.
    std::string result(text.size() / 2 + 1, '\0');
    char* out = result.data();
    const char* const s = text.data();
    const std::size_t n = text.size();

    // Each group is found by where it starts (a digit after a non-digit) and
    // read from there; the digits after its third need no visit at all.
    std::uint64_t digitBefore = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const std::uint64_t digits = DigitMask64(s + i);
        std::uint64_t starts = digits & ~((digits << 1) | digitBefore);
        digitBefore = digits >> 63;
        while (starts != 0) {
            const auto at = i + static_cast<std::size_t>(std::countr_zero(starts));
            starts &= starts - 1;
            *out++ = GroupValue(s + at, n - at);
        }
    }
    for (bool prev = digitBefore != 0; i < n; ++i) {
        const bool digit = IsDecDigit(s[i]);
        if (digit && !prev)
            *out++ = GroupValue(s + i, n - i);
        prev = digit;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

std::string BinToCodes(std::string_view bytes)
{
    // Four bytes are stored for every value and the cursor moves by its real
    // length, so the buffer needs room for four per byte.
    std::string result(bytes.size() * 4, '\0');
    char* out = WriteCodes(bytes, result.data());
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

} // namespace tamsel
