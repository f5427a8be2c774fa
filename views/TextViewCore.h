#pragma once
// The read-only, word-wrapped text view of our own, without a toolkit: its
// text, rows, caret and selection, the keys and clicks that move them, where
// things are drawn, and what a screen reader asks. Each platform's view is
// an adapter over it: it turns the toolkit's events into the calls below,
// paints the rows RowsInView gives, keeps its scroll bar and caret where
// the core says, and answers its accessibility bridge from the queries.
//
// It exists for texts of tens of megabytes (the byte listing of a 16 MiB
// clipboard is one line of some 57 million characters), which the
// toolkits' editors lay out whole and freeze on. Only rows are found for
// the whole text; text is made only for what is shown, selected or asked
// for. The text is a content given whole (views/TextContent.h: a byte
// listing kept as its bytes, say), which the core does not know more of,
// followed by the lines added to the view, kept as they are (PlainText).
//
// Offsets count bytes of the text. A line ends at "\n", and a "\r" just
// before it belongs to the line break (TextLines.h). Rows of the lines break
// as views/TextWrap.h says. Geometry is in the adapter's pixels, from the
// top-left corner of the area the text is drawn in, margins included.

#include "views/PlainText.h"
#include "views/TextContent.h"
#include "views/TextWrap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsel::views {

// How the bytes of the text make characters.
enum class Encoding {
    Utf8,       // a character is a lead byte and its continuation bytes
    SingleByte, // every byte is a character (an 8-bit code page)
};

// The keys the view takes; the adapter maps its toolkit's codes to these.
enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, A, C, Insert, Other };

// What a key does.
enum class Command {
    None, // not the view's: the key goes on to the window (Tab, Enter, Esc...)
    CharLeft,
    CharRight,
    WordLeft,
    WordRight,
    RowStart,
    RowEnd,
    RowUp,
    RowDown,
    PageUp,
    PageDown,
    TextStart,
    TextEnd,
    SelectAll,
    Copy,
};

struct Binding {
    Command command = Command::None;
    bool extend = false; // the anchor stays: the selection grows or shrinks
};

// The key table of a read-only multi-line edit control: the arrows, Home and
// End (of the row), Page Up and Down, with Ctrl Home and End (of the text)
// and Left and Right (by words), each extending the selection with Shift;
// Ctrl+A selects all, Ctrl+C and Ctrl+Insert copy.
Binding KeyBinding(Key key, bool ctrl, bool shift);

struct Point {
    int x = 0;
    int y = 0;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Counts presses that follow each other within the system's double-click
// time and distance: 1, 2 (a double click), 3 (a triple click), then 1
// again. Toolkits tell double clicks themselves; they know a triple click
// only from a press soon after one.
class ClickCounter {
public:
    void SetLimits(long long intervalMs, int distance);
    int Press(long long timeMs, Point at);
    // A press the toolkit told as the second of a double click.
    int DoublePress(long long timeMs, Point at);
    void Reset() { count_ = 0; }

private:
    long long interval_ = 500;
    int distance_ = 4;
    long long last_ = 0;
    Point at_;
    int count_ = 0;
};

// What the program offers for a view's lines: an item its context menu shows
// before its own (the caption for a line, "" for no item, and what it does),
// and the tooltip of a line under the pointer ("" for none).
struct LineHooks {
    std::function<std::string(int line)> menuCaption;
    std::function<void(int line)> menuRun;
    std::function<std::string(int line)> hint;
    // An item for the whole view, after the line's ("" for none).
    std::string viewCaption;
    std::function<void()> viewRun;
};

// What the core tells its adapter.
class TextViewHost {
public:
    virtual ~TextViewHost() = default;
    // Something shown changed: paint again.
    virtual void Repaint() = 0;
    // The rows, the first row in view or the room changed: the scroll bar.
    virtual void ScrollChanged() = 0;
    // The caret or the anchor moved (from the given places).
    virtual void SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor) = 0;
    // The whole text is about to go (it can still be read), and text came
    // from `from` on.
    virtual void TextRemoving() {}
    virtual void TextInserted(std::size_t from) { (void)from; }
    // The user asked to copy `text` (the selection, never empty).
    virtual void Copy(std::string text) = 0;
};

class TextViewCore {
public:
    // Space between the area's edges and the text, as the toolkits' edits keep.
    static constexpr int kMargin = 2;

