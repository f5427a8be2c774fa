// The keys of the line entry, as both platforms' entries give them to the
// model: the text, caret, selection and clipboard they leave.

#include "views/LineEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamsel::views {
namespace {

using K = LineEditKey;

// A key press, or text typed when `typed` is set.
struct Step {
    LineEditKeyPress press{K::Letter};
    const char* typed = nullptr;
};

Step Key(K key, bool shift = false, bool ctrl = false)
{
    // The fields run key, letter, Shift, Ctrl. A named key carries no letter, hence the 0.
    return {{key, 0, shift, ctrl}, nullptr};
}
Step Ctrl(char letter, bool shift = false)
{
    // Ctrl is held in each of these. The cases pass capitals, and Ctrl('Z', true) is Ctrl+Shift+Z,
    // a redo beside Ctrl+Y.
    return {{K::Letter, letter, shift, true}, nullptr};
}
Step Type(const char* text)
{
    // The key here is only a filler, as Press tests `typed` first and never looks it up.
    return {{K::Letter}, text};
}

// Runs the steps as an entry's key handling does, with `clipboard` as the
// clipboard. Keys the table does not know change nothing.
void Press(LineEdit& edit, std::string& clipboard, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        if (s.typed) {
            // Typed text goes past the key table, one Insert for each step, so a step's whole
            // string arrives at once.
            edit.Insert(s.typed);
            continue;
        }
        const auto command = LineEditKeyCommand(s.press);
        // A false from Run leaves the command to the code below, which owns the clipboard: Paste,
        // or else Copy and Cut.
        if (!command || edit.Run(*command))
            continue;
        if (*command == LineEditCommand::Paste) {
            edit.Paste(clipboard);
        } else if (edit.HasSelection()) {
            // Written only when something is selected, so Ctrl+C and Ctrl+X with no selection
            // leave the old clipboard. It must come before the removal below, after which there is
            // no selected text to take.
            clipboard = edit.SelectedText();
            if (*command == LineEditCommand::Cut)
                edit.RemoveSelection();
        }
    }
}

// One row of the table: the entry before the steps, the steps, and what they must leave.
struct KeyCase {
    const char* name;
    const char* start;
    int cursor; // -1: at the end
    const char* clipboard;
    std::vector<Step> steps;
    const char* text;
    // Counted in bytes, not characters: after "a" and a two-byte character the caret is at 3.
    std::size_t cursorAfter;
    const char* selected;
    const char* clipboardAfter = nullptr; // as before when null
    TextEncoding encoding = TextEncoding::Utf8;
};

