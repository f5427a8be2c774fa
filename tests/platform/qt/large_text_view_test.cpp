// The read-only view: its rows, a listing kept as bytes against the made
// listing, and the caret and selection as a read-only edit control has them.

#include "platform/qt/LargeTextView.h"

#include "bytecodes/bytecodes.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tamsel::qt {
namespace {

// The generator is built anew with the same seed on each call, so a given length gives the same
// bytes on every run with one standard library, and a shorter result is the start of a longer one.
// A failing row number can therefore be reproduced.
std::string RandomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    // The distribution is over int because the standard does not allow it over char types; the
    // cast below brings each value back into a byte.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

// Each test gets a new view, already sized and shown. A widget needs a live QApplication, which
// main creates before the tests run.
class LargeTextViewTest : public ::testing::Test {
protected:
    LargeTextViewTest()
    {
        view.resize(313, 89);
        view.show();
    }
    LargeTextView view;

    // Every row fits, rows follow each other through the whole text, a row
    // breaks after a space unless its word alone is too wide, and no row
    // could have taken the next row's first word.
    void ExpectWrapped()
    {
        // A failed ASSERT here returns only from this helper; the calling test goes on to its next
        // line.
        const std::string& t = view.text();
        const int width = view.wrapWidth();
        ASSERT_GE(view.rowCount(), 1u);
        EXPECT_EQ(view.rowStart(0), 0u);
        for (std::size_t r = 0; r < view.rowCount(); ++r) {
            const std::size_t begin = view.rowStart(r);
            // The last row has no successor to end it, so it runs to the end of the text.
            const std::size_t end = r + 1 < view.rowCount() ? view.rowStart(r + 1) : t.size();
            ASSERT_LE(begin, end);
            // Trailing spaces and line breaks may hang over the right edge, so only the part
            // before them is measured. For a row "12 345 " that is the width of "12 345".
            std::size_t inked = end;
            while (inked > begin && (t[inked - 1] == ' ' || t[inked - 1] == '\r' || t[inked - 1] == '\n'))
                --inked;
            // A soft row is one ended by wrapping and not by a line break. The size test comes
            // first, so the last row is never soft.
            const bool soft = end < t.size() && t[end - 1] != '\n';
            ASSERT_LE(view.textWidth(begin, inked), width) << "row " << r;
            // A soft row that does not end in a space was broken inside a word too wide for one
            // row, and there is no whole next word to try.
            if (soft && t[end - 1] == ' ') {
                std::size_t word = end;
                while (word < t.size() && t[word] != ' ' && t[word] != '\r' && t[word] != '\n')
                    ++word;
                // The row with its trailing space and the next word must together exceed the
                // width. Equality fails too, since a word that fits exactly belonged on this row.
                ASSERT_GT(view.textWidth(begin, end) + view.textWidth(end, word), width)
                    << "row " << r << " could have held the next word";
            }
        }
    }
};

TEST_F(LargeTextViewTest, WrapsABigListingAtSpaces)
{
    // The text is set after the view has its size, so it is wrapped at the width that
    // ExpectWrapped then reads back.
    view.setText(BinToCodes(RandomBytes(200000)));
    ExpectWrapped();
    EXPECT_GT(view.rowCount(), 10000u);
}

TEST_F(LargeTextViewTest, RewrapsWhenTheWidthChanges)
{
    view.setText(BinToCodes(RandomBytes(20000)));
    const std::size_t rows = view.rowCount();
    // Only the size changes here and the text is not set again, so the resize itself has to
    // rebuild the rows. Rows left over from the old width would be too wide for the new one.
    view.resize(150, 89);
    ExpectWrapped();
    EXPECT_GT(view.rowCount(), rows);
}

TEST_F(LargeTextViewTest, BreaksAWordWiderThanTheView)
{
    // The run of sevens has no space to break at and must be cut inside the word; the short words
    // after it check that breaking at spaces resumes.
    view.setText(std::string(3000, '7') + " 1 2");
    ExpectWrapped();
    // Ten rows would need 300 digits in each, about one pixel a digit at this width, so the bound
    // does not depend on the font.
    EXPECT_GT(view.rowCount(), 10u);
}

TEST_F(LargeTextViewTest, AppendedLinesEachStartARow)
{
    for (int i = 0; i < 1000; ++i)
        view.appendLine(std::to_string(i));
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += std::to_string(i) + "\r\n";
    EXPECT_EQ(view.text(), expected);
    // One row per line and the empty one after the last line break.
    EXPECT_EQ(view.rowCount(), 1001u);
    ExpectWrapped();

    // Clearing leaves one empty row and not zero, the same state ExpectWrapped relies on when it
    // asks for at least one row.
    view.clear();
    EXPECT_EQ(view.text(), "");
    EXPECT_EQ(view.rowCount(), 1u);
    view.appendLine("");
    EXPECT_EQ(view.text(), "\r\n");
}

TEST_F(LargeTextViewTest, SelectAllAndCopyGiveTheWholeText)
{
    const std::string listing = BinToCodes(RandomBytes(50000));
    view.appendLine(listing);
    // The key goes straight to the widget, so this test needs no setFocus first.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), listing + "\r\n");
    // Emptied first, so that text left by an earlier copy cannot make the check below pass.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), listing + "\r\n");
}

TEST_F(LargeTextViewTest, MouseSelectsFromPressToRelease)
{
    view.setText("111 222 333");
    const QFontMetrics fm(view.font());
    // The text is drawn from about x = 2, so this press lands before the first character, and
    // later positions add the measured width of the text to their left.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(2, 5));
    // The button is still down when the selection is read, so the selection has to follow each
    // move and not wait for the release.
    QTest::mouseMove(view.viewport(), QPoint(2 + fm.horizontalAdvance("111 22"), 5));
    EXPECT_EQ(view.selectedText(), "111 22");
    // The point lies after "111 2", at offset 5, inside the word that spans offsets 4 to 7. The
    // double click replaces the dragged selection by that word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 + fm.horizontalAdvance("111 2"), 5));
    EXPECT_EQ(view.selectedText(), "222");
}

TEST_F(LargeTextViewTest, AListingKeptAsBytesIsTheMadeListing)
{
    // Values of every width, and a width at which rows end on every kind of
    // boundary.
    const std::string bytes = RandomBytes(30000);
    const std::string made = BinToCodes(bytes);
    // It has the same size as the fixture's view, so both wrap at the same width and their rows
    // can be compared one by one.
    LargeTextView kept;
    kept.resize(313, 89);
    kept.show();
    kept.appendListing(bytes);
    view.appendLine(made);
    ASSERT_EQ(kept.size(), made.size() + 2);
    EXPECT_EQ(kept.text(), made + "\r\n");
    // Asserted before the loop, which uses one view's row numbers to index the other.
    ASSERT_EQ(kept.rowCount(), view.rowCount());
    for (std::size_t r = 0; r < view.rowCount(); ++r) {
        ASSERT_EQ(kept.rowStart(r), view.rowStart(r)) << r;
        ASSERT_EQ(kept.rowEnd(r), view.rowEnd(r)) << r;
        // An offset where two rows meet belongs to the row it starts, not to the one it ends.
        ASSERT_EQ(kept.rowOf(kept.rowStart(r)), r);
    }
    // textOf takes a begin and an end, substr a begin and a length, hence 1100 on one side and 100
    // on the other.
    EXPECT_EQ(kept.textOf(1000, 1100), made.substr(1000, 100));
    // A line here runs to its line break however many rows it wraps into. Its end lies before the
    // break and the next line starts two characters later, after "\r\n".
    EXPECT_EQ(kept.lineEnd(5), made.size());
    EXPECT_EQ(kept.nextLineStart(5), made.size() + 2);

    // Lines appended after it follow it, and select all gives everything.
    kept.appendLine("7");
    EXPECT_EQ(kept.text(), made + "\r\n7\r\n");
    kept.selectAll();
    QGuiApplication::clipboard()->clear();
    kept.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), made + "\r\n7\r\n");

    // The empty listing is an empty line.
    kept.clear();
    kept.appendListing("");
    EXPECT_EQ(kept.text(), "\r\n");
    // The comparison is repeated at a narrower width, with both texts added after the resize; the
    // middle row stands in for the rest.
    kept.resize(150, 89);
    view.clear();
    view.resize(150, 89);
    kept.clear();
    kept.appendListing(bytes);
    view.appendLine(made);
    ASSERT_EQ(kept.rowCount(), view.rowCount());
    EXPECT_EQ(kept.rowStart(kept.rowCount() / 2), view.rowStart(view.rowCount() / 2));
}

