/*
 * Drives LargeLineEdit with synthetic key, mouse, input method and accessibility events and checks
 * its text, caret, selection, scrolling and clipboard. Where the toolkit's own behaviour is the
 * measure, a QLineEdit goes through the same steps and its result is the expected one. Large texts
 * come from Codes(), which is plain ASCII, so a byte count of the text is also a caret position in
 * it. Each test gets a new field and a new in-memory clipboard from the fixture, while the
 * QLineEdit uses Qt's clipboard, so a comparison has to bring the two clipboards level first. The
 * main function creates the QApplication before the tests run, since they create widgets.
 */
#include "toolkits/qt/LargeLineEdit.h"

#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::qt {
namespace {

// A key press, or text typed when `typed` is set.
struct Step {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // When this is set, Press() ignores `key` and `mods`.
    const char* typed = nullptr;
};

Step Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return {key, mods, nullptr};
}
Step Type(const char* text)
{
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;

// Replays the steps in order on any widget, so that the toolkit's field and ours can be given
// exactly the same input.
void Press(QWidget* w, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        if (s.typed)
            QTest::keyClicks(w, QString::fromUtf8(s.typed));
        else
            QTest::keyClick(w, s.key, s.mods);
    }
}

// Numbers from 0 to 255, over and over, each followed by '*'. Only whole codes are added, so the
// result may run up to three bytes past `bytes`: Codes(5) gives "0*1*2*", six bytes. The tests
// compare against the string itself or its size, not against the number asked for.
std::string Codes(std::size_t bytes)
{
    std::string s;
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        s += std::to_string(i % 256);
        s += '*';
    }
    return s;
}

class LargeLineEditTest : public ::testing::Test {
protected:
    // The field is a member, so it already exists when this body installs the clipboard.
    LargeLineEditTest()
    {
        // Copy, Cut and Paste go through the program's clipboard.
        SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        // The limits in the scrolling tests, such as fewer than 200 characters in view, depend on
        // this width.
        edit.resize(409, 21);
        edit.show();
        edit.setFocus();
    }
    LargeLineEdit edit;
};

struct EditCase {
    const char* name;
    const char* start;
    int cursor; // -1: at the end
    // Text that both clipboards hold before the steps; null for cases that don't use the
    // clipboard.
    const char* clipboard;
    std::vector<Step> steps;
};

