#pragma once
// A single-line text entry that stays responsive with megabytes of text (a
// pasted list of a million byte codes). The toolkit's line edit lays out and
// draws the whole line on every repaint, which for 4 MB takes most of a
// second, and the blinking caret repaints twice a second.
//
// This one keeps the text as UTF-16 with a coarse index of pixel positions
// (LinePositions) and lays out only the characters in view. Otherwise it
// behaves like the toolkit's line edit: the same frame and size, keys and
// word moves, undo grouping (EditHistory), mouse (double click a word,
// triple click all), clipboard, input methods and context menu; Enter and
// Escape go to the window. Held to that by large_line_edit_test, which gives
// the same keys to the toolkit's line edit and compares. The screen reader's
// side is LargeLineEditAccessible.

#include "platform/qt/EditHistory.h"
#include "platform/qt/LinePositions.h"

#include <QBasicTimer>
#include <QPoint>
#include <QString>
#include <QWidget>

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
    // The text as kept; positions below are in its UTF-16 units.
    const QString& qtext() const { return text_; }

    qsizetype cursorPosition() const { return cursor_; }
    void setCursorPosition(qsizetype pos);
    bool hasSelectedText() const { return cursor_ != anchor_; }
    qsizetype selectionStart() const { return std::min(cursor_, anchor_); }
    qsizetype selectionEnd() const { return std::max(cursor_, anchor_); }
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
    bool isUndoAvailable() const { return history_.canUndo(); }
    bool isRedoAvailable() const { return history_.canRedo(); }

    // Pixels of text scrolled off to the left, and the characters [first,
    // last) at least partly in view.
    std::int64_t scrollOffset() const { return hscroll_; }
    std::pair<qsizetype, qsizetype> visibleRange() const;
    // Where the character at `pos` is drawn, in widget coordinates (empty
    // when it is out of view), and the position nearest a point.
    QRect characterRect(qsizetype pos) const;
    qsizetype positionAtPoint(const QPoint& point) const { return xToPos(point.x()); }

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
    // The characters laid out for painting and hit testing.
    struct Window {
        qsizetype begin = 0;
        qsizetype end = 0;
        int x = 0; // widget x of the window's first character
        int y = 0; // widget y of the top of the laid-out line
        std::unique_ptr<QTextLayout> layout;
    };

    void initStyleOption(QStyleOptionFrame* option) const;
    QRect lineRect() const;
    Window window() const;
    int cursorWidth() const;
    QRect caretRect() const;

    // Positions along the line, in 1/64 pixel (LinePositions).
    void measureFont();
    int advanceAt(qsizetype i) const { return positions_.advanceAt(i); }
    void reindexFrom(qsizetype pos) { positions_.reindexFrom(pos); }
    std::int64_t xOf(qsizetype pos) const { return positions_.xOf(pos); }
    qsizetype positionAt(std::int64_t x) const { return positions_.positionAt(x); } // the character under x
    qsizetype nearestPosition(std::int64_t x) const;
    std::int64_t textWidth() const { return positions_.width(); }
    void adjustScroll();
    qsizetype xToPos(int x) const;

    // Caret movement.
    qsizetype nextCharPos(qsizetype pos) const;
    qsizetype prevCharPos(qsizetype pos) const;
    qsizetype nextWordPos(qsizetype pos) const;
    qsizetype prevWordPos(qsizetype pos) const;
    void moveCursor(qsizetype pos, bool mark);
    void selectWordAt(qsizetype pos);

    // Editing.
    void replace(qsizetype from, qsizetype to, const QString& with);
    void insertText(const QString& text);
    void removeSelection();
    void backspace();
    void del();
    void separate() { history_.separate(); }
    void applyEdit(qsizetype pos, qsizetype removedLength, const QString& inserted);
    void copyTo(int mode) const;

    void textChanged();
    void notifyAccessible();
    void resetBlink();
    void updateCaret();

    QString text_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    std::int64_t hscroll_ = 0;

    LinePositions positions_{text_};
    EditHistory history_;

    QBasicTimer blink_;
    bool caretOn_ = false;
    QPoint tripleClickPos_;
    QBasicTimer tripleClick_;
};

} // namespace tamsel::qt