TEST_F(LargeTextViewTest, KeysMoveTheCaretAndShiftSelects)
{
    // Rows: "12 345 6" and "78 9", each with its line break, and the empty
    // one after the last.
    const std::string text = "12 345 6\r\n78 9\r\n";
    // The selected text and the caret together show which end moved. Shift home from 5 selects "12
    // 34" with the caret at 0, so the other end stayed at 5.
    struct Case {
        const char* name;
        std::size_t cursor; // where the caret starts
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* selected;
        std::size_t caret;
    };
    constexpr auto S = Qt::ShiftModifier;
    constexpr auto C = Qt::ControlModifier;
    constexpr auto N = Qt::NoModifier;
    // Offsets in the text: the first row is 0 to 8, its break 8 to 10, the second row 10 to 14,
    // its break 14 to 16, and the empty row sits at 16. In "down keeps the column" the caret goes
    // 5, 14, 16, 14, 5: the shorter rows stop it at their ends, but column 5 is remembered and
    // reached again on the first row.
    const std::vector<Case> cases = {
        {"shift right", 0, {{Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Right, S}}, "12 ", 3},
        {"shift end", 0, {{Qt::Key_End, S}}, "12 345 6", 8},
        {"a line break is one step", 0, {{Qt::Key_End, N}, {Qt::Key_Right, S}}, "\r\n", 10},
        {"shift left over a line break", 10, {{Qt::Key_Left, S}, {Qt::Key_Left, S}}, "6\r\n", 7},
        {"shift home", 5, {{Qt::Key_Home, S}}, "12 34", 0},
        {"shift down", 0, {{Qt::Key_Down, S}}, "12 345 6\r\n", 10},
        {"shift up from the end", 16, {{Qt::Key_Up, S}}, "78 9\r\n", 10},
        {"ctrl shift end", 3, {{Qt::Key_End, C | S}}, "345 6\r\n78 9\r\n", 16},
        {"ctrl shift home", 12, {{Qt::Key_Home, C | S}}, "12 345 6\r\n78", 0},
        {"ctrl shift right by words", 0, {{Qt::Key_Right, C | S}, {Qt::Key_Right, C | S}}, "12 345 ", 7},
        {"ctrl shift left by words", 6, {{Qt::Key_Left, C | S}}, "345", 3},
        {"page down past the end", 0, {{Qt::Key_PageDown, S}}, "12 345 6\r\n78 9\r\n", 16},
        {"page up past the start", 12, {{Qt::Key_PageUp, S}}, "12 345 6\r\n78", 0},
        {"down keeps the column", 5, {{Qt::Key_Down, N}, {Qt::Key_Down, N}, {Qt::Key_Up, N}, {Qt::Key_Up, S}},
         "5 6\r\n78 9", 5},
        {"an arrow drops the selection at its end", 0,
         {{Qt::Key_Right, S}, {Qt::Key_Right, S}, {Qt::Key_Right, N}}, "", 2},
        {"an arrow drops the selection at its start", 5,
         {{Qt::Key_Left, S}, {Qt::Key_Left, S}, {Qt::Key_Left, N}}, "", 3},
        {"ctrl a", 5, {{Qt::Key_A, C}}, "12 345 6\r\n78 9\r\n", 16},
    };
    view.setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setText(text);
        // Equal ends mean a bare caret with nothing selected, so no case inherits the selection of
        // the one before.
        view.setSelection(c.cursor, c.cursor);
        for (const auto& [key, mods] : c.keys)
            QTest::keyClick(&view, key, mods);
        EXPECT_EQ(view.selectedText(), c.selected);
        EXPECT_EQ(view.cursorPosition(), c.caret);
    }

    // Copy gives exactly the selection.
    view.setText(text);
    // From column 4 of the first row, Down lands on column 4 of the second, offset 14, just before
    // its line break.
    view.setSelection(4, 4);
    QTest::keyClick(&view, Qt::Key_Down, S);
    QTest::keyClick(&view, Qt::Key_C, C);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "45 6\r\n78 9");
}

