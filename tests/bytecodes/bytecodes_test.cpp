/*
 * Checks the conversions between byte strings and decimal code listings from three sides: fixed
 * texts go through CodesToBin, fixed bytes through BinToCodes, and random bytes through one and
 * then the other. The table settles how runs of digits turn into bytes. The round trip needs no
 * expected listing, because the input is its own answer. Expected bytes are written as integers
 * and packed by one helper, so zeros and values above 127 need no escapes.
 */
#include "bytecodes/bytecodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tamsel {
namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    // The cast drops everything above the low eight bits, so a value outside 0 to 255 would wrap
    // silently: 300 would become 44.
    for (int v : values)
        s.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    return s;
}

TEST(IsDecDigit, OnlyTheTenAsciiDigits)
{
    // Values from 128 up become negative where char is signed, so the loop also covers negative
    // arguments.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsDecDigit(static_cast<char>(c)), c >= '0' && c <= '9') << c;
}

struct ParseCase {
    std::string text;
    std::string bytes;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.why;
}

class CodesToBinCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CodesToBinCases, GivesTheBytes)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(CodesToBin(c.text), c.bytes) << c.why;
}

// Each expected byte is the first three digits of a run, modulo 256: 999 - 3 * 256 = 231, and 333
// - 256 = 77. Some literals are split because a hex escape swallows every hex digit after it. The
// last case passes its length, since a plain C string would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, CodesToBinCases,
    ::testing::Values(
        ParseCase{"", "", "nothing to read"},
        ParseCase{"abc", "", "no digit at all"},
        ParseCase{" - \t", "", "separators only"},
        ParseCase{"72*105*33", Bytes({72, 105, 33}), "the documented notation"},
        ParseCase{"72 105,33", Bytes({72, 105, 33}), "any non-digit separates"},
        ParseCase{"13 10", Bytes({13, 10}), "control characters"},
        ParseCase{"0", Bytes({0}), "a zero byte like any other"},
        ParseCase{"65 0 66", Bytes({65, 0, 66}), "zero bytes inside"},
        ParseCase{"255", Bytes({255}), "no reduction below 256"},
        ParseCase{"256", Bytes({0}), "modulo 256"},
        ParseCase{"300", Bytes({44}), "modulo 256"},
        ParseCase{"999", Bytes({231}), "the largest three-digit value"},
        ParseCase{"1234", Bytes({123}), "the fourth digit is dropped and starts no new code"},
        ParseCase{"12345678*9", Bytes({123, 9}), "a long run is still one code"},
        ParseCase{"0065", Bytes({6}), "the first three digits are 006"},
        ParseCase{"007", Bytes({7}), "leading zeros"},
        ParseCase{"000", Bytes({0}), "all zeros"},
        ParseCase{"-65", Bytes({65}), "no negative codes"},
        ParseCase{",,65,,,66,,", Bytes({65, 66}), "leading, repeated and trailing separators"},
        ParseCase{"a1b22c333d", Bytes({1, 22, 77}), "digits next to letters"},
        ParseCase{"1\x80" "2\xff" "3\xd0\xb0" "4", Bytes({1, 2, 3, 4}),
                  "bytes above 127 are separators"},
        ParseCase{"\xd9\xa3", "", "digits of other scripts are separators (U+0663 in UTF-8)"},
        ParseCase{std::string("7\0" "8", 3), Bytes({7, 8}), "a zero character separates"}));

TEST(CodesToBin, ManyCodes)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        // The remainder keeps each number within three digits, so none is cut short and only the
        // modulo 256 matters.
        text += std::to_string(i % 1000) + "*";
        expected.push_back(static_cast<char>(i % 1000 % 256));
    }
    EXPECT_EQ(CodesToBin(text), expected);
    // Without the trailing separator the last code is still flushed.
    text.pop_back();
    EXPECT_EQ(CodesToBin(text), expected);
}

TEST(BinToCodes, ExactFormat)
{
    EXPECT_EQ(BinToCodes(""), "");
    EXPECT_EQ(BinToCodes(Bytes({72, 105, 33, 13, 10})), "72 105 33 13 10 ");
    EXPECT_EQ(BinToCodes(Bytes({0})), "0 ");
    EXPECT_EQ(BinToCodes(Bytes({255, 128, 9})), "255 128 9 ");
    EXPECT_EQ(BinToCodes(Bytes({100, 10, 1, 0})), "100 10 1 0 ");
}

TEST(BinToCodes, EveryValueUnsignedAndUnpadded)
{
    // A byte read as signed would show here: 200 would be listed as -56.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(BinToCodes(Bytes({v})), std::to_string(v) + " ");
}

TEST(RoundTrip, RandomByteStrings)
{
    // The fixed seed lets a failing round be repeated.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 4096);
    for (int round = 0; round < 200; ++round) {
        std::string b(length(rng), '\0');
        for (char& c : b)
            c = static_cast<char>(byte(rng));
        ASSERT_EQ(CodesToBin(BinToCodes(b)), b) << "round " << round;
    }
}

} // namespace
} // namespace tamsel