    TextViewCore(TextViewHost& host, Encoding encoding);
    ~TextViewCore();
    TextViewCore(const TextViewCore&) = delete;
    TextViewCore& operator=(const TextViewCore&) = delete;

    // --- The text -------------------------------------------------------------

    std::size_t Size() const { return HeadEnd() + tail_.Size(); }
    // The whole text (made on each call: tens of megabytes for a listing).
    std::string Text() const { return TextOf(0, Size()); }
    std::string TextOf(std::size_t begin, std::size_t end) const;
    char CharAt(std::size_t offset) const;
    // Whether every byte is below 128; a listing is.
    bool IsAscii() const { return (!head_ || head_->IsAscii()) && tail_.IsAscii(); }
    Encoding GetEncoding() const { return encoding_; }

    void SetText(std::string text);
    void Clear() { SetText({}); }
    // Adds `line` as TextLines.h says (after a line break, and followed by
    // one). A huge line given to an empty view is kept, not copied.
    void AppendLine(std::string line);
    // The same for each of `lines` in turn, with the rows found (and the
    // host told) once for them all.
    void AppendLines(const std::vector<std::string>& lines);
    // Adds the lines of `content`, kept as it is when the view is empty;
    // otherwise its text is made and added as lines are.
    void AppendContent(std::unique_ptr<TextContent> content);
    // The content given whole, or null when the text is only lines added.
    const TextContent* Content() const { return head_.get(); }

    // The lines, as TLines counts them.
    int LineCount() const;
    std::string Line(int index) const;
    // The index of the line that holds `offset`, or -1 past the last line
    // (at the end of a text that ends in a line break).
    int LineIndexOf(std::size_t offset) const;

    // --- Rows and geometry ----------------------------------------------------

    // The advance of every byte (continuation bytes of UTF-8 zero) and the
    // height and ascent of a row; then the rows are found again.
    void SetMetrics(const ByteAdvances& advances, int lineHeight, int ascent);
    // The area the text is drawn in (margins included, any scroll bar not).
    void SetArea(int width, int height);
    int WrapWidth() const;
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }

    std::size_t RowCount() const { return HeadRows() + tail_.RowCount(); }
    std::size_t RowStart(std::size_t row) const;
    // Where the row's text ends, its line break excluded.
    std::size_t RowEnd(std::size_t row) const;
    std::size_t RowOf(std::size_t offset) const;
    // The line that holds `offset`: where it starts, where its line break
    // starts, and where the next line starts.
    std::size_t LineStart(std::size_t offset) const;
    std::size_t LineEnd(std::size_t offset) const;
    std::size_t NextLineStart(std::size_t offset) const;
    // The width of [begin, end) as rows measure it.
    int TextWidth(std::size_t begin, std::size_t end) const;

    // Scrolling, in rows.
    std::size_t TopRow() const { return top_; }
    std::size_t VisibleRows() const;
    std::size_t LastTopRow() const;
    void ScrollTo(long long row);
    void ScrollBy(long long rows) { ScrollTo(static_cast<long long>(top_) + rows); }

    // Hit testing: the offset nearest a point (and whether it is the end of
    // its row), and where the character at `offset` is drawn (empty when
    // its row is not in view).
    std::size_t OffsetAt(Point at, bool* atRowEnd = nullptr) const;
    Box CharacterBox(std::size_t offset) const;
    // The line whose row is under `at`, or -1 where there is none (above or
    // below the rows, or past the end of the text).
    int LineAt(Point at) const;

    // --- Caret and selection --------------------------------------------------

    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    std::size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // Both clamped to the text; the caret is scrolled into view.
    void SetSelection(std::size_t anchor, std::size_t caret);
    // The view stays where it is, as in the toolkits' editors.
    void SelectAll();
    std::string SelectedText() const { return TextOf(SelectionStart(), SelectionEnd()); }
    // Hands the selection to the host's Copy; nothing when it is empty.
    void CopySelection();
    // Where the caret is drawn: one pixel wide, a row high; empty when its
    // row is not in view.
    Box CaretBox() const;

    // --- Input ------------------------------------------------------------------

    // A key with its modifiers; false when the key is not the view's.
    bool KeyDown(Key key, bool ctrl, bool shift);
    void Perform(Binding binding);
    // A left-button press, the `clicks`-th in a row (ClickCounter): one
    // places the caret (Shift extends), two select the word, three the line
    // and its line break.
    void Press(Point at, bool shift, int clicks);
    // The pointer moved with the button down: the selection follows it, and
    // the view scrolls a row when it is above or below the area.
    void Drag(Point at);
    // Where a context menu opened from the keyboard appears.
    Point MenuPoint() const;
    // --- The program's offers for lines (LineHooks) ----------------------------
    void SetLineHooks(LineHooks hooks) { lineHooks_ = std::move(hooks); }
    // The line a context menu is about: from the keyboard (no pointer) the
    // caret's; from the mouse the one under the pointer, the caret staying
    // where it is, as edit controls keep it on a right click. -1 for none.
    int MenuLine(const Point* pointer) const { return pointer != nullptr ? LineAt(*pointer) : LineIndexOf(caret_); }
    // "" when there is no item, or no tooltip, for `line`.
    std::string LineMenuCaption(int line) const;
    void RunLineMenu(int line) const;
    std::string LineHint(int line) const;
    const std::string& ViewMenuCaption() const { return lineHooks_.viewCaption; }
    void RunViewMenu() const
    {
        if (lineHooks_.viewRun)
            lineHooks_.viewRun();
    }

    // --- Painting ----------------------------------------------------------------

    struct Run {
        std::string text;
        int x = 0;
        int width = 0;
        bool selected = false;
    };
    struct PaintedRow {
        int y = 0; // the row's top
        std::vector<Run> runs;
    };
    // The rows in view, each cut where the selection starts and ends.
    std::vector<PaintedRow> RowsInView() const;

    // --- What a screen reader asks ----------------------------------------------

    enum class Unit { Char, Word, Row, Line, All };
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    // The character, word (a run of characters other than spaces and line
    // breaks, or a run of spaces), row as shown, line with its line break,
    // or the whole text, that holds `offset`.
    Span SpanAt(std::size_t offset, Unit unit) const;
    // The piece at, before or after `offset`, as screen readers ask for
    // them; at the end of the text "at" means the last piece. False when
    // there is none.
    bool PieceAt(std::size_t offset, Unit unit, Span& piece) const;
    bool PieceBefore(std::size_t offset, Unit unit, Span& piece) const;
    bool PieceAfter(std::size_t offset, Unit unit, Span& piece) const;
    // How much of the text a reader gets as the control's value; the rest
    // it reads through the text queries.
    static constexpr std::size_t kValueLimit = 65536;

