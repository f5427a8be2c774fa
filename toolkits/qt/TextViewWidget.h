#pragma once
// The read-only view of our own on Qt: an adapter over the views' core
// (views/TextViewCore.h), which holds the text, rows, caret, selection, key
// table and clicks. This widget turns the toolkit's events into the core's
// calls, paints the rows the core gives, keeps the scroll bar at the core's
// first row, blinks the caret where the core puts it, offers the context
// menu (the program's item for a line, if any, then Copy, Select All)
// and the program's tooltip of a line (views::LineHooks) and speaks to screen readers (TextViewAccessible).
// A copy goes through the program's clipboard (CopyToClipboard), so that it
// is served, and outlives the program, as Set!'s text is.

#include "views/TextViewCore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <cstddef>
#include <string>

namespace tamsel::qt {

class TextViewWidget : public QAbstractScrollArea, private views::TextViewHost {
public:
    explicit TextViewWidget(QWidget* parent = nullptr);
    ~TextViewWidget() override;

    views::TextViewCore& core() { return core_; }
    const views::TextViewCore& core() const { return core_; }

    // Where the character at `offset` is drawn, in viewport coordinates
    // (empty when its row is not in view).
    QRect characterRect(std::size_t offset) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    // views::TextViewHost
    void Repaint() override;
    void ScrollChanged() override;
    void SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor) override;
    void TextRemoving() override;
    void TextInserted(std::size_t from) override;
    void Copy(std::string text) override;

    void measureFont();
    // Gives the core the room for rows: from the frame rather than the
    // viewport, which gets its size only when first shown, while the text
    // usually arrives before.
    void syncArea();
    void press(QMouseEvent* event, bool isDouble);
    void resetBlink();

    views::TextViewCore core_;
    views::ClickCounter clicks_;
    QBasicTimer blink_;
    bool caretOn_ = false;
    bool syncingBar_ = false;
};

} // namespace tamsel::qt
