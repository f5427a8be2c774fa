// libFuzzer target: the parser and the listing against plain reference
// versions written straight from their rules, and the round trip.

#include "bytecodes/bytecodes.h"
#include "bytecodes/listing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

std::string ReferenceCodesToBin(const std::string& text)
{
    std::string result;
    std::string group;
    auto flush = [&] {
        unsigned v = 0;
        for (std::size_t i = 0; i < group.size() && i < 3; ++i)
            v = v * 10 + static_cast<unsigned>(group[i] - '0');
        result.push_back(static_cast<char>(v % 256));
        group.clear();
    };
    for (char ch : text) {
        if (ch >= '0' && ch <= '9')
            group.push_back(ch);
        else if (!group.empty())
            flush();
    }
    if (!group.empty())
        flush();
    return result;
}

std::string ReferenceBinToCodes(const std::string& bytes)
{
    std::string result;
    for (char ch : bytes)
        result += std::to_string(static_cast<unsigned char>(ch)) + " ";
    return result;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    Check(tamsel::CodesToBin(input) == ReferenceCodesToBin(input));
    const std::string listing = tamsel::BinToCodes(input);
    Check(listing == ReferenceBinToCodes(input));
    Check(tamsel::CodesToBin(listing) == input);
    // The described listing: its length, and a range from the input's first
    // bytes (two offsets read from them).
    const tamsel::CodeListing described(input);
    Check(described.size() == listing.size());
    if (size >= 2 && !listing.empty()) {
        std::size_t a = data[0] % listing.size();
        std::size_t b = data[1] % (listing.size() + 1);
        if (a > b)
            std::swap(a, b);
        Check(described.text(a, b) == listing.substr(a, b - a));
    }
    return 0;
}