private:
    std::size_t HeadEnd() const { return head_ ? head_->Size() : 0; }
    std::size_t HeadRows() const { return head_ ? head_->RowCount() : 0; }
    void Measure(const ByteAdvances& advances, int lineHeight, int ascent);
    void WrapFrom(std::size_t offset);
    std::size_t RowAtY(int y) const;
    std::size_t CaretRow() const;
    std::size_t OffsetInRow(std::size_t row, int x, bool* atEnd) const;
    int XInRow(std::size_t row, std::size_t offset) const;
    std::size_t NextChar(std::size_t offset) const;
    std::size_t PrevChar(std::size_t offset) const;
    std::size_t NextWord(std::size_t offset) const;
    std::size_t PrevWord(std::size_t offset) const;
    bool InWord(std::size_t offset) const;
    bool IsContinuationAt(std::size_t offset) const;
    void MoveCaret(std::size_t offset, bool extend, bool atRowEnd = false);
    void Select(std::size_t anchor, std::size_t caret);
    void EnsureCaretVisible();
    int Advance(char byte) const { return advances_[static_cast<unsigned char>(byte)]; }

    TextViewHost& host_;
    Encoding encoding_;
    LineHooks lineHooks_;
    // The text, and its rows: the content given whole (none when there is
    // none), then the lines added, after it.
    std::unique_ptr<TextContent> head_;
    PlainText tail_;
    ByteAdvances advances_{};
    int lineHeight_ = 1;
    int ascent_ = 0;
    int areaWidth_ = 1;
    int areaHeight_ = 1;
    int wrappedWidth_ = -1;
    std::size_t top_ = 0;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    bool atRowEnd_ = false; // the caret came to a soft break as to the end of the row above
    int goalX_ = -1;        // where Up and Down aim while they repeat
};

} // namespace tamsel::views