TEST(LineEditKeys, EditAsALineEntry)
{
    // Word steps take the spaces after a word with it: in "12*34  56.x" Ctrl+Right stops at 2, 3
    // and 7, and Ctrl+Delete at 1 in "ab cd" removes "b ". In "undo twice, redo twice" the text
    // goes from "abcxyqz" to "abcxyz" to "abc", the third undo finds nothing, and the two redos
    // return to "abcxyqz" with the caret at 6, after the "q".
    const std::vector<KeyCase> cases = {
        {"typing", "", -1, "", {Type("72*105")}, "72*105", 6, ""},
        {"backspace", "abc", -1, "", {Key(K::Backspace)}, "ab", 2, ""},
        {"delete at home", "abc", -1, "", {Key(K::Home), Key(K::Delete)}, "bc", 0, ""},
        {"insert in the middle", "abc", -1, "", {Key(K::Left), Key(K::Left), Type("X")}, "aXbc", 2, ""},
        {"typing replaces the selection", "abc", -1, "", {Key(K::Home, true), Type("Z")}, "Z", 1, ""},
        {"arrow drops the selection", "abc", -1, "", {Key(K::Left, true), Key(K::Left, true), Key(K::Right)},
         "abc", 2, ""},
        {"shift end", "abc", 1, "", {Key(K::End, true)}, "abc", 3, "bc"},
        {"ctrl home and ctrl shift end", "abc", 1, "", {Key(K::Home, false, true), Key(K::End, true, true)},
         "abc", 3, "abc"},
        {"words forward", "12*34  56.x", 0, "",
         {Key(K::Right, false, true), Key(K::Right, false, true), Key(K::Right, false, true)}, "12*34  56.x", 7, ""},
        {"words back", "12*34  56.x", -1, "",
         {Key(K::Left, false, true), Key(K::Left, false, true), Key(K::Left, false, true)}, "12*34  56.x", 7, ""},
        {"select a word back", "12*34  56.x", -1, "", {Key(K::Left, true, true)}, "12*34  56.x", 10, "x"},
        {"delete a word back", "ab cd", -1, "", {Key(K::Backspace, false, true)}, "ab ", 3, ""},
        {"delete a word on", "ab cd", 1, "", {Key(K::Delete, false, true)}, "acd", 1, ""},
        {"select all, backspace", "ab cd", 2, "", {Ctrl('A'), Key(K::Backspace)}, "", 0, ""},
        {"a UTF-8 character is one step", "a\xD0\x96" "b", 0, "",
         {Key(K::Right), Key(K::Right), Key(K::Backspace)}, "ab", 1, ""},
        {"a byte is a character in a single-byte code page", "a\xC6" "b", 0, "",
         {Key(K::Right), Key(K::Right), Key(K::Backspace)}, "ab", 1, "", nullptr, TextEncoding::SingleByte},
        {"ctrl letters type nothing", "abc", -1, "", {Ctrl('B'), Ctrl('Q')}, "abc", 3, ""},
        {"undo a typed run", "abc", -1, "", {Type("x"), Type("yz"), Key(K::Left), Type("q"), Ctrl('Z')},
         "abcxyz", 5, ""},
        {"undo twice, redo twice", "abc", -1, "",
         {Type("xyz"), Key(K::Left), Type("q"), Ctrl('Z'), Ctrl('Z'), Ctrl('Z'), Ctrl('Z', true), Ctrl('Y')},
         "abcxyqz", 6, ""},
        {"undo backspaces at once", "ab cd", -1, "", {Key(K::Backspace), Key(K::Backspace), Ctrl('Z')},
         "ab cd", 5, ""},
        {"undo deletes at once", "ab cd", 0, "", {Key(K::Delete), Key(K::Delete), Ctrl('Z')}, "ab cd", 0, ""},
        {"undo brings the selection back", "hello", -1, "", {Ctrl('A'), Type("x"), Ctrl('Z')}, "hello", 5, "hello"},
        {"typing after undo drops redo", "ab", -1, "", {Type("c"), Ctrl('Z'), Type("d"), Ctrl('Y')}, "abd", 3, ""},
        {"copy a word, paste at the end", "hello world", -1, "-",
         {Key(K::Left, true, true), Ctrl('C'), Key(K::End), Ctrl('V')}, "hello worldworld", 16, "", "world"},
        {"cut and paste back", "hello world", -1, "-",
         {Key(K::Home), Key(K::Right, true, true), Ctrl('X'), Key(K::End), Key(K::Insert, true)},
         "worldhello ", 11, "", "hello "},
        {"ctrl insert, shift delete", "12*34", -1, "-",
         {Key(K::Home, true), Key(K::Insert, false, true), Key(K::Delete, true), Ctrl('V'), Ctrl('V')},
         "12*3412*34", 10, "", "12*34"},
        {"copy with nothing selected keeps the clipboard", "12", -1, "-", {Ctrl('C'), Ctrl('X')}, "12", 2, "", "-"},
        {"line breaks pasted stay", "x", -1, "1*2\n3*4\r\n5\t6", {Ctrl('V')}, "x1*2\n3*4\r\n5\t6", 13, ""},
        {"undo a paste", "ab", 1, "1*2*3", {Type("c"), Ctrl('V'), Ctrl('Z')}, "acb", 2, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new entry for each row, so no history or selection carries over from the row before.
        LineEdit edit(c.encoding);
        edit.SetText(c.start);
        // SetText has already put the caret at the end, so -1 needs no move. The false moves
        // without selecting.
        if (c.cursor >= 0)
            edit.MoveCursor(static_cast<std::size_t>(c.cursor), false);
        // A copy, so that the steps can change it while the row keeps the starting text for the
        // last check.
        std::string clipboard = c.clipboard;
        Press(edit, clipboard, c.steps);
        EXPECT_EQ(edit.Text(), c.text);
        EXPECT_EQ(edit.Cursor(), c.cursorAfter);
        EXPECT_EQ(edit.SelectedText(), c.selected);
        EXPECT_EQ(clipboard, c.clipboardAfter ? c.clipboardAfter : c.clipboard);
    }
}

// Keys the table has no row for are left to the window: Enter, Escape and
// Tab never reach it as keys, letters without Ctrl are typed text.
TEST(LineEditKeys, LeavesOtherKeysAlone)
{
    EXPECT_FALSE(LineEditKeyCommand({K::Letter, 'B', false, true}));
    EXPECT_FALSE(LineEditKeyCommand({K::Letter, 'A', false, false}));
    // Insert has a meaning only with a modifier: Ctrl copies, Shift pastes.
    EXPECT_FALSE(LineEditKeyCommand({K::Insert, 0, false, false}));
    // Shift+Delete cuts and Ctrl+Delete removes a word, but both modifiers together match neither
    // row.
    EXPECT_FALSE(LineEditKeyCommand({K::Delete, 0, true, true}));
}

TEST(LineEditKeys, SelectsTheWordAroundAClick)
{
    LineEdit edit(TextEncoding::Utf8);
    edit.SetText("72*105  33");
    edit.SelectWordAt(4);
    EXPECT_EQ(edit.SelectedText(), "105");
    edit.SelectWordAt(8);
    EXPECT_EQ(edit.SelectedText(), "33");
    // Position 2 lies between "72" and "*"; the character after the position decides, so the sign
    // is selected alone and not the number before it.
    edit.SelectWordAt(2);
    EXPECT_EQ(edit.SelectedText(), "*");
}

// Setting the text is no edit: nothing to undo, the caret at the end.
TEST(LineEditKeys, SetTextClearsTheHistory)
{
    LineEdit edit(TextEncoding::Utf8);
    // Gives the history something to lose; without it the CanUndo check would pass on a new entry
    // anyway.
    edit.Insert("12");
    edit.SetText("abc");
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_EQ(edit.Cursor(), 3u);
    // Clear, unlike SetText, is an edit, so the Undo below brings "abc" back.
    edit.Clear();
    EXPECT_EQ(edit.Text(), "");
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abc");
}

} // namespace
} // namespace tamsel::views
