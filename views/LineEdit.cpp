// The line entry's model; see LineEdit.h.

#include "views/LineEdit.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tamsel::views {

namespace {

// Where word moves stop, as line entries stop.
bool IsWordSeparator(char c)
{
    // The underscore is not listed, so a name such as foo_bar is passed as one word.
    switch (c) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';':
    case '-': case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}':
    case '=': case '/': case '+': case '%': case '&': case '^': case '*': case '\'': case '"':
    case '`': case '~': case '|': case '\\':
        return true;
    default:
        return false;
    }
}

// One key press and its command. `letter` counts only in rows of K::Letter and is 0 in the others.
struct KeyRow {
    LineEditKey key;
    char letter;
    bool shift;
    bool ctrl;
    LineEditCommand command;
};

using C = LineEditCommand;
using K = LineEditKey;

// The keys of a single-line entry on both systems; a key with a
// modifier it has no row for does nothing.
constexpr std::array kKeys{
    KeyRow{K::Left, 0, false, false, C::MovePreviousChar},
    KeyRow{K::Left, 0, true, false, C::SelectPreviousChar},
    KeyRow{K::Left, 0, false, true, C::MovePreviousWord},
    KeyRow{K::Left, 0, true, true, C::SelectPreviousWord},
    KeyRow{K::Right, 0, false, false, C::MoveNextChar},
    KeyRow{K::Right, 0, true, false, C::SelectNextChar},
    KeyRow{K::Right, 0, false, true, C::MoveNextWord},
    KeyRow{K::Right, 0, true, true, C::SelectNextWord},
    KeyRow{K::Home, 0, false, false, C::MoveToStart},
    KeyRow{K::Home, 0, true, false, C::SelectToStart},
    KeyRow{K::Home, 0, false, true, C::MoveToStart},
    KeyRow{K::Home, 0, true, true, C::SelectToStart},
    KeyRow{K::End, 0, false, false, C::MoveToEnd},
    KeyRow{K::End, 0, true, false, C::SelectToEnd},
    KeyRow{K::End, 0, false, true, C::MoveToEnd},
    KeyRow{K::End, 0, true, true, C::SelectToEnd},
    KeyRow{K::Backspace, 0, false, false, C::Backspace},
    KeyRow{K::Backspace, 0, true, false, C::Backspace},
    KeyRow{K::Backspace, 0, false, true, C::DeleteStartOfWord},
    KeyRow{K::Delete, 0, false, false, C::Delete},
    KeyRow{K::Delete, 0, true, false, C::Cut},
    KeyRow{K::Delete, 0, false, true, C::DeleteEndOfWord},
    KeyRow{K::Insert, 0, true, false, C::Paste},
    KeyRow{K::Insert, 0, false, true, C::Copy},
    KeyRow{K::Letter, 'A', false, true, C::SelectAll},
    KeyRow{K::Letter, 'C', false, true, C::Copy},
    KeyRow{K::Letter, 'V', false, true, C::Paste},
    KeyRow{K::Letter, 'X', false, true, C::Cut},
    KeyRow{K::Letter, 'Z', false, true, C::Undo},
    KeyRow{K::Letter, 'Z', true, true, C::Redo},
    KeyRow{K::Letter, 'Y', false, true, C::Redo},
};

} // namespace

std::optional<LineEditCommand> LineEditKeyCommand(const LineEditKeyPress& press)
{
    for (const KeyRow& row : kKeys) {
        // Both modifiers have to match exactly, so Ctrl+Shift+A finds no row. The table's letters
        // are upper case, and a press has to carry them that way.
        if (row.key == press.key && row.shift == press.shift && row.ctrl == press.ctrl &&
            (row.key != K::Letter || row.letter == press.letter))
            return row.command;
    }
    return std::nullopt;
}

// positions_ is given text_ once, here; later changes of the text reach it only through Reindex().
LineEdit::LineEdit(TextEncoding encoding) : positions_(text_, encoding) {}

void LineEdit::SetText(std::string text)
{
    text_ = std::move(text);
    cursor_ = anchor_ = text_.size();
    // The recorded steps hold positions in the old text and would corrupt the new one if they were
    // replayed. Setting the text can therefore not be undone, unlike Clear().
    history_.Clear();
    Reindex(0);
}

// Has to follow every change of text_, with the first changed byte, or the widths and the UTF-16
// offsets no longer fit the text.
void LineEdit::Reindex(std::size_t pos)
{
    positions_.ReindexFrom(pos);
    if (utf16_)
        utf16_->ReindexFrom(pos);
}

