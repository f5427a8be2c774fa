#pragma once
// A single-line text entry that stays responsive with megabytes of text (a
// pasted list of a million byte codes). The toolkit's line edit lays out and
// draws the whole line on every repaint, which for 4 MB takes most of a
// second, and the blinking caret repaints twice a second.
//
// This one is an adapter over the line entry's model (views/LineEdit.h),
// which keeps the text as UTF-8 with a coarse index of pixel positions and
// the undo history; it lays out only the characters in view. Otherwise it
// behaves like the toolkit's line edit: the same frame and size, keys and
// word moves, a step over what is drawn as one character, mouse (double
// click a word, triple click all), clipboard, input methods and context
// menu; Enter and Escape go to the window. Positions in its interface are
// UTF-16 units, as the toolkit counts. Held to that by large_line_edit_test,
// which gives the same keys to the toolkit's line edit and compares. The
// screen reader's side is LargeLineEditAccessible.

#include "views/LineEdit.h"

#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QStyleOptionFrame;
class QTextLayout;

namespace tamsel::qt {

class LargeLineEdit : public QWidget {
public:
    explicit LargeLineEdit(QWidget* parent = nullptr);
    ~LargeLineEdit() override;

    // The text as UTF-8. Setting it clears the undo history and puts the
    // caret at the end, as the toolkit's line edit does.
    std::string text() const;
    void setText(std::string_view text);
    void clear();
    // The length and a range of the text in UTF-16 units, the positions
    // below.
    qsizetype length() const { return Units(model_.Text().size()); }
    QString textRange(qsizetype from, qsizetype to) const;

    qsizetype cursorPosition() const { return Units(model_.Cursor()); }
    void setCursorPosition(qsizetype pos);
    bool hasSelectedText() const { return model_.HasSelection(); }
    qsizetype selectionStart() const { return Units(model_.SelectionStart()); }
    qsizetype selectionEnd() const { return Units(model_.SelectionEnd()); }
    std::string selectedText() const;
    // Selects `length` units from `start`; the caret goes to the far end.
    void setSelection(qsizetype start, qsizetype length);
    void selectAll();
    void deselect();
    // Replaces the selection (or inserts at the caret) as typing would.
    void insert(std::string_view text);

    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const { return model_.CanUndo(); }
    bool isRedoAvailable() const { return model_.CanRedo(); }

    // Pixels of text scrolled off to the left, and the characters [first,
    // last) at least partly in view.
    std::int64_t scrollOffset() const { return hscroll_; }
    std::pair<qsizetype, qsizetype> visibleRange() const;
    // Where the character at `pos` is drawn, in widget coordinates (empty
    // when it is out of view), and the position nearest a point.
    QRect characterRect(qsizetype pos) const;
    qsizetype positionAtPoint(const QPoint& point) const { return Units(xToPos(point.x())); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The characters laid out for painting and hit testing: the bytes
    // [begin, end), whose text in the layout starts at UTF-16 unit `units`.
    struct Window {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t units = 0;
        int x = 0; // widget x of the window's first character
        int y = 0; // widget y of the top of the laid-out line
        std::unique_ptr<QTextLayout> layout;
        // The layout's cursor index of a byte position in the window.
        int index(const views::LineEdit& model, std::size_t pos) const
        {
            return static_cast<int>(model.Utf16Offset(pos) - units);
        }
    };

    // UTF-16 units and byte positions.
    qsizetype Units(std::size_t pos) const { return static_cast<qsizetype>(model_.Utf16Offset(pos)); }
    std::size_t Bytes(qsizetype units) const
    {
        return model_.PositionOfUtf16(static_cast<std::size_t>(std::clamp<qsizetype>(units, 0, length())));
    }
    QString Slice(std::size_t from, std::size_t to) const;

    void initStyleOption(QStyleOptionFrame* option) const;
    QRect lineRect() const;
    Window window() const;
    int cursorWidth() const;
    QRect caretRect() const;

    void measureFont();
    void adjustScroll();
    std::size_t xToPos(int x) const;
    std::size_t charStep(std::string_view text, std::size_t pos, bool forward) const;

    // Caret movement, in bytes.
    void moveCursor(std::size_t pos, bool mark);
    void selectWordAt(std::size_t pos);

    // Editing.
    void insertText(const QString& text);
    void del();
    void copyTo(int mode) const;

    void textChanged();
    void notifyAccessible();
    void resetBlink();
    void updateCaret();

    views::LineEdit model_{views::TextEncoding::Utf8};
    std::int64_t hscroll_ = 0;

    QBasicTimer blink_;
    bool caretOn_ = false;
    QPoint tripleClickPos_;
    QBasicTimer tripleClick_;
};

} // namespace tamsel::qt