// The same keys given to the toolkit's line edit and to ours leave the same
// text, caret, selection and clipboard: the toolkit's key bindings, its
// steps over what it draws as one character, and the clipboard keys. The
// editing rules themselves are the model's (tests/views/line_edit_keys_test).
TEST_F(LargeLineEditTest, KeysEditLikeTheToolkitsLineEdit)
{
    // No expected results are listed: what QLineEdit does with the steps is the expectation. A new
    // case needs only a start and its keys.
    const std::vector<EditCase> cases = {
        {"delete at home", "abc", -1, nullptr, {Key(Qt::Key_Home), Key(Qt::Key_Delete)}},
        {"arrow drops the selection", "abc", -1, nullptr,
         {Key(Qt::Key_Left, kShift), Key(Qt::Key_Left, kShift), Key(Qt::Key_Right)}},
        {"shift end", "abc", 1, nullptr, {Key(Qt::Key_End, kShift)}},
        {"words forward", "12*34  56.x", 0, nullptr,
         {Key(Qt::Key_Right, kCtrl), Key(Qt::Key_Right, kCtrl), Key(Qt::Key_Right, kCtrl)}},
        {"words back", "12*34  56.x", -1, nullptr,
         {Key(Qt::Key_Left, kCtrl), Key(Qt::Key_Left, kCtrl), Key(Qt::Key_Left, kCtrl)}},
        {"select a word back", "12*34  56.x", -1, nullptr, {Key(Qt::Key_Left, kCtrl | kShift)}},
        {"delete a word back", "ab cd", -1, nullptr, {Key(Qt::Key_Backspace, kCtrl)}},
        {"delete a word on", "ab cd", 1, nullptr, {Key(Qt::Key_Delete, kCtrl)}},
        {"select all, backspace", "ab cd", 2, nullptr, {Key(Qt::Key_A, kCtrl), Key(Qt::Key_Backspace)}},
        {"a surrogate pair is one step", "a\xF0\x9F\x98\x80" "b", 0, nullptr,
         {Key(Qt::Key_Right), Key(Qt::Key_Right), Key(Qt::Key_Backspace)}},
        {"a combining mark goes with its letter", "e\xCC\x81x", 0, nullptr,
         {Key(Qt::Key_Right), Key(Qt::Key_Delete)}},
        {"ctrl letters type nothing", "abc", -1, nullptr, {Key(Qt::Key_B, kCtrl), Key(Qt::Key_Q, kCtrl)}},
        {"enter and escape type nothing", "abc", -1, nullptr, {Key(Qt::Key_Return), Key(Qt::Key_Escape)}},
        {"undo a typed run", "abc", -1, nullptr,
         {Type("xyz"), Key(Qt::Key_Left), Type("q"), Key(Qt::Key_Z, kCtrl)}},
        {"undo twice, redo twice", "abc", -1, nullptr,
         {Type("xyz"), Key(Qt::Key_Left), Type("q"), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Z, kCtrl),
          Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Z, kCtrl | kShift), Key(Qt::Key_Y, kCtrl)}},
        {"copy a word, paste at the end", "hello world", -1, "-",
         {Key(Qt::Key_Left, kCtrl | kShift), Key(Qt::Key_C, kCtrl), Key(Qt::Key_End), Key(Qt::Key_V, kCtrl)}},
        {"cut and paste back", "hello world", -1, "-",
         {Key(Qt::Key_Home), Key(Qt::Key_Right, kCtrl | kShift), Key(Qt::Key_X, kCtrl), Key(Qt::Key_End),
          Key(Qt::Key_Insert, kShift)}},
        {"ctrl insert, shift delete", "12*34", -1, "-",
         {Key(Qt::Key_Home, kShift), Key(Qt::Key_Insert, kCtrl), Key(Qt::Key_Delete, kShift),
          Key(Qt::Key_V, kCtrl), Key(Qt::Key_V, kCtrl)}},
    };
    // Both fields serve all the cases, so setText() has to clear what the case before left behind,
    // the undo history included.
    QLineEdit peer;
    peer.show();
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString start = QString::fromUtf8(c.start);
        edit.setText(c.start);
        peer.setText(start);
        // With -1 the caret stays where setText() leaves it, at the end.
        if (c.cursor >= 0) {
            edit.setCursorPosition(c.cursor);
            peer.setCursorPosition(c.cursor);
        }
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        Press(&peer, c.steps);
        // Kept now, as the result our clipboard is compared with after our field has had its turn.
        const QString peerClipboard = QGuiApplication::clipboard()->text();
        // Our clipboard starts from what the peer left, so a case without clipboard text passes
        // only if our field's keys leave the clipboard alone. With clipboard text, the line below
        // puts back the same start the peer had, and our field must then do its own copying or
        // cutting to match.
        Clipboard()->SetAsText(QGuiApplication::clipboard()->text().toStdString());
        if (c.clipboard)
            Clipboard()->SetAsText(c.clipboard);
        Press(&edit, c.steps);
        EXPECT_EQ(edit.text(), peer.text().toStdString());
        EXPECT_EQ(edit.cursorPosition(), peer.cursorPosition());
        EXPECT_EQ(edit.selectedText(), peer.selectedText().toStdString());
        EXPECT_EQ(Clipboard()->GetAsText(), peerClipboard.toStdString());
    }
}

TEST_F(LargeLineEditTest, LeavesEnterAndEscapeToTheWindow)
{
    edit.setText("72");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Sent by hand because QTest::keyClick() would not give back the event to inspect. A key
        // event starts out accepted, so the field must ignore it actively for a window to get it.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
    QApplication::sendEvent(&edit, &typed);
    EXPECT_TRUE(typed.isAccepted());
    EXPECT_EQ(edit.text(), "723");
}