void LineEdit::EnableUtf16Offsets()
{
    // A second index of the same text that measures UTF-16 units where positions_ measures widths,
    // so XOf() and PositionAt() convert between bytes and units. In UTF-8, "a" and a four-byte
    // character end at byte 5 and unit 3.
    utf16_ = std::make_unique<LinePositions>(text_, positions_.Encoding());
    // A character beyond the BMP takes two units; an invalid byte decodes to
    // one replacement character.
    utf16_->SetMeasure([](std::string_view character) { return character.size() == 4 ? 2 : 1; });
    utf16_->ReindexFrom(0);
}

std::size_t LineEdit::Utf16Offset(std::size_t pos) const
{
    // Until EnableUtf16Offsets() has been called, offsets are taken as byte positions and only
    // clamped.
    return utf16_ ? static_cast<std::size_t>(utf16_->XOf(pos)) : std::min(pos, text_.size());
}

std::size_t LineEdit::PositionOfUtf16(std::size_t offset) const
{
    return utf16_ ? utf16_->PositionAt(static_cast<std::int64_t>(offset)) : std::min(offset, text_.size());
}

// Goes through the selection so that the removal is recorded and can be undone. An empty text
// records nothing.
void LineEdit::Clear()
{
    SelectAll();
    RemoveSelection();
}

std::string LineEdit::SelectedText() const
{
    return text_.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void LineEdit::SetSelection(std::size_t anchor, std::size_t cursor)
{
    anchor_ = std::min(anchor, text_.size());
    MoveCursor(std::min(cursor, text_.size()), true);
}

void LineEdit::MoveCursor(std::size_t pos, bool mark)
{
    pos = std::min(pos, text_.size());
    // A move ends the typed run, so the next edit starts an undo step. A call that leaves the
    // caret where it is does not break the run.
    if (pos != cursor_)
        history_.Separate();
    cursor_ = pos;
    if (!mark)
        anchor_ = pos;
}

void LineEdit::SelectAll()
{
    anchor_ = 0;
    MoveCursor(text_.size(), true);
}

void LineEdit::SelectWordAt(std::size_t pos)
{
    // The word around pos, without the spaces after it.
    const std::size_t begin = PrevWordPos(NextWordPos(pos));
    // In "foo bar" with pos 1, the next word starts at 4 and the one before that at 0. The end is
    // 4 again and is trimmed to 3. Trimming stops at pos, so a click within the spaces keeps those
    // before it.
    std::size_t end = NextWordPos(begin);
    while (end > pos && IsSpace(end - 1))
        --end;
    MoveCursor(begin, false);
    MoveCursor(end, true);
}

bool LineEdit::IsSpace(std::size_t i) const
{
    switch (text_[i]) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return true;
    // Tested for single-byte text only, because in UTF-8 0xA0 is a continuation byte, for example
    // the second byte of U+00E0.
    default:
        // The no-break space of the single-byte code pages.
        return positions_.Encoding() == TextEncoding::SingleByte && static_cast<unsigned char>(text_[i]) == 0xA0;
    }
}

std::size_t LineEdit::NextCharPos(std::size_t pos) const
{
    if (pos >= text_.size())
        return text_.size();
    // The clamp guarantees at least one byte of progress and no step past the end, whatever
    // charStep_ returns.
    if (charStep_)
        return std::clamp(charStep_(text_, pos, true), pos + 1, text_.size());
    return pos + CharLength(text_, pos, positions_.Encoding());
}

std::size_t LineEdit::PrevCharPos(std::size_t pos) const
{
    if (pos == 0)
        return 0;
    pos = std::min(pos, text_.size());
    if (charStep_)
        return std::min(charStep_(text_, pos, false), pos - 1);
    return PrevCodePoint(pos);
}

// The start of the single encoded character that ends at pos, without asking charStep_. Expects
// pos to be within the text.
std::size_t LineEdit::PrevCodePoint(std::size_t pos) const
{
    if (pos == 0)
        return 0;
    std::size_t lead = pos - 1;
    if (positions_.Encoding() == TextEncoding::Utf8) {
        // Goes back over at most three continuation bytes to a possible lead, whose length then
        // has to reach pos exactly. For E2 82 AC and pos 3 the lead is 0 and 0 + 3 fits; for 'a'
        // and a lone 0x80 with pos 2, 0 + 1 does not, so only the stray byte is passed.
        while (lead > 0 && pos - lead < 4 && IsContinuation(static_cast<unsigned char>(text_[lead])))
            --lead;
        if (lead + CharLength(text_, lead, TextEncoding::Utf8) != pos)
            lead = pos - 1; // a stray byte is a character of its own
    }
    return lead;
}