// On a wrapped row, End stays on it and Home goes back to its start; Down
// and Up walk the rows, scrolling the caret into view.
TEST_F(LargeTextViewTest, TheCaretWalksWrappedRows)
{
    const std::string bytes = RandomBytes(5000);
    view.appendListing(bytes);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_End);
    // The end of a wrapped row and the start of the next share one offset, so the position alone
    // cannot tell which row the caret is on. The Home below shows it: it returns to the start of
    // row 1, not of row 2.
    EXPECT_EQ(view.cursorPosition(), view.rowStart(2));
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), view.textOf(view.rowStart(1), view.rowStart(2)));
    EXPECT_EQ(view.cursorPosition(), view.rowStart(1));
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(&view, Qt::Key_Down);
    // The caret was on row 1, and forty steps down take it to row 41.
    EXPECT_EQ(view.rowOf(view.cursorPosition()), 41u);
    EXPECT_LE(view.firstVisibleRow(), 41u);
    EXPECT_GT(view.firstVisibleRow() + view.visibleRows(), 41u);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), view.size());
    EXPECT_EQ(view.firstVisibleRow() + view.visibleRows(), view.rowCount());
    QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
    // A page is as many rows as are visible, counted here from the last row, whose index is
    // rowCount() - 1.
    EXPECT_EQ(view.rowOf(view.cursorPosition()), view.rowCount() - 1 - view.visibleRows());
    EXPECT_EQ(view.selectedText(), view.textOf(view.cursorPosition(), view.size()));
}

