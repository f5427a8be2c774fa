// The described listing against the made one: every offset, every byte and
// every range agree with BinToCodes, across index blocks.

#include "bytecodes/listing.h"

#include "bytecodes/bytecodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tamsel {
namespace {

// The same length and seed give the same bytes again, so a failure can be reproduced.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    // Mostly values of every width, some runs of one width.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

TEST(CodeListing, EmptyBytesListAsNothing)
{
    // With no bytes, offset 0 is already the end, so byteAt gives 0, the byte count, and the range
    // up to 10 is cut to nothing.
    const CodeListing listing;
    EXPECT_EQ(listing.size(), 0u);
    EXPECT_EQ(listing.offsetOf(0), 0u);
    EXPECT_EQ(listing.byteAt(0), 0u);
    EXPECT_EQ(listing.text(0, 10), "");
}

TEST(CodeListing, OffsetsAndBytesAgreeWithTheMadeListing)
{
    // The sizes go from a single byte through both neighbours of 256 to several thousand.
    for (std::size_t n : {1u, 255u, 256u, 257u, 1000u, 5000u}) {
        SCOPED_TRACE(n);
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        // The string made in full is the reference for each answer of the described listing.
        const std::string made = BinToCodes(bytes);
        const CodeListing listing(bytes);
        ASSERT_EQ(listing.size(), made.size());
        // A running sum of widths gives the expected offsets: bytes 7, 72 and 105 are 2, 3 and 4
        // wide, so they start at 0, 2 and 5, and the listing ends at 9.
        std::size_t offset = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(listing.offsetOf(i), offset) << i;
            const std::size_t width = CodeWidth(static_cast<unsigned char>(bytes[i]));
            // The last k is the space after the digits, which belongs to the byte before it.
            for (std::size_t k = 0; k < width; ++k) {
                ASSERT_EQ(listing.byteAt(offset + k), i) << offset + k;
                ASSERT_EQ(listing.at(offset + k), made[offset + k]) << offset + k;
            }
            offset += width;
        }
        // One past the end is valid both ways: byte n maps to the full length, and the full length
        // maps back to n.
        EXPECT_EQ(listing.offsetOf(n), made.size());
        EXPECT_EQ(listing.byteAt(made.size()), n);
    }
}

TEST(CodeListing, AnyRangeIsTheMadeListingsRange)
{
    const std::string bytes = RandomBytes(3000, 3);
    const std::string made = BinToCodes(bytes);
    const CodeListing listing(bytes);
    std::mt19937 rng(9);
    // The upper bound is included, so a range may start or end at the very end of the listing, and
    // may be empty.
    std::uniform_int_distribution<std::size_t> at(0, made.size());
    for (int round = 0; round < 2000; ++round) {
        std::size_t a = at(rng);
        std::size_t b = at(rng);
        if (a > b)
            std::swap(a, b);
        ASSERT_EQ(listing.text(a, b), made.substr(a, b - a)) << a << ".." << b;
    }
    EXPECT_EQ(listing.text(0, made.size()), made);
    // An end beyond the listing is cut to its size, leaving the last three characters.
    EXPECT_EQ(listing.text(made.size() - 3, made.size() + 50), made.substr(made.size() - 3));
}

TEST(CodeListing, WidthsOfTheValues)
{
    // The width counts the trailing space, so 9 takes 2, 10 takes 3 and 100 takes 4.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(CodeWidth(static_cast<unsigned char>(v)), std::to_string(v).size() + 1) << v;
}

} // namespace
} // namespace tamsel