// Passes one run of separators or of word characters, then the spaces after it. In "foo, bar" the
// stops from 0 are 3, 5 and 8. In UTF-8 no stop splits a character, since all the bytes tested for
// are ASCII.
std::size_t LineEdit::NextWordPos(std::size_t pos) const
{
    const std::size_t n = text_.size();
    if (pos >= n)
        return n;
    if (IsWordSeparator(text_[pos])) {
        ++pos;
        while (pos < n && IsWordSeparator(text_[pos]))
            ++pos;
    } else {
        while (pos < n && !IsSpace(pos) && !IsWordSeparator(text_[pos]))
            ++pos;
    }
    while (pos < n && IsSpace(pos))
        ++pos;
    return pos;
}

// Skips the spaces first and the run after them, the reverse of NextWordPos, so both stop at the
// starts of runs: "foo, bar" gives 5, 3 and 0 from its end.
std::size_t LineEdit::PrevWordPos(std::size_t pos) const
{
    pos = std::min(pos, text_.size());
    while (pos > 0 && IsSpace(pos - 1))
        --pos;
    if (pos > 0 && IsWordSeparator(text_[pos - 1])) {
        --pos;
        while (pos > 0 && IsWordSeparator(text_[pos - 1]))
            --pos;
    } else {
        while (pos > 0 && !IsSpace(pos - 1) && !IsWordSeparator(text_[pos - 1]))
            --pos;
    }
    return pos;
}

// Changes the text and its indexes but neither history nor caret, which lets Undo() and Redo()
// replay edits without recording them. The index is rebuilt after the replacement because it has
// to see the new text.
void LineEdit::ApplyEdit(std::size_t pos, std::size_t removedLength, std::string_view inserted)
{
    text_.replace(pos, removedLength, inserted);
    Reindex(pos);
}

void LineEdit::ReplaceRange(std::size_t from, std::size_t to, std::string_view with)
{
    // Recorded before the change, while text_ still holds what is removed and the caret and anchor
    // are the old ones.
    history_.Record({from, text_.substr(from, to - from), std::string(with), cursor_, anchor_});
    ApplyEdit(from, to - from, with);
    // Set directly, not through MoveCursor(), which would call Separate() and make every typed
    // character an undo step of its own.
    cursor_ = anchor_ = from + with.size();
}

void LineEdit::Insert(std::string_view text)
{
    if (HasSelection()) {
        // Only before the replacement: it starts a step, and what is typed right after it joins
        // that step. An empty text just removes the selection.
        history_.Separate();
        ReplaceRange(SelectionStart(), SelectionEnd(), text);
    } else if (!text.empty()) {
        ReplaceRange(cursor_, cursor_, text);
    }
}

void LineEdit::Paste(std::string_view text)
{
    if (text.empty() && !HasSelection())
        return;
    history_.Separate();
    Insert(text);
    // The second call keeps typing after the paste out of its step, so undo takes back the paste
    // alone.
    history_.Separate();
}

void LineEdit::Replace(std::size_t from, std::size_t to, std::string_view with)
{
    from = std::min(from, text_.size());
    // Clamped after `from`, whose final value is the lower bound. A `to` before `from` gives an
    // empty range, and the text is inserted at `from`.
    to = std::clamp(to, from, text_.size());
    ReplaceRange(from, to, with);
}

void LineEdit::RemoveSelection()
{
    if (!HasSelection())
        return;
    history_.Separate();
    ReplaceRange(SelectionStart(), SelectionEnd(), {});
}

void LineEdit::Backspace()
{
    if (HasSelection())
        RemoveSelection();
    else if (cursor_ > 0)
        ReplaceRange(PrevCodePoint(cursor_), cursor_, {}); // one character, not what is drawn as one
}

// Steps by NextCharPos(), so with charStep_ set it can remove several code points at once, where
// Backspace() takes one.
void LineEdit::Delete()
{
    if (HasSelection())
        RemoveSelection();
    else if (cursor_ < text_.size())
        ReplaceRange(cursor_, NextCharPos(cursor_), {});
}