TEST_F(LargeTextViewTest, DoubleClickSelectsAValueTripleClickTheLine)
{
    view.setText("111 222 333\r\n44\r\n");
    const QFontMetrics fm(view.font());
    const QPoint at(2 + fm.horizontalAdvance("111 2"), 5);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view.selectedText(), "222");
    // This press follows the double click at once and at the same point, so it counts as the third
    // click, and the line is selected with its break.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view.selectedText(), "111 222 333\r\n");
    // Later, a click only places the caret.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view.selectedText(), "");
    EXPECT_EQ(view.cursorPosition(), 5u);
}

// A big listing kept as bytes: the ends of the text are reached by keys, and
// what is shown there is the made listing's.
TEST_F(LargeTextViewTest, ABigListingKeptAsBytes)
{
    const std::string bytes = RandomBytes(4 << 20);
    const std::string made = BinToCodes(bytes);
    view.appendListing(bytes);
    EXPECT_EQ(view.size(), made.size() + 2);
    view.setFocus();
    // This reaches the empty row after the final break. Up then goes to the listing's last row,
    // rowCount() - 2, and Home and Shift End select that row without its line break.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    const std::size_t row = view.rowCount() - 2;
    EXPECT_EQ(view.selectedText(), made.substr(view.rowStart(row)));
    EXPECT_EQ(view.textOf(view.rowStart(row / 2), view.rowEnd(row / 2)),
              made.substr(view.rowStart(row / 2), view.rowEnd(row / 2) - view.rowStart(row / 2)));
}

