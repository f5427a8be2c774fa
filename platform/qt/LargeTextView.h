#pragma once
// A read-only, word-wrapped text view that lays out only what is on screen,
// for texts of tens of megabytes (the byte listing of a big clipboard is one
// line of some 57 million characters for 16 MiB). The toolkit's text editors
// lay out a whole paragraph at once, which freezes the window for seconds.
//
// The text is kept as the bytes given (UTF-8); a line ends at "\n", and a
// "\r" just before it is part of the line break. Wrapping breaks after
// spaces, and inside a word only where the word alone is wider than the view.
// The user can select with the mouse or keyboard, select all and copy.

#include <QAbstractScrollArea>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::qt {

class LargeTextView : public QAbstractScrollArea {
public:
    explicit LargeTextView(QWidget* parent = nullptr);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    void clear();
    // Appends `line` and a line break (carriage return, line feed).
    void appendLine(std::string line);

    void selectAll();
    std::string selectedText() const;
    // Puts the selection on the clipboard as text; nothing when it is empty.
    void copy();

    // Wrapped rows of the whole text, and where each one starts.
    std::size_t rowCount() const { return rowStarts_.size(); }
    std::size_t rowStart(std::size_t row) const { return rowStarts_[row]; }
    // The width available to a row, in pixels.
    int wrapWidth() const;
    // The width of text_[begin, end) as rows measure it.
    int textWidth(std::size_t begin, std::size_t end) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void measureFont();
    // Lays out the rows again from the line that holds `offset`.
    void wrapFrom(std::size_t offset);
    void wrapLine(std::size_t begin, std::size_t end, int width);
    void updateScrollBar();
    // End of row `row`'s text, line break excluded.
    std::size_t rowTextEnd(std::size_t row) const;
    std::size_t rowAt(int y) const;
    std::size_t offsetAt(const QPoint& pos) const;
    int advance(unsigned char byte) const { return advances_[byte]; }
    std::size_t selectionBegin() const { return std::min(anchor_, cursor_); }
    std::size_t selectionEnd() const { return std::max(anchor_, cursor_); }

    std::string text_;
    std::vector<std::size_t> rowStarts_{0};
    std::array<int, 256> advances_{};
    int lineHeight_ = 1;
    int ascent_ = 0;
    int wrappedWidth_ = -1;
    std::size_t anchor_ = 0;
    std::size_t cursor_ = 0;
};

} // namespace tamsel::qt
