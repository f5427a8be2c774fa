// What the Qt view adds to the views' core: the toolkit's keys, clicks and
// double clicks reaching it, its room following the widget's size, a copy
// going through the program's clipboard, and the screen reader's interface
// with its UTF-16 offsets.

#include "toolkits/qt/TextViewWidget.h"

#include "bytecodes/bytecodes.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"
#include "views/ByteListing.h"

#include <memory>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tamsel::qt {
namespace {

// Drives a shown view with toolkit events or accessibility calls and checks the outcome in its
// core, the object holding text, rows, caret and selection. The fixture swaps in a clipboard kept
// in memory and puts the earlier one back afterwards, so copies can be read back without touching
// the system's. Random bytes from a fixed seed give long listings whose expected text is built
// separately with BinToCodes. Events go in one after another on the same view, so later
// expectations in a test rest on the caret and selection left by earlier ones.
std::string RandomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string b(n, '\0');
    for (char& c : b)
        c = static_cast<char>(byte(rng));
    return b;
}

class TextViewWidgetTest : public ::testing::Test {
protected:
    TextViewWidgetTest()
    {
        // SetClipboard hands back the one it replaces, which is kept here so that the destructor
        // can reinstall it.
        previous = SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        view.resize(313, 89);
        view.show();
    }
    ~TextViewWidgetTest() override { SetClipboard(std::move(previous)); }

    std::unique_ptr<TClipboard> previous;
    TextViewWidget view;
    // Bound to the view's own core, so it must stay declared after view: members are initialised
    // in order of declaration.
    views::TextViewCore& core = view.core();
};

TEST_F(TextViewWidgetTest, RowsFollowTheWidgetsWidth)
{
    core.AppendContent(std::make_unique<views::ByteListing>(RandomBytes(20000)));
    const std::size_t rows = core.RowCount();
    const int width = core.WrapWidth();
    EXPECT_LT(width, 313 - 2 * views::TextViewCore::kMargin); // the scroll bar's room is not the text's
    view.resize(150, 89);
    EXPECT_LT(core.WrapWidth(), width);
    EXPECT_GT(core.RowCount(), rows);
    // The bar's value is a top row, so its maximum is the last row that can stand at the top, not
    // the last row of the text.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), static_cast<int>(core.LastTopRow()));
    // The bar scrolls the core, and the core the bar.
    view.verticalScrollBar()->setValue(40);
    EXPECT_EQ(core.TopRow(), 40u);
    // An empty selection at 0 moves the caret to the start, and the scrolling that follows must
    // pull the bar back from 40.
    core.SetSelection(0, 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(TextViewWidgetTest, KeysReachTheCoreAndCopyGoesThroughTheProgramsClipboard)
{
    core.SetText("12 345 6\r\n78 9\r\n");
    view.setFocus();
    // The anchor stays at 0 while the caret goes to 2 and then down to the same place in the next
    // line, after "78". That is offset 12: 8 characters, the line break's 2, and 2 more.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(core.SelectedText(), "12 345 6\r\n78");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->GetAsText(), "12 345 6\r\n78");
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->GetAsText(), "12 345 6\r\n78 9\r\n");
    // Keys that are not the view's go on to the window.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // The event is sent by hand because its accepted flag is read afterwards; keyClick would build
    // an event of its own.
    QApplication::sendEvent(&view, &tab);
    EXPECT_FALSE(tab.isAccepted());
}

TEST_F(TextViewWidgetTest, PressDragDoubleAndTripleClick)
{
    core.SetText("111 222 333\r\n44\r\n");
    const QFontMetrics fm(view.font());
    const int m = views::TextViewCore::kMargin;
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(m, 5));
    QTest::mouseMove(view.viewport(), QPoint(m + fm.horizontalAdvance("111 22"), 5));
    EXPECT_EQ(core.SelectedText(), "111 22");
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(m + fm.horizontalAdvance("111 22"), 5));
    // Offset 5, inside "222", which covers offsets 4 to 7.
    const QPoint at(m + fm.horizontalAdvance("111 2"), 5);
    // Lets the double-click interval run out, so the press of the drag above is not counted with
    // the clicks that follow.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(core.SelectedText(), "222");
    // A third press at the same point within the interval takes the whole line, its line break
    // included.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(core.SelectedText(), "111 222 333\r\n");
    // Later, a click only places the caret.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(core.SelectedText(), "");
    EXPECT_EQ(core.Caret(), 5u);
}