// What a screen reader asks: text in pieces, the word, row, line and
// character around an offset, the caret and the selection, which it can set.
TEST_F(LargeTextViewTest, AnswersTheScreenReadersTextQuestions)
{
    const std::string bytes = RandomBytes(20000);
    const std::string made = BinToCodes(bytes) + "\r\n";
    view.appendListing(bytes);
    view.appendLine("7 8");
    const std::string text = made + "7 8\r\n";
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->role(), QAccessible::EditableText);
    EXPECT_TRUE(acc->state().readOnly);
    EXPECT_TRUE(acc->state().multiLine);
    QAccessibleTextInterface* t = acc->textInterface();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->characterCount(), static_cast<int>(text.size()));
    EXPECT_EQ(t->text(1000, 1040).toStdString(), text.substr(1000, 40));
    // The text is longer than this, so the value is cut at 65536 characters; the rest is reached
    // through the text interface.
    EXPECT_EQ(acc->text(QAccessible::Value).size(), 65536);

    // The value whose text holds offset 1000, found from a window around it.
    int start = 0;
    int end = 0;
    // Walks back to just after the previous space, which gives the expected start of the value;
    // the next space gives its end, and that space is not part of it.
    std::size_t word = 1000;
    while (word > 0 && text[word - 1] != ' ')
        --word;
    const std::string value = text.substr(word, text.find(' ', word) - word);
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::WordBoundary, &start, &end).toStdString(), value);
    EXPECT_EQ(start, static_cast<int>(word));
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::CharBoundary, &start, &end).toStdString(), text.substr(1000, 1));
    // A row as shown, the line up to and with its break, and the next line.
    const std::size_t row = view.rowOf(1000);
    // The row's text reaches to the start of the next row, so it includes the space the row was
    // broken after.
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::LineBoundary, &start, &end).toStdString(),
              view.textOf(view.rowStart(row), view.rowStart(row + 1)));
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::ParagraphBoundary, &start, &end).toStdString(), made);
    EXPECT_EQ(t->textAfterOffset(1000, QAccessible::ParagraphBoundary, &start, &end).toStdString(), "7 8\r\n");
    // The offset is one character into "7 8", so the line before it is the whole listing with its
    // break.
    EXPECT_EQ(t->textBeforeOffset(static_cast<int>(made.size()) + 1, QAccessible::ParagraphBoundary, &start, &end)
                  .toStdString(),
              made);
    // Nothing lies before offset 0, which is reported as an empty text and a start of -1.
    EXPECT_EQ(t->textBeforeOffset(0, QAccessible::CharBoundary, &start, &end), QString());
    EXPECT_EQ(start, -1);

    // The caret and selection, both ways.
    t->setSelection(0, 4, 11);
    EXPECT_EQ(view.selectedText(), text.substr(4, 7));
    view.setFocus();
    // Extending by one moves the end from 11 to 12 and leaves 4 alone, which shows that
    // setSelection put the caret at the second offset.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 12);
    EXPECT_EQ(t->cursorPosition(), 12);
    t->setCursorPosition(static_cast<int>(made.size()));
    EXPECT_EQ(t->selectionCount(), 0);
    // Scrolled to the caret, on the line after the listing.
    const std::size_t caretRow = view.rowOf(view.cursorPosition());
    // The last row is the empty one after the final break, so the appended line is the row before
    // it.
    EXPECT_EQ(caretRow, view.rowCount() - 2);
    EXPECT_LE(view.firstVisibleRow(), caretRow);
    EXPECT_GT(view.firstVisibleRow() + view.visibleRows(), caretRow);
}

// Offsets a screen reader gives count UTF-16 units, whatever the view keeps.
TEST_F(LargeTextViewTest, ScreenReadersCountCharactersInOtherScripts)
{
    // The line holds a two-byte character and a four-byte one, which take one and two UTF-16
    // units. With the break it is 12 bytes but 9 units.
    view.appendLine("\xD0\x96 \xF0\x9F\x98\x80 ab");
    QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const QString expected = QString::fromUtf8("\xD0\x96 \xF0\x9F\x98\x80 ab\r\n");
    ASSERT_EQ(t->characterCount(), expected.size());
    EXPECT_EQ(t->text(0, t->characterCount()), expected);
    EXPECT_EQ(t->text(2, 5), expected.mid(2, 3));
    // Units 5 to 7 are bytes 8 to 10 of the stored text, so using the offsets unconverted would
    // select something else.
    t->setSelection(0, 5, 7);
    EXPECT_EQ(view.selectedText(), "ab");
    int start = 0;
    int end = 0;
    t->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 7));
}

} // namespace
} // namespace tamsel::qt

int main(int argc, char** argv)
{
    // Qt reads the platform name while QApplication is constructed, so it must be set before that;
    // no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
