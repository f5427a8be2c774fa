// The views' core without a toolkit: rows, the line rules, a listing kept as
// bytes against the made listing, the key table, clicks, copy, and what a
// screen reader asks. Every platform's view is this core.

#include "views/TextViewCore.h"

#include "bytecodes/bytecodes.h"
#include "views/ByteListing.h"
#include "views/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tamsel::views {
namespace {

std::string RandomBytes(std::size_t n, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

// A byte listing kept as its bytes, as the program gives it.
void AppendListing(TextViewCore& view, std::string bytes)
{
    view.AppendContent(std::make_unique<ByteListing>(std::move(bytes)));
}

struct Host : TextViewHost {
    void Repaint() override { ++repaints; }
    void ScrollChanged() override { ++scrolls; }
    void SelectionChanged(std::size_t, std::size_t) override { ++selections; }
    void Copy(std::string text) override { copies.push_back(std::move(text)); }
    int repaints = 0;
    int scrolls = 0;
    int selections = 0;
    std::vector<std::string> copies;
};

// Digits 6 pixels, a space 3, other letters 7, control characters none;
// with UTF-8, continuation bytes none and lead bytes 9.
ByteAdvances Advances(Encoding encoding)
{
    ByteAdvances a{};
    for (int b = 0; b < 256; ++b) {
        int w = b < 32 ? 0 : b == ' ' ? 3 : (b >= '0' && b <= '9') ? 6 : 7;
        if (encoding == Encoding::Utf8 && b >= 0x80)
            w = b < 0xC0 ? 0 : 9;
        a[static_cast<std::size_t>(b)] = w;
    }
    return a;
}

class TextViewCoreTest : public ::testing::Test {
protected:
    explicit TextViewCoreTest(Encoding encoding = Encoding::Utf8) : view(host, encoding)
    {
        view.SetMetrics(Advances(encoding), 13, 10);
        view.SetArea(309, 85); // six rows of 13 in 85 less the margins
    }

    Host host;
    TextViewCore view;

    void Keys(const std::vector<std::pair<Key, std::pair<bool, bool>>>& keys)
    {
        for (const auto& [key, mods] : keys)
            view.KeyDown(key, mods.first, mods.second);
    }

    // Every row fits, rows follow each other through the whole text, a row
    // breaks after a space unless its word alone is too wide, and no row
    // could have taken the next row's first word.
    void ExpectWrapped()
    {
        const std::string t = view.Text();
        const int width = view.WrapWidth();
        ASSERT_GE(view.RowCount(), 1u);
        EXPECT_EQ(view.RowStart(0), 0u);
        for (std::size_t r = 0; r < view.RowCount(); ++r) {
            const std::size_t begin = view.RowStart(r);
            const std::size_t end = r + 1 < view.RowCount() ? view.RowStart(r + 1) : t.size();
            ASSERT_LE(begin, end);
            ASSERT_FALSE(r > 0 && t[begin] == ' ') << "row " << r << " starts with a space";
            std::size_t inked = end;
            while (inked > begin && (t[inked - 1] == ' ' || t[inked - 1] == '\r' || t[inked - 1] == '\n'))
                --inked;
            const bool soft = end < t.size() && t[end - 1] != '\n';
            ASSERT_LE(view.TextWidth(begin, inked), width) << "row " << r;
            if (soft && t[end - 1] == ' ') {
                std::size_t word = end;
                while (word < t.size() && t[word] != ' ' && t[word] != '\r' && t[word] != '\n')
                    ++word;
                ASSERT_GT(view.TextWidth(begin, inked) + view.TextWidth(inked, word), width)
                    << "row " << r << " could have held the next word";
            }
        }
    }
};

TEST_F(TextViewCoreTest, WrapsAtSpacesAndAgainAtAnotherWidth)
{
    view.SetText(BinToCodes(RandomBytes(200000)));
    ExpectWrapped();
    const std::size_t rows = view.RowCount();
    EXPECT_GT(rows, 10000u);
    view.SetArea(150, 85);
    ExpectWrapped();
    EXPECT_GT(view.RowCount(), rows);
    // A word wider than the view breaks where the row is full.
    view.SetText(std::string(3000, '7') + " 1 2");
    ExpectWrapped();
    EXPECT_GT(view.RowCount(), 10u);
}

TEST(TextLinesTest, ALineIsAddedAfterALineBreak)
{
    const struct {
        const char* text;
        const char* line;
        const char* after;
    } cases[] = {
        {"", "x", "x\r\n"},
        {"", "", "\r\n"},
        {"abc", "x", "abc\r\nx\r\n"},
        {"abc\r\n", "x", "abc\r\nx\r\n"},
        {"abc\n", "x", "abc\nx\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(c.text) + LineAddition(c.text, c.line), c.after);
        Host host;
        TextViewCore view(host, Encoding::SingleByte);
        view.SetText(c.text);
        view.AppendLine(c.line);
        EXPECT_EQ(view.Text(), c.after);
    }
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string_view>{"a", ""}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST_F(TextViewCoreTest, AppendedLinesEachStartARow)
{
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        view.AppendLine(std::to_string(i));
        expected += std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(view.Text(), expected);
    // One row per line and the empty one after the last line break.
    EXPECT_EQ(view.RowCount(), 1001u);
    EXPECT_EQ(view.LineCount(), 1000);
    EXPECT_EQ(view.Line(999), "999");
    ExpectWrapped();
    view.Clear();
    EXPECT_EQ(view.Text(), "");
    EXPECT_EQ(view.RowCount(), 1u);
    EXPECT_EQ(view.LineCount(), 0);
}

TEST_F(TextViewCoreTest, LinesAddedAtOnceAreTheLinesAddedInTurn)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back(i % 7 == 0 ? std::string(200, '5') + " 1" : std::to_string(i));
    const std::string bytes = RandomBytes(5000);
    const struct {
        const char* what;
        std::function<void(TextViewCore&)> before;
    } cases[] = {
        {"an empty view", [](TextViewCore&) {}},
        {"a text without a last line break", [](TextViewCore& v) { v.SetText("abc"); }},
        {"a kept listing", [&](TextViewCore& v) { AppendListing(v, bytes); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host otherHost;
        TextViewCore inTurn(otherHost, Encoding::Utf8);
        inTurn.SetMetrics(Advances(Encoding::Utf8), 13, 10);
        inTurn.SetArea(309, 85);
        view.Clear();
        c.before(view);
        c.before(inTurn);
        view.AppendLines(lines);
        for (const std::string& line : lines)
            inTurn.AppendLine(line);
        ASSERT_EQ(view.Text(), inTurn.Text());
        ASSERT_EQ(view.RowCount(), inTurn.RowCount());
        for (std::size_t r = 0; r < view.RowCount(); ++r)
            ASSERT_EQ(view.RowStart(r), inTurn.RowStart(r)) << r;
        EXPECT_EQ(view.LineCount(), inTurn.LineCount());
        ExpectWrapped();
    }
}

// The compact rows answer as the plain list they stand for: rows of every
// length a byte counts and longer ones, across the rows kept in full.
TEST(RowStartsTest, AnswersAsThePlainList)
{
    std::mt19937 rng(5);
    for (const std::uint32_t longest : {3u, 254u, 255u, 256u, 5000u}) {
        std::uniform_int_distribution<std::uint32_t> length(1, longest);
        std::vector<std::uint32_t> plain;
        RowStarts rows;
        for (std::uint32_t first = 0; plain.size() < 700; first += length(rng)) {
            plain.push_back(first);
            rows.push_back(first);
        }
        ASSERT_EQ(rows.size(), plain.size());
        for (std::size_t row = 0; row < plain.size(); ++row) {
            ASSERT_EQ(rows[row], plain[row]) << "row " << row << ", rows up to " << longest;
            for (const std::uint32_t byte : {plain[row], plain[row] + 1, plain[row] - 1}) {
                const auto expected = std::upper_bound(plain.begin(), plain.end(), byte) - plain.begin() - 1;
                ASSERT_EQ(rows.RowOf(byte), static_cast<std::size_t>(std::max<std::ptrdiff_t>(expected, 0)))
                    << "byte " << byte << ", rows up to " << longest;
            }
        }
        rows.clear();
        rows.push_back(0);
        rows.push_back(300);
        EXPECT_EQ(rows[1], 300u);
    }
}

TEST_F(TextViewCoreTest, AListingKeptAsBytesIsTheMadeListing)
{
    // Values of every width, at two widths.
    const std::string bytes = RandomBytes(30000);
    const std::string made = BinToCodes(bytes);
    for (const int width : {309, 150}) {
        SCOPED_TRACE(width);
        Host otherHost;
        TextViewCore kept(otherHost, Encoding::Utf8);
        kept.SetMetrics(Advances(Encoding::Utf8), 13, 10);
        kept.SetArea(width, 85);
        view.SetArea(width, 85);
        AppendListing(kept, bytes);
        view.SetText({});
        view.AppendLine(made);
        ASSERT_EQ(kept.Size(), made.size() + 2);
        EXPECT_EQ(kept.Text(), made + "\r\n");
        ASSERT_EQ(kept.RowCount(), view.RowCount());
        for (std::size_t r = 0; r < view.RowCount(); ++r) {
            ASSERT_EQ(kept.RowStart(r), view.RowStart(r)) << r;
            ASSERT_EQ(kept.RowEnd(r), view.RowEnd(r)) << r;
            ASSERT_EQ(kept.RowOf(kept.RowStart(r)), r);
        }
        EXPECT_EQ(kept.TextOf(1000, 1100), made.substr(1000, 100));
        EXPECT_EQ(kept.LineEnd(5), made.size());
        EXPECT_EQ(kept.NextLineStart(5), made.size() + 2);
        EXPECT_EQ(kept.Line(0), made);
        // A line added after it follows it; select all gives everything.
        kept.AppendLine("7");
        EXPECT_EQ(kept.Text(), made + "\r\n7\r\n");
        kept.SelectAll();
        kept.CopySelection();
        ASSERT_EQ(otherHost.copies.size(), 1u);
        EXPECT_EQ(otherHost.copies[0], made + "\r\n7\r\n");
    }
    // The empty listing is an empty line.
    view.Clear();
    AppendListing(view, "");
    EXPECT_EQ(view.Text(), "\r\n");
}

using Mods = std::pair<bool, bool>; // ctrl, shift
constexpr Mods N{false, false};
constexpr Mods S{false, true};
constexpr Mods C{true, false};
constexpr Mods CS{true, true};

TEST_F(TextViewCoreTest, KeysMoveTheCaretAndShiftSelects)
{
    // Rows: "12 345 6" and "78 9", each with its line break, and the empty
    // one after the last.
    const std::string text = "12 345 6\r\n78 9\r\n";
    struct Case {
        const char* name;
        std::size_t caret; // where the caret starts
        std::vector<std::pair<Key, Mods>> keys;
        const char* selected;
        std::size_t caretAfter;
    };
    const std::vector<Case> cases = {
        {"shift right", 0, {{Key::Right, S}, {Key::Right, S}, {Key::Right, S}}, "12 ", 3},
        {"shift end", 0, {{Key::End, S}}, "12 345 6", 8},
        {"a line break is one step", 0, {{Key::End, N}, {Key::Right, S}}, "\r\n", 10},
        {"shift left over a line break", 10, {{Key::Left, S}, {Key::Left, S}}, "6\r\n", 7},
        {"shift home", 5, {{Key::Home, S}}, "12 34", 0},
        {"shift down", 0, {{Key::Down, S}}, "12 345 6\r\n", 10},
        {"shift up from the end", 16, {{Key::Up, S}}, "78 9\r\n", 10},
        {"ctrl shift end", 3, {{Key::End, CS}}, "345 6\r\n78 9\r\n", 16},
        {"ctrl shift home", 12, {{Key::Home, CS}}, "12 345 6\r\n78", 0},
        {"ctrl shift right by words", 0, {{Key::Right, CS}, {Key::Right, CS}}, "12 345 ", 7},
        {"ctrl shift left by words", 6, {{Key::Left, CS}}, "345", 3},
        {"page down past the end", 0, {{Key::PageDown, S}}, "12 345 6\r\n78 9\r\n", 16},
        {"page up past the start", 12, {{Key::PageUp, S}}, "12 345 6\r\n78", 0},
        {"down keeps the column", 5, {{Key::Down, N}, {Key::Down, N}, {Key::Up, N}, {Key::Up, S}}, "5 6\r\n78 9", 5},
        {"an arrow drops the selection at its end", 0, {{Key::Right, S}, {Key::Right, S}, {Key::Right, N}}, "", 2},
        {"an arrow drops the selection at its start", 5, {{Key::Left, S}, {Key::Left, S}, {Key::Left, N}}, "", 3},
        {"ctrl a", 5, {{Key::A, C}}, "12 345 6\r\n78 9\r\n", 16},
        {"ctrl up is not the view's", 12, {{Key::Up, C}}, "", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetText(text);
        view.SetSelection(c.caret, c.caret);
        Keys(c.keys);
        EXPECT_EQ(view.SelectedText(), c.selected);
        EXPECT_EQ(view.Caret(), c.caretAfter);
    }
    // Keys the view leaves to the window.
    EXPECT_FALSE(view.KeyDown(Key::Other, false, false));
    EXPECT_FALSE(view.KeyDown(Key::Up, true, false));
    EXPECT_FALSE(view.KeyDown(Key::C, false, false));

    // Copy gives exactly the selection, by either key; nothing when empty.
    view.SetText(text);
    view.SetSelection(4, 4);
    EXPECT_TRUE(view.KeyDown(Key::C, true, false));
    EXPECT_TRUE(host.copies.empty());
    Keys({{Key::Down, S}, {Key::C, C}, {Key::Insert, C}});
    EXPECT_EQ(host.copies, (std::vector<std::string>{"45 6\r\n78 9", "45 6\r\n78 9"}));
}

// On a wrapped row, End stays on it and Home goes back to its start; Down
// and Up walk the rows, scrolling the caret into view.
TEST_F(TextViewCoreTest, TheCaretWalksWrappedRows)
{
    AppendListing(view, RandomBytes(5000));
    Keys({{Key::Down, N}, {Key::End, N}});
    EXPECT_EQ(view.Caret(), view.RowStart(2));
    EXPECT_EQ(view.CaretBox().y, TextViewCore::kMargin + 13); // drawn at the end of row 1
    Keys({{Key::Home, S}});
    EXPECT_EQ(view.SelectedText(), view.TextOf(view.RowStart(1), view.RowStart(2)));
    EXPECT_EQ(view.Caret(), view.RowStart(1));
    for (int i = 0; i < 40; ++i)
        Keys({{Key::Down, N}});
    EXPECT_EQ(view.RowOf(view.Caret()), 41u);
    EXPECT_LE(view.TopRow(), 41u);
    EXPECT_GT(view.TopRow() + view.VisibleRows(), 41u);
    Keys({{Key::End, C}});
    EXPECT_EQ(view.Caret(), view.Size());
    EXPECT_EQ(view.TopRow() + view.VisibleRows(), view.RowCount());
    Keys({{Key::PageUp, S}});
    EXPECT_EQ(view.RowOf(view.Caret()), view.RowCount() - 1 - view.VisibleRows());
    EXPECT_EQ(view.SelectedText(), view.TextOf(view.Caret(), view.Size()));
}

TEST_F(TextViewCoreTest, ClicksPlaceTheCaretSelectAValueOrTheLine)
{
    view.SetText("111 222 333\r\n44\r\n");
    const int m = TextViewCore::kMargin;
    const Point at{m + 3 * 6 + 3 + 6 + 1, m + 5}; // in "222", after its first digit
    ClickCounter clicks;
    clicks.SetLimits(500, 4);
    view.Press(at, false, clicks.Press(1000, at));
    EXPECT_EQ(view.Caret(), 5u);
    EXPECT_FALSE(view.HasSelection());
    view.Press(at, false, clicks.Press(1200, at));
    EXPECT_EQ(view.SelectedText(), "222");
    view.Press(at, false, clicks.Press(1400, at));
    EXPECT_EQ(view.SelectedText(), "111 222 333\r\n");
    // A fourth, or a later or farther click, only places the caret again.
    EXPECT_EQ(clicks.Press(1500, at), 1);
    EXPECT_EQ(clicks.Press(2500, at), 1);
    EXPECT_EQ(clicks.Press(2600, {at.x + 20, at.y}), 1);
    // A double click the toolkit told, then a press soon after: a triple.
    EXPECT_EQ(clicks.DoublePress(4000, at), 2);
    EXPECT_EQ(clicks.Press(4100, at), 3);
    view.Press(at, false, 1);
    EXPECT_EQ(view.SelectedText(), "");
    // Shift extends from the caret, a drag selects from the press.
    view.Press({m, m + 5}, true, 1);
    EXPECT_EQ(view.SelectedText(), "111 2");
    view.Press({m, m + 5}, false, 1);
    view.Drag({m + 3 * 6 + 3 + 2 * 6, m + 5});
    EXPECT_EQ(view.SelectedText(), "111 22");
    view.Drag({m, m + 13 + 5});
    EXPECT_EQ(view.SelectedText(), "111 222 333\r\n");
    EXPECT_EQ(view.Caret(), 13u);
}

// UTF-8 text moves a character at a time; in an 8-bit code page every byte is
// one.
TEST(TextViewCoreEncodingTest, TheCaretStepsOverCharacters)
{
    const std::string text = "\xD0\x96\xD0\x96 a";
    for (const Encoding encoding : {Encoding::Utf8, Encoding::SingleByte}) {
        Host host;
        TextViewCore view(host, encoding);
        view.SetMetrics(Advances(encoding), 13, 10);
        view.SetArea(300, 85);
        view.SetText(text);
        view.KeyDown(Key::Right, false, true);
        view.KeyDown(Key::Right, false, true);
        EXPECT_EQ(view.SelectedText(), encoding == Encoding::Utf8 ? "\xD0\x96\xD0\x96" : "\xD0\x96");
        TextViewCore::Span span;
        ASSERT_TRUE(view.PieceAt(0, TextViewCore::Unit::Char, span));
        EXPECT_EQ(span.end, encoding == Encoding::Utf8 ? 2u : 1u);
    }
}

// What a screen reader asks: the character, word, row, line or whole text
// at, before and after an offset.
// The program's offers for a line (the formats view's bytes item and its
// tooltip): the caret's line from the keyboard, the one under the pointer
// from the mouse, none past the last line.
TEST_F(TextViewCoreTest, TheLineOfAMenuOrATooltipIsTheCaretsOrThePointers)
{
    view.SetText("1\r\n16\r\n13\r\n");
    std::vector<int> run;
    view.SetLineHooks({.menuCaption = [&](int line) { return line == 1 ? std::string() : "item " + std::to_string(line); },
                       .menuRun = [&](int line) { run.push_back(line); },
                       .hint = [&](int line) { return view.Line(line); }});
    const struct {
        std::size_t caret;
        int line;
    } carets[] = {{0, 0}, {1, 0}, {3, 1}, {5, 1}, {7, 2}, {9, 2}, {11, -1}};
    for (const auto& c : carets) {
        view.SetSelection(c.caret, c.caret);
        EXPECT_EQ(view.MenuLine(nullptr), c.line) << c.caret;
    }
    const int row = view.LineHeight();
    const struct {
        Point at;
        int line;
    } pointers[] = {{{5, 2 + row / 2}, 0}, {{50, 2 + row + 1}, 1}, {{5, 2 + 2 * row + 1}, 2},
                    {{5, 2 + 3 * row + 1}, -1}, {{5, 80}, -1}, {{5, -3}, -1}};
    for (const auto& p : pointers) {
        EXPECT_EQ(view.LineAt(p.at), p.line) << p.at.y;
        EXPECT_EQ(view.MenuLine(&p.at), p.line) << p.at.y;
    }
    view.SetSelection(0, 0);
    EXPECT_EQ(view.LineMenuCaption(0), "item 0");
    EXPECT_EQ(view.LineMenuCaption(1), "") << "no item for this line";
    EXPECT_EQ(view.LineMenuCaption(-1), "");
    EXPECT_EQ(view.LineHint(2), "13");
    EXPECT_EQ(view.LineHint(-1), "");
    view.RunLineMenu(2);
    view.RunLineMenu(-1);
    EXPECT_EQ(run, std::vector<int>{2});
    EXPECT_EQ(view.Caret(), 0u) << "nothing moves the caret";
}

TEST_F(TextViewCoreTest, AnswersTheScreenReadersPieces)
{
    const std::string bytes = RandomBytes(20000);
    const std::string made = BinToCodes(bytes) + "\r\n";
    AppendListing(view, bytes);
    view.AppendLine("7 8");
    const std::string text = made + "7 8\r\n";
    ASSERT_EQ(view.Text(), text);
    using Unit = TextViewCore::Unit;
    const auto at = [&](std::size_t offset, Unit unit) {
        TextViewCore::Span s;
        EXPECT_TRUE(view.PieceAt(offset, unit, s));
        return text.substr(s.begin, s.end - s.begin);
    };
    const auto before = [&](std::size_t offset, Unit unit) {
        TextViewCore::Span s;
        return view.PieceBefore(offset, unit, s) ? text.substr(s.begin, s.end - s.begin) : std::string("(none)");
    };
    const auto after = [&](std::size_t offset, Unit unit) {
        TextViewCore::Span s;
        return view.PieceAfter(offset, unit, s) ? text.substr(s.begin, s.end - s.begin) : std::string("(none)");
    };
    std::size_t word = 1000;
    while (word > 0 && text[word - 1] != ' ')
        --word;
    const std::size_t space = text.find(' ', word);
    EXPECT_EQ(at(word, Unit::Word), text.substr(word, space - word));
    EXPECT_EQ(at(space, Unit::Word), " ");
    EXPECT_EQ(after(word, Unit::Word), " ");
    EXPECT_EQ(at(1000, Unit::Char), text.substr(1000, 1));
    const std::size_t row = view.RowOf(1000);
    EXPECT_EQ(at(1000, Unit::Row), view.TextOf(view.RowStart(row), view.RowStart(row + 1)));
    EXPECT_EQ(at(1000, Unit::Line), made);
    EXPECT_EQ(after(1000, Unit::Line), "7 8\r\n");
    EXPECT_EQ(before(made.size() + 1, Unit::Line), made);
    EXPECT_EQ(at(text.size(), Unit::Line), "7 8\r\n"); // at the end: the last piece
    EXPECT_EQ(at(text.size(), Unit::Char), "");
    EXPECT_EQ(before(0, Unit::Char), "(none)");
    EXPECT_EQ(after(text.size() - 1, Unit::Char), "(none)");
    EXPECT_EQ(at(5, Unit::All), text);
    EXPECT_EQ(before(5, Unit::All), "(none)");
}

} // namespace
} // namespace tamsel::views

namespace tamsel::views {
namespace {

// A content the core knows nothing of: lines of the same length that are
// rows as they are, whatever the width, their text made only when asked for.
class NumberedLines final : public TextContent {
public:
    static constexpr std::size_t kLength = 40; // "line 00012" padded with '.', and CR LF

    explicit NumberedLines(std::size_t lines) : lines_(lines) {}

    mutable std::size_t made = 0; // characters made so far

    static std::string LineText(std::size_t line)
    {
        std::string text = "line " + std::to_string(100000 + line).substr(1);
        text.resize(kLength - 2, '.');
        return text + "\r\n";
    }

    std::size_t Size() const override { return lines_ * kLength; }
    char At(std::size_t offset) const override { return LineText(offset / kLength)[offset % kLength]; }
    std::string Text(std::size_t begin, std::size_t end) const override
    {
        end = std::min(end, Size());
        std::string text;
        for (std::size_t line = begin / kLength; line * kLength < end; ++line)
            text += LineText(line);
        const std::size_t from = begin - begin / kLength * kLength;
        text = begin < end ? text.substr(from, end - begin) : std::string();
        made += text.size();
        return text;
    }
    bool IsAscii() const override { return true; }
    std::size_t LineStart(std::size_t offset) const override { return std::min(offset, Size()) / kLength * kLength; }
    std::size_t LineEnd(std::size_t offset) const override { return LineStart(offset) + kLength - 2; }
    std::size_t NextLineStart(std::size_t offset) const override { return LineStart(offset) + kLength; }
    void Wrap(int, const ByteAdvances&) override {}
    std::size_t RowCount() const override { return lines_; }
    std::size_t RowStart(std::size_t row) const override { return row * kLength; }
    std::size_t RowOf(std::size_t offset) const override { return std::min(offset, Size() - 1) / kLength; }

private:
    std::size_t lines_;
};

TEST_F(TextViewCoreTest, ShowsAContentItDoesNotKnowWithTheLinesAddedAfterIt)
{
    const std::size_t lines = 1000000; // 40 MB of text, never made whole here
    auto content = std::make_unique<NumberedLines>(lines);
    const NumberedLines& kept = *content;
    view.AppendContent(std::move(content));
    view.AppendLine("after");
    const std::size_t end = lines * NumberedLines::kLength;
    ASSERT_EQ(view.Size(), end + 7);
    // Its rows are its lines, at any width; the added line's follow.
    for (const int width : {309, 150}) {
        view.SetArea(width, 85);
        ASSERT_EQ(view.RowCount(), lines + 2) << "its lines, the added one and the empty row after";
        EXPECT_EQ(view.RowStart(12345), 12345 * NumberedLines::kLength);
        EXPECT_EQ(view.RowEnd(12345), 12346 * NumberedLines::kLength - 2);
        EXPECT_EQ(view.RowStart(lines), end);
        EXPECT_EQ(view.RowOf(end - 1), lines - 1);
        EXPECT_EQ(view.RowOf(end + 2), lines);
    }
    EXPECT_EQ(view.LineCount(), static_cast<int>(lines) + 1);
    EXPECT_EQ(view.Line(7), NumberedLines::LineText(7).substr(0, NumberedLines::kLength - 2));
    EXPECT_EQ(view.LineEnd(end + 1), end + 5);
    EXPECT_EQ(view.LineStart(end + 3), end);
    // The rows shown, a selection across the end of it copied, keys.
    ASSERT_FALSE(view.RowsInView().empty());
    EXPECT_EQ(view.RowsInView()[0].runs[0].text, NumberedLines::LineText(0).substr(0, NumberedLines::kLength - 2));
    view.SetSelection(end - NumberedLines::kLength, end + 5);
    view.CopySelection();
    ASSERT_EQ(host.copies.size(), 1u);
    EXPECT_EQ(host.copies[0], NumberedLines::LineText(lines - 1) + "after");
    Keys({{Key::Down, {false, false}}, {Key::Home, {false, false}}});
    EXPECT_EQ(view.Caret(), end + 7);
    EXPECT_LT(kept.made, std::size_t{1} << 20) << "only what is shown or asked for is made";
}

} // namespace
} // namespace tamsel::views
