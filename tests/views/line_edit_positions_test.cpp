// Positions along the line entry's text, with widths as a toolkit gives
// them, and the million codes the entry must hold.

#include "views/LineEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::views {
namespace {

// Digits 7 px, '*' 5 px, every other character 9 px (any UTF-8 character
// of more than one byte 12 px): widths in 1/64 px, with a fraction, as a
// scalable font gives them.
int Width(std::string_view character)
{
    if (character.size() > 1)
        return 12 * 64;
    const char c = character[0];
    if (c >= '0' && c <= '9')
        return 7 * 64 + 21;
    return c == '*' ? 5 * 64 : 9 * 64;
}

std::int64_t NaiveX(const std::string& text, std::size_t pos, TextEncoding encoding)
{
    std::int64_t x = 0;
    for (std::size_t i = 0; i < pos;) {
        const std::size_t n = CharLength(text, i, encoding);
        x += Width(std::string_view(text).substr(i, n));
        i += n;
    }
    return x;
}

std::string Codes(std::size_t count)
{
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        s += std::to_string(i % 256);
        s += '*';
    }
    return s;
}

TEST(LinePositions, SumTheWidthsOfTheCharacters)
{
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::SingleByte}) {
        LineEdit edit(encoding);
        edit.Positions().SetMeasure(Width);
        edit.SetText(Codes(3000) + "\xD0\x96\xD0\xB6" + "a\xE6\xBC\xA2" + Codes(10));
        const std::string& text = edit.Text();
        for (std::size_t pos : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1024},
                                std::size_t{5000}, text.size() - 50, text.size()})
            EXPECT_EQ(edit.Positions().XOf(pos), NaiveX(text, pos, encoding)) << pos;
        EXPECT_EQ(edit.Positions().Width(), NaiveX(text, text.size(), encoding));
    }
}

// After an edit anywhere, positions are what a fresh index gives.
TEST(LinePositions, FollowEdits)
{
    LineEdit edit(TextEncoding::Utf8);
    edit.Positions().SetMeasure(Width);
    edit.SetText(Codes(5000));
    edit.MoveCursor(3000, false);
    edit.Insert("\xD0\x96xx");
    edit.MoveCursor(100, false);
    edit.Backspace();
    edit.SetSelection(9000, 7000);
    edit.RemoveSelection();
    const std::string& text = edit.Text();
    for (std::size_t pos = 0; pos <= text.size(); pos += 97)
        ASSERT_EQ(edit.Positions().XOf(pos), NaiveX(text, pos, TextEncoding::Utf8)) << pos;
    EXPECT_EQ(edit.Positions().Width(), NaiveX(text, text.size(), TextEncoding::Utf8));
}

// A click lands on the nearer edge of the character under it, never inside
// a character's bytes.
TEST(LinePositions, ClicksLandBetweenCharacters)
{
    LineEdit edit(TextEncoding::Utf8);
    edit.Positions().SetMeasure(Width);
    edit.SetText("1\xD0\x96*");
    const std::int64_t one = 7 * 64 + 21;
    EXPECT_EQ(edit.NearestPosition(-5), 0u);
    EXPECT_EQ(edit.NearestPosition(one / 2 - 1), 0u);
    EXPECT_EQ(edit.NearestPosition(one / 2 + 1), 1u);
    EXPECT_EQ(edit.NearestPosition(one + 5 * 64), 1u);
    EXPECT_EQ(edit.NearestPosition(one + 7 * 64), 3u);
    EXPECT_EQ(edit.Positions().PositionAt(one + 11 * 64), 1u);
    EXPECT_EQ(edit.NearestPosition(one + 12 * 64 + 4 * 64), 4u);
    EXPECT_EQ(edit.NearestPosition(100000), 4u);
}