TEST_F(LargeLineEditTest, TakesCommittedInputMethodText)
{
    edit.setText("1*");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE6\xBC\xA2"));
    QApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.text(), "1*\xE6\xBC\xA2");
    // The caret counts UTF-16 units, not bytes: the committed character takes three bytes in
    // text() but moves the caret from 2 to 3.
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(LargeLineEditTest, HoldsAMillionCodes)
{
    // 256 codes take 914 bytes, so four mebibytes hold about 1.17 million codes.
    const std::string codes = Codes(4 << 20);
    edit.setText(codes);
    EXPECT_EQ(edit.cursorPosition(), edit.length());
    QTest::keyClicks(&edit, "*7");
    EXPECT_EQ(edit.text(), codes + "*7");
    QTest::keyClick(&edit, Qt::Key_A, kCtrl);
    QTest::keyClick(&edit, Qt::Key_C, kCtrl);
    EXPECT_EQ(Clipboard()->GetAsText(), codes + "*7");
    // One undo takes back both typed characters, as they are one run; selecting and copying in
    // between must not become undo steps.
    QTest::keyClick(&edit, Qt::Key_Z, kCtrl);
    EXPECT_EQ(edit.text(), codes);
}

// Home, End and moves far along keep the caret in view, and only a field's
// worth of characters is in view.
TEST_F(LargeLineEditTest, ScrollsToKeepTheCaretInView)
{
    edit.setText(Codes(4 << 20));
    // The caret may stand at either end of the visible range. The bound of 200 catches a field
    // that reports far more text than it can show.
    const auto inView = [this] {
        const auto [first, last] = edit.visibleRange();
        return first <= edit.cursorPosition() && edit.cursorPosition() <= last && last - first < 200;
    };
    EXPECT_TRUE(inView());
    EXPECT_GT(edit.scrollOffset(), 0);
    QTest::keyClick(&edit, Qt::Key_Home);
    EXPECT_EQ(edit.scrollOffset(), 0);
    EXPECT_EQ(edit.visibleRange().first, 0);
    EXPECT_TRUE(inView());
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(&edit, Qt::Key_Right, kCtrl);
    EXPECT_GT(edit.scrollOffset(), 0);
    EXPECT_TRUE(inView());
    // A jump made by the program, not by a key, must scroll as well.
    edit.setCursorPosition(2'000'000);
    EXPECT_TRUE(inView());
    QTest::keyClick(&edit, Qt::Key_Left, kCtrl);
    EXPECT_TRUE(inView());
    // Going back left scrolls only as far as needed.
    const std::int64_t scrolled = edit.scrollOffset();
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_LE(scrolled - edit.scrollOffset(), 20);
}

// A click lands where the characters are drawn, in any script, however far
// along the text is scrolled.
TEST_F(LargeLineEditTest, ClicksLandOnTheDrawnCharacters)
{
    // Each sample is one word and a '*', so a double click on the first word must select the
    // sample without its last byte.
    const char* samples[] = {"12*", "\xD0\x96\xD0\xB6*", "\xE6\xBC\xA2\xE5\xAD\x97*", "\xF0\x9F\x98\x80*",
                             "e\xCC\x81*"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        LargeLineEdit field; // a fresh one: no triple click pending
        field.resize(409, 21);
        field.show();
        std::string text;
        while (text.size() < 20000)
            text += sample;
        field.setText(text);
        const int y = field.height() / 2;
        const qsizetype end = field.cursorPosition();
        // The text is scrolled to its end, so a click near the right edge must leave the caret
        // there.
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.width() - 3, y));
        EXPECT_EQ(field.cursorPosition(), end);
        QTest::keyClick(&field, Qt::Key_Home);
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(2, y));
        EXPECT_EQ(field.cursorPosition(), 0);
        QTest::mouseDClick(&field, Qt::LeftButton, {}, QPoint(5, y));
        EXPECT_EQ(field.selectionStart(), 0);
        EXPECT_EQ(field.selectedText(), std::string(sample).substr(0, std::string(sample).size() - 1));
    }
}

