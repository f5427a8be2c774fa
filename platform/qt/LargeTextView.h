#pragma once
// A read-only, word-wrapped text view that lays out only what is on screen,
// for texts of tens of megabytes (the byte listing of a big clipboard is one
// line of some 57 million characters for 16 MiB). The toolkit's text editors
// lay out a whole paragraph at once, which freezes the window for seconds.
//
// The text is kept as the bytes given (UTF-8); a line ends at "\n", and a
// "\r" just before it is part of the line break. A byte listing can be kept
// as its bytes instead (appendListing): its rows are found from the bytes,
// and its text is made only for what is shown, selected or asked for.
// Rows break as platform/TextWrap.h says.
//
// It behaves as a read-only multi-line edit control: a caret; the arrows,
// Home and End (of the row), Page Up and Down, Ctrl with Home and End (of the
// text) and Ctrl with the arrows (by words) move it, and extend the selection
// with Shift; a click places it, a drag selects, a double click selects one
// word (a value of the listing), a triple click the line with its line
// break; select all, and copy of exactly the selection. The screen reader's
// side is LargeTextViewAccessible. Held to this by large_text_view_test.

#include "bytecodes/listing.h"
#include "platform/TextWrap.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsel::qt {

class LargeTextView : public QAbstractScrollArea {
public:
    explicit LargeTextView(QWidget* parent = nullptr);
    ~LargeTextView() override;

    // The whole text (made on each call: for a listing that is tens of
    // megabytes), its length, and parts of it.
    std::string text() const;
    std::size_t size() const { return listing_.size() + tail_.size(); }
    std::string textOf(std::size_t begin, std::size_t end) const;
    char charAt(std::size_t offset) const;
    // Whether every byte is below 128 (one character each); a listing is.
    bool isAscii() const { return ascii_; }

    void setText(std::string text);
    void clear();
    // Appends `line` and a line break (carriage return, line feed).
    void appendLine(std::string line);
    // Appends the byte listing of `bytes` as a line, keeping the bytes. Only
    // an empty view keeps them; otherwise the listing is made and appended.
    void appendListing(std::string bytes);

    // The caret and the selection, from the anchor to the caret.
    std::size_t cursorPosition() const { return cursor_; }
    std::size_t anchorPosition() const { return anchor_; }
    std::size_t selectionStart() const { return std::min(anchor_, cursor_); }
    std::size_t selectionEnd() const { return std::max(anchor_, cursor_); }
    // Both clamped to the text; the caret is scrolled into view.
    void setSelection(std::size_t anchor, std::size_t cursor);
    void selectAll();
    std::string selectedText() const;
    // Puts the selection on the clipboard as text; nothing when it is empty.
    void copy();

    // Wrapped rows of the whole text, and where each one starts and ends
    // (its line break excluded).
    std::size_t rowCount() const { return listingRows_.size() + rows_.size(); }
    std::size_t rowStart(std::size_t row) const;
    std::size_t rowEnd(std::size_t row) const;
    // The row that shows `offset`.
    std::size_t rowOf(std::size_t offset) const;
    // The line that holds `offset`: where it starts, where its line break
    // starts, and where the next line starts.
    std::size_t lineStart(std::size_t offset) const;
    std::size_t lineEnd(std::size_t offset) const;
    std::size_t nextLineStart(std::size_t offset) const;
    std::size_t firstVisibleRow() const;
    std::size_t visibleRows() const;
    // The width available to a row, in pixels.
    int wrapWidth() const;
    // The width of characters [begin, end) as rows measure it.
    int textWidth(std::size_t begin, std::size_t end) const;
    // Where the character at `offset` is drawn, in viewport coordinates
    // (empty when its row is not in view), and the offset nearest a point.
    QRect characterRect(std::size_t offset) const;
    std::size_t offsetAt(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::size_t listingEnd() const { return listing_.size(); }
    void measureFont();
    // Lays out the rows again from the line that holds `offset`.
    void wrapFrom(std::size_t offset);
    void updateScrollBar();
    // Tell screen readers: the whole text is about to go; text came from
    // `from` on.
    void textRemoved();
    void textChanged(std::size_t from);
    std::size_t rowAt(int y) const;
    // The row the caret is drawn on: at a soft break, the end of the row
    // above when the caret came there as to the end of a row.
    std::size_t caretRow() const;
    std::size_t offsetInRow(std::size_t row, int x, bool* atEnd) const;
    int xInRow(std::size_t row, std::size_t offset) const;
    std::size_t nextChar(std::size_t offset) const;
    std::size_t prevChar(std::size_t offset) const;
    std::size_t nextWord(std::size_t offset) const;
    std::size_t prevWord(std::size_t offset) const;
    bool inWord(std::size_t offset) const;
    // Moves the caret; with `mark` the anchor stays.
    void moveCursor(std::size_t offset, bool mark, bool atRowEnd = false);
    void ensureCaretVisible();
    void resetBlink();
    void notifyCaret(std::size_t oldCursor, std::size_t oldAnchor);
    int advance(unsigned char byte) const { return advances_[byte]; }

    // The text: the listing's bytes (empty when there are none), then the
    // rest as given.
    CodeListing listing_;
    std::string tail_;
    bool ascii_ = true;
    // Rows: the listing's, by the index of their first byte, then the rest's,
    // by offset.
    std::vector<std::uint32_t> listingRows_;
    std::vector<std::size_t> rows_{0};
    ByteAdvances advances_{};
    ByteAdvances digitWidths_{}; // of each value's digits in a listing
    int lineHeight_ = 1;
    int ascent_ = 0;
    int wrappedWidth_ = -1;
    std::size_t anchor_ = 0;
    std::size_t cursor_ = 0;
    bool atRowEnd_ = false;
    int goalX_ = -1; // where Up and Down aim, while they repeat
    QBasicTimer blink_;
    bool caretOn_ = false;
    QBasicTimer tripleClick_;
    QPoint tripleClickPos_;
};

} // namespace tamsel::qt