// The UTF-16 offsets a toolkit counts in, kept through edits.
TEST(LineEdit, CountsUtf16Units)
{
    LineEdit edit(TextEncoding::Utf8);
    edit.EnableUtf16Offsets();
    edit.SetText("a\xF0\x9F\x98\x80" "b\xD0\x96");
    EXPECT_EQ(edit.Utf16Length(), 5u);
    EXPECT_EQ(edit.Utf16Offset(1), 1u);
    EXPECT_EQ(edit.Utf16Offset(5), 3u);
    EXPECT_EQ(edit.Utf16Offset(8), 5u);
    EXPECT_EQ(edit.PositionOfUtf16(2), 1u) << "inside the pair: the character holding it";
    EXPECT_EQ(edit.PositionOfUtf16(4), 6u);
    edit.MoveCursor(0, false);
    edit.Insert("\xF0\x9F\x98\x80");
    EXPECT_EQ(edit.Utf16Length(), 7u);
    EXPECT_EQ(edit.Utf16Offset(edit.Cursor()), 2u);
}

// A toolkit's step over what it draws as one character moves the caret and
// Delete; Backspace still takes one character.
TEST(LineEdit, StepsAsTheToolkitDraws)
{
    LineEdit edit(TextEncoding::Utf8);
    // "e" with a combining acute accent (2 bytes) drawn as one.
    edit.SetCharStep([](std::string_view text, std::size_t pos, bool forward) {
        if (forward)
            return pos == 0 && text.size() >= 3 ? std::size_t{3} : pos + 1;
        return pos == 3 ? std::size_t{0} : pos - 1;
    });
    edit.SetText("e\xCC\x81x");
    edit.MoveCursor(0, false);
    edit.Run(LineEditCommand::MoveNextChar);
    EXPECT_EQ(edit.Cursor(), 3u);
    edit.Run(LineEditCommand::MovePreviousChar);
    EXPECT_EQ(edit.Cursor(), 0u);
    edit.Run(LineEditCommand::Delete);
    EXPECT_EQ(edit.Text(), "x");
    edit.SetText("e\xCC\x81");
    edit.Run(LineEditCommand::Backspace);
    EXPECT_EQ(edit.Text(), "e");
}

// A million codes (3.6 MB): taken at once, typed into at the end, copied
// whole and taken back by one undo; the view scrolls only as needed.
TEST(LineEdit, HoldsAMillionCodes)
{
    LineEdit edit(TextEncoding::SingleByte);
    edit.Positions().SetMeasure(Width);
    const std::string codes = Codes(1'000'000);
    ASSERT_GT(codes.size(), 3'500'000u);
    edit.Paste(codes);
    EXPECT_EQ(edit.Cursor(), codes.size());
    edit.Insert("*");
    edit.Insert("7");
    EXPECT_EQ(edit.Text(), codes + "*7");
    edit.Run(LineEditCommand::SelectAll);
    EXPECT_EQ(edit.SelectedText(), codes + "*7");
    edit.Run(LineEditCommand::MoveToEnd);
    edit.Undo();
    EXPECT_EQ(edit.Text(), codes);
    edit.Undo();
    EXPECT_EQ(edit.Text(), "");

    edit.SetText(codes);
    const std::int64_t width = 405;
    const std::int64_t end = ToPixels(edit.Positions().Width());
    std::int64_t scroll = edit.ScrollFor(0, width);
    EXPECT_EQ(scroll, end + 1 - width);
    edit.Run(LineEditCommand::MoveToStart);
    scroll = edit.ScrollFor(scroll, width);
    EXPECT_EQ(scroll, 0);
    edit.MoveCursor(2'000'000, false);
    scroll = edit.ScrollFor(scroll, width);
    const std::int64_t cx = ToPixels(edit.Positions().XOf(2'000'000));
    EXPECT_TRUE(cx >= scroll && cx < scroll + width) << cx << " " << scroll;
    // Going back left scrolls only as far as needed.
    edit.Run(LineEditCommand::MovePreviousChar);
    EXPECT_EQ(edit.ScrollFor(scroll, width), scroll);
    edit.MoveCursor(edit.PrevWordPos(edit.Cursor()) - 60, false);
    const std::int64_t back = edit.ScrollFor(scroll, width);
    EXPECT_LT(scroll - back, 400);
    EXPECT_EQ(back, ToPixels(edit.Positions().XOf(edit.Cursor())));
}

} // namespace
} // namespace tamsel::views
