#include "bytecodes/bytecodes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tamsel {

std::string CodesToBin(std::string_view text)
{
    // Every byte needs a digit and, unless it is the last, a separator after it.
    std::string result(text.size() / 2 + 1, '\0');
    char* out = result.data();
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end) {
        if (!IsDecDigit(*p)) {
            ++p;
            continue;
        }
        unsigned value = static_cast<unsigned>(*p++ - '0');
        for (int kept = 1; kept < 3 && p != end && IsDecDigit(*p); ++kept)
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        // Digits past the third belong to the same code and are dropped.
        while (p != end && IsDecDigit(*p))
            ++p;
        *out++ = static_cast<char>(static_cast<unsigned char>(value % 256));
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

namespace {

// For every byte value, its listing ("0 " to "255 ") padded to four bytes,
// and the length that counts.
struct Code {
    std::array<char, 4> text;
    std::uint8_t length;
};

constexpr std::array<Code, 256> MakeCodes()
{
    std::array<Code, 256> codes{};
    for (unsigned v = 0; v < 256; ++v) {
        Code& c = codes[v];
        std::uint8_t n = 0;
        if (v >= 100)
            c.text[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10)
            c.text[n++] = static_cast<char>('0' + v / 10 % 10);
        c.text[n++] = static_cast<char>('0' + v % 10);
        c.text[n++] = ' ';
        c.length = n;
    }
    return codes;
}

constexpr std::array<Code, 256> kCodes = MakeCodes();

} // namespace

std::string BinToCodes(std::string_view bytes)
{
    // Four bytes are stored for every value and the cursor moves by its real
    // length, so the buffer needs room for four per byte.
    std::string result(bytes.size() * 4, '\0');
    char* out = result.data();
    for (char b : bytes) {
        const Code& c = kCodes[static_cast<unsigned char>(b)];
        std::memcpy(out, c.text.data(), 4);
        out += c.length;
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    return result;
}

} // namespace tamsel