TEST_F(LargeLineEditTest, DragPastTheEdgeSelectsAndScrolls)
{
    edit.setText(Codes(100000));
    QTest::keyClick(&edit, Qt::Key_Home);
    const int y = edit.height() / 2;
    QTest::mousePress(&edit, Qt::LeftButton, {}, QPoint(2, y));
    // Built by hand to carry the left button as held, which is what makes the move a drag. It ends
    // 300 pixels beyond the right edge.
    QMouseEvent move(QEvent::MouseMove, QPointF(edit.width() + 300, y), edit.mapToGlobal(QPointF(edit.width() + 300, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &move);
    QTest::mouseRelease(&edit, Qt::LeftButton, {}, QPoint(edit.width() + 300, y));
    EXPECT_EQ(edit.selectionStart(), 0);
    EXPECT_GT(edit.scrollOffset(), 250);
    // The selection starts at 0, so its length must equal the caret position.
    EXPECT_EQ(static_cast<qsizetype>(edit.selectedText().size()), edit.cursorPosition());
    EXPECT_GE(edit.cursorPosition(), edit.visibleRange().first);
}

TEST_F(LargeLineEditTest, SizedLikeTheToolkitsLineEdit)
{
    // 0 stands for the default font; 20 is set on both fields, to show that the sizes follow the
    // font.
    for (int points : {0, 20}) {
        QLineEdit peer;
        if (points) {
            QFont font = edit.font();
            font.setPointSize(points);
            edit.setFont(font);
            peer.setFont(font);
        }
        EXPECT_EQ(edit.sizeHint(), peer.sizeHint()) << points;
        EXPECT_EQ(edit.minimumSizeHint(), peer.minimumSizeHint()) << points;
        EXPECT_EQ(edit.sizePolicy(), peer.sizePolicy());
    }
    EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
}

// A screen reader reads the text in pieces and the caret and selection, and
// edits as the user would: an edit it makes can be undone.
TEST_F(LargeLineEditTest, AnswersTheScreenReader)
{
    const std::string codes = Codes(1 << 20);
    edit.setText(codes);
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->role(), QAccessible::EditableText);
    EXPECT_TRUE(acc->state().editable);
    EXPECT_FALSE(acc->state().multiLine);
    QAccessibleTextInterface* t = acc->textInterface();
    QAccessibleEditableTextInterface* e = acc->editableTextInterface();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(t->characterCount(), static_cast<int>(codes.size()));
    // The end offset is exclusive: 500000 to 500020 is 20 characters.
    EXPECT_EQ(t->text(500000, 500020).toStdString(), codes.substr(500000, 20));
    EXPECT_EQ(t->cursorPosition(), static_cast<int>(codes.size()));
    int start = 0;
    int end = 0;
    // "0*1*2*...": the words and separators around the first code.
    EXPECT_EQ(t->textAtOffset(0, QAccessible::WordBoundary, &start, &end), QStringLiteral("0"));
    EXPECT_EQ(t->textAfterOffset(0, QAccessible::WordBoundary, &start, &end), QStringLiteral("*"));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(t->textBeforeOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("*"));

    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Right, kShift);
    QTest::keyClick(&edit, Qt::Key_Right, kShift);
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 2));

    // The text goes from "0*1*2*" to "721*2*", then to "72*91*2*" with the insertion at 2, then to
    // "2*91*2*" once the first character is deleted.
    e->replaceText(0, 2, QStringLiteral("72"));
    EXPECT_EQ(edit.text(), "72" + codes.substr(2));
    e->insertText(2, QStringLiteral("*9"));
    EXPECT_EQ(edit.text().substr(0, 8), "72*91*2*");
    e->deleteText(0, 1);
    EXPECT_EQ(edit.text().substr(0, 7), "2*91*2*");
    // Three undos for three edits: the replacement must count as one step, not as a deletion and
    // an insertion.
    QTest::keyClick(&edit, Qt::Key_Z, kCtrl);
    QTest::keyClick(&edit, Qt::Key_Z, kCtrl);
    QTest::keyClick(&edit, Qt::Key_Z, kCtrl);
    EXPECT_EQ(edit.text(), codes);
}

} // namespace
} // namespace tamsel::qt

int main(int argc, char** argv)
{
    // Must be set before the QApplication is made, which picks its platform then; with "offscreen"
    // the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
