#include "bytecodes/bytecodes.h"

#include "bytecodes/listing.h"

namespace tamsel {

namespace {

// The code of the group that starts at `p` (a digit), read from at most
// three digits, modulo 256. `avail` is how many characters remain from `p`.
char GroupValue(const char* p, std::size_t avail)
{
    unsigned value = 0;
    for (std::size_t k = 0; k < 3 && k < avail && IsDecDigit(p[k]); ++k)
        value = value * 10 + (static_cast<unsigned char>(p[k]) - unsigned{'0'});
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
    // read from there.
    bool prev = false;
    for (std::size_t i = 0; i < n; ++i) {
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
