#pragma once
// The model of a single-line text entry that stays responsive with
// megabytes of text (a pasted list of a million byte codes), free of any
// toolkit: the text as the system's 8-bit bytes, the caret and the
// selection, character and word moves, the editing rules, the undo history
// (EditHistory), the positions along the line (LinePositions, with widths
// from the toolkit's side), and the table of keys such an entry answers.
// The toolkit's side draws the characters in view, takes the mouse, the
// clipboard and input methods, and turns its keys into LineEditKey.

#include "views/EditHistory.h"
#include "views/LinePositions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::views {

// What a key asks of the entry (LineEditKeyCommand). Copy, Cut and Paste
// need the clipboard, which the toolkit's side holds: the model leaves them
// to it.
enum class LineEditCommand {
    MovePreviousChar, SelectPreviousChar, MoveNextChar, SelectNextChar,
    MovePreviousWord, SelectPreviousWord, MoveNextWord, SelectNextWord,
    MoveToStart, SelectToStart, MoveToEnd, SelectToEnd,
    Backspace, Delete, DeleteStartOfWord, DeleteEndOfWord,
    SelectAll, Undo, Redo, Copy, Cut, Paste,
};

// The keys of the table, as the toolkit's side names them: a letter key is
// its capital letter.
enum class LineEditKey { Left, Right, Home, End, Backspace, Delete, Insert, Letter };

struct LineEditKeyPress {
    LineEditKey key;
    char letter = 0; // 'A' to 'Z' for LineEditKey::Letter
    bool shift = false;
    bool ctrl = false;
};

// The command of a key, or none when the entry leaves the key to others
// (typed characters come separately, as text).
std::optional<LineEditCommand> LineEditKeyCommand(const LineEditKeyPress& press);

class LineEdit {
public:
    explicit LineEdit(TextEncoding encoding);
    LineEdit(const LineEdit&) = delete; // the positions refer to the text
    LineEdit& operator=(const LineEdit&) = delete;

    const std::string& Text() const { return text_; }
    // Setting the text clears the undo history and puts the caret at the end.
    void SetText(std::string text);
    // Empties the entry as an edit that can be undone.
    void Clear();

    std::size_t Cursor() const { return cursor_; }
    std::size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return cursor_ != anchor_; }
    std::size_t SelectionStart() const { return cursor_ < anchor_ ? cursor_ : anchor_; }
    std::size_t SelectionEnd() const { return cursor_ < anchor_ ? anchor_ : cursor_; }
    std::string SelectedText() const;
    // The anchor stays and the caret goes to `cursor` (both clamped).
    void SetSelection(std::size_t anchor, std::size_t cursor);
    // The caret to `pos`; with `mark` the selection extends to it. Starts a
    // new undo step.
    void MoveCursor(std::size_t pos, bool mark);
    void SelectAll();
    void Deselect() { anchor_ = cursor_; }
    // The word around `pos` (a double click).
    void SelectWordAt(std::size_t pos);

    // Where a character step from `pos` ends, forward or back: by default one
    // character of the encoding; a toolkit may step by what it draws as one
    // (a letter with its marks).
    using CharStep = std::function<std::size_t(std::string_view text, std::size_t pos, bool forward)>;
    void SetCharStep(CharStep step) { charStep_ = std::move(step); }
    std::size_t NextCharPos(std::size_t pos) const;
    std::size_t PrevCharPos(std::size_t pos) const;
    std::size_t NextWordPos(std::size_t pos) const;
    std::size_t PrevWordPos(std::size_t pos) const;

    // Typing: replaces the selection or goes in at the caret.
    void Insert(std::string_view text);
    // A paste: as typing, but an undo step of its own.
    void Paste(std::string_view text);
    // Replaces [from, to) (an input method's commit).
    void Replace(std::size_t from, std::size_t to, std::string_view with);
    void Backspace();
    void Delete();
    void RemoveSelection();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();

    // Runs a key's command; false for Copy, Cut and Paste, which are the
    // caller's (Cut: copy SelectedText(), then RemoveSelection()).
    bool Run(LineEditCommand command);

    // Offsets in UTF-16 units, for toolkits that count so (UTF-8 text only;
    // kept from EnableUtf16Offsets on): the unit offset of a byte position,
    // and the start of the character holding a unit offset.
    void EnableUtf16Offsets();
    std::size_t Utf16Offset(std::size_t pos) const;
    std::size_t PositionOfUtf16(std::size_t offset) const;
    std::size_t Utf16Length() const { return Utf16Offset(text_.size()); }

    // Positions along the line, in 1/64 pixel.
    LinePositions& Positions() { return positions_; }
    const LinePositions& Positions() const { return positions_; }
    // The position nearest x (a click).
    std::size_t NearestPosition(std::int64_t x) const;
    // The horizontal scroll, in pixels, that keeps the caret in a view
    // `width` pixels wide, from the present one: only as far as needed, and
    // no empty room on the right once the text is wider than the view.
    std::int64_t ScrollFor(std::int64_t scroll, std::int64_t width) const;

private:
    void ReplaceRange(std::size_t from, std::size_t to, std::string_view with);
    void ApplyEdit(std::size_t pos, std::size_t removedLength, std::string_view inserted);
    bool IsSpace(std::size_t i) const;
    std::size_t PrevCodePoint(std::size_t pos) const;
    void Reindex(std::size_t pos);

    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    LinePositions positions_;
    std::unique_ptr<LinePositions> utf16_; // UTF-16 units as positions
    CharStep charStep_;
    EditHistory history_;
};

} // namespace tamsel::views