void LineEdit::Undo()
{
    if (!history_.CanUndo())
        return;
    EditHistory::Step step = history_.TakeUndo();
    // Backwards, because each edit's position refers to the text as the edits before it left it.
    // Typed "ab" at 3 is undone by replacing two bytes at 3 with nothing.
    for (auto e = step.rbegin(); e != step.rend(); ++e)
        ApplyEdit(e->pos, e->inserted.size(), e->removed);
    // The first edit holds the caret from before the whole step. A step is never empty, since
    // Record() puts an edit into each one it starts.
    cursor_ = step.front().cursorBefore;
    anchor_ = step.front().anchorBefore;
    history_.Undone(std::move(step));
}

void LineEdit::Redo()
{
    if (!history_.CanRedo())
        return;
    EditHistory::Step step = history_.TakeRedo();
    // Forwards, in the order the edits were made; the caret then goes behind the last inserted
    // text, as after the original edit.
    for (const EditHistory::Edit& e : step)
        ApplyEdit(e.pos, e.removed.size(), e.inserted);
    cursor_ = anchor_ = step.back().pos + step.back().inserted.size();
    history_.Redone(std::move(step));
}

bool LineEdit::Run(LineEditCommand command)
{
    switch (command) {
    case C::MovePreviousChar: MoveCursor(PrevCharPos(cursor_), false); break;
    case C::SelectPreviousChar: MoveCursor(PrevCharPos(cursor_), true); break;
    case C::MoveNextChar: MoveCursor(NextCharPos(cursor_), false); break;
    case C::SelectNextChar: MoveCursor(NextCharPos(cursor_), true); break;
    case C::MovePreviousWord: MoveCursor(PrevWordPos(cursor_), false); break;
    case C::SelectPreviousWord: MoveCursor(PrevWordPos(cursor_), true); break;
    case C::MoveNextWord: MoveCursor(NextWordPos(cursor_), false); break;
    case C::SelectNextWord: MoveCursor(NextWordPos(cursor_), true); break;
    case C::MoveToStart: MoveCursor(0, false); break;
    case C::SelectToStart: MoveCursor(0, true); break;
    case C::MoveToEnd: MoveCursor(text_.size(), false); break;
    case C::SelectToEnd: MoveCursor(text_.size(), true); break;
    case C::Backspace: Backspace(); break;
    case C::Delete: Delete(); break;
    case C::DeleteStartOfWord:
        if (!HasSelection())
            MoveCursor(PrevWordPos(cursor_), true);
        Delete();
        break;
    case C::DeleteEndOfWord:
        // An existing selection is removed alone. Otherwise the selection runs to the next word's
        // start, so the spaces after the word go too.
        if (!HasSelection())
            MoveCursor(NextWordPos(cursor_), true);
        Delete();
        break;
    case C::SelectAll: SelectAll(); break;
    case C::Undo: Undo(); break;
    case C::Redo: Redo(); break;
    case C::Copy:
    case C::Cut:
    case C::Paste:
        // The clipboard is not reached from here: false tells the caller that the command was not
        // carried out.
        return false;
    }
    return true;
}

std::size_t LineEdit::NearestPosition(std::int64_t x) const
{
    const std::size_t i = positions_.PositionAt(x);
    if (i >= text_.size())
        return text_.size();
    const std::size_t next = NextCharPos(i);
    const std::int64_t left = positions_.XOf(i);
    const std::int64_t right = positions_.XOf(next);
    // The left half of a character belongs to its start, the right half to its end. With a width
    // of 10 the bound is 5, so a distance of 4 gives i and 5 gives next; an odd middle unit goes
    // to the left.
    return x - left < (right - left + 1) / 2 ? i : next;
}

std::int64_t LineEdit::ScrollFor(std::int64_t scroll, std::int64_t width) const
{
    // One pixel more than the text, so that the caret behind the last character has room.
    const std::int64_t used = ToPixels(positions_.Width()) + 1;
    const std::int64_t cx = ToPixels(positions_.XOf(cursor_));
    if (used <= width)
        return 0;
    // Scrolls just far enough to put the caret in the last pixel column: with a width of 100 and
    // the caret at 150 the result is 51, and 150 - 51 = 99.
    if (cx - scroll >= width)
        return cx - width + 1;
    if (cx - scroll < 0 && scroll < used)
        return cx;
    if (used - scroll < width)
        return used - width + 1;
    return std::max<std::int64_t>(0, scroll);
}

} // namespace tamsel::views