// What a screen reader asks, through the toolkit's interface.
TEST_F(TextViewWidgetTest, AnswersTheScreenReadersTextQuestions)
{
    const std::string bytes = RandomBytes(20000);
    // The listing's expected text, one long line. It is all ASCII, so byte offsets into it equal
    // the UTF-16 offsets used by the interface.
    const std::string made = BinToCodes(bytes) + "\r\n";
    core.AppendContent(std::make_unique<views::ByteListing>(bytes));
    core.AppendLine("7 8");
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
    // The value is held to 65536 characters, while characterCount above covers the whole text.
    EXPECT_EQ(acc->text(QAccessible::Value).size(), 65536);

    int start = 0;
    int end = 0;
    std::size_t word = 1000;
    // Steps back to just after the previous space, or to 0 if there is none; the test on word
    // comes first so that text[-1] is not read.
    while (word > 0 && text[word - 1] != ' ')
        --word;
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::WordBoundary, &start, &end).toStdString(),
              text.substr(word, text.find(' ', word) - word));
    EXPECT_EQ(start, static_cast<int>(word));
    // A line, to the screen reader, is a wrapped row of the view. A paragraph runs to a real line
    // break, so the one after offset 1000 is already "7 8".
    const std::size_t row = core.RowOf(1000);
    EXPECT_EQ(t->textAtOffset(1000, QAccessible::LineBoundary, &start, &end).toStdString(),
              core.TextOf(core.RowStart(row), core.RowStart(row + 1)));
    EXPECT_EQ(t->textAfterOffset(1000, QAccessible::ParagraphBoundary, &start, &end).toStdString(), "7 8\r\n");
    // Offset -1 stands for the end of the text, and it must give the last paragraph, not an empty
    // one after the final line break.
    EXPECT_EQ(t->textAtOffset(-1, QAccessible::ParagraphBoundary, &start, &end).toStdString(), "7 8\r\n");
    // Nothing lies before offset 0, which is reported as an empty string with start at -1.
    EXPECT_EQ(t->textBeforeOffset(0, QAccessible::CharBoundary, &start, &end), QString());
    EXPECT_EQ(start, -1);

    // The caret and selection, both ways; scrolled to the caret.
    t->setSelection(0, 4, 11);
    EXPECT_EQ(core.SelectedText(), text.substr(4, 7));
    view.setFocus();
    // setSelection left the anchor at 4 and the caret at 11, so Shift+Right moves only the end, to
    // 12.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 12));
    EXPECT_EQ(t->cursorPosition(), 12);
    t->setCursorPosition(static_cast<int>(made.size()));
    EXPECT_EQ(t->selectionCount(), 0);
    const std::size_t caretRow = core.RowOf(core.Caret());
    // The final line break opens an empty last row, so "7 8" stands on the one before it.
    EXPECT_EQ(caretRow, core.RowCount() - 2);
    EXPECT_LE(core.TopRow(), caretRow);
    EXPECT_GT(core.TopRow() + core.VisibleRows(), caretRow);
    EXPECT_EQ(view.verticalScrollBar()->value(), static_cast<int>(core.TopRow()));
}

// Offsets a screen reader gives count UTF-16 units, whatever the view keeps.
TEST_F(TextViewWidgetTest, ScreenReadersCountCharactersInOtherScripts)
{
    // In UTF-8 this takes 2, 1, 4, 1 and 2 bytes, plus 2 for the line break: 12. In UTF-16 it is
    // 1, 1, 2, 1, 2 and 2 units: 9. The "ab" thus lies at units 5 to 7 but at bytes 8 to 10.
    core.AppendLine("\xD0\x96 \xF0\x9F\x98\x80 ab");
    QAccessibleTextInterface* t = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const QString expected = QString::fromUtf8("\xD0\x96 \xF0\x9F\x98\x80 ab\r\n");
    ASSERT_EQ(t->characterCount(), expected.size());
    EXPECT_EQ(t->text(0, t->characterCount()), expected);
    // Units 2 to 5 are the surrogate pair and the space after it.
    EXPECT_EQ(t->text(2, 5), expected.mid(2, 3));
    t->setSelection(0, 5, 7);
    EXPECT_EQ(core.SelectedText(), "ab");
    int start = 0;
    int end = 0;
    t->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 7));
}

} // namespace
} // namespace tamsel::qt

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need a living QApplication, and the fixture makes one for each test, so this has to
    // outlast RUN_ALL_TESTS.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
