// The read-only view on Qt, over the views' core; see TextViewWidget.h.

#include "toolkits/qt/TextViewWidget.h"

#include "framework/ClipboardText.h"
#include "toolkits/qt/TextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

namespace tamsel::qt {

namespace {

// Texts up to this many bytes are sent along with the events that tell
// screen readers of a change.
constexpr std::size_t kAnnouncedText = 65536;

// Joins Qt's scroll area to the views' core, which holds the text, caret, selection and scroll
// position. Mouse, key and menu events are turned into core calls; the core calls back through
// Repaint, ScrollChanged, SelectionChanged, the text notices and Copy. Painting asks the core for
// the rows in view and draws them. The core measures nothing itself: measureFont and syncArea must
// hand it the font and the area whenever they change. Strings from the core are UTF-8 and are
// converted here just before Qt needs them.
QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The platform's shortcuts are tried before the plain key codes, since a letter alone would fall
// through to Other. Modifiers are not part of the result; keyPressEvent passes them separately.
views::Key KeyOf(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll))
        return views::Key::A;
    // Copy can have several bindings: Ctrl+Insert stays Insert, while Ctrl+C becomes C.
    if (event->matches(QKeySequence::Copy))
        return event->key() == Qt::Key_Insert ? views::Key::Insert : views::Key::C;
    switch (event->key()) {
    case Qt::Key_Left: return views::Key::Left;
    case Qt::Key_Right: return views::Key::Right;
    case Qt::Key_Up: return views::Key::Up;
    case Qt::Key_Down: return views::Key::Down;
    case Qt::Key_Home: return views::Key::Home;
    case Qt::Key_End: return views::Key::End;
    case Qt::Key_PageUp: return views::Key::PageUp;
    case Qt::Key_PageDown: return views::Key::PageDown;
    case Qt::Key_Insert: return views::Key::Insert;
    default: return views::Key::Other;
    }
}

// Milliseconds on a monotonic clock that starts at the first call, so only the difference between
// two results has a meaning.
long long Now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

TextViewWidget::TextViewWidget(QWidget* parent) : QAbstractScrollArea(parent), core_(*this, views::Encoding::Utf8)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The bar counts in rows, not pixels, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    // Font and area go to the core here, so that it has metrics before any text is shown.
    measureFont();
    syncArea();
    InstallTextViewAccessible();
}

TextViewWidget::~TextViewWidget() = default;

QRect TextViewWidget::characterRect(std::size_t offset) const
{
    // The box is in viewport coordinates; an empty one becomes a null QRect, which the accessible
    // side checks for before mapping to the screen.
    const views::Box box = core_.CharacterBox(offset);
    return box.Empty() ? QRect() : QRect(box.x, box.y, box.width, box.height);
}

// --- What the core asks of the widget ---------------------------------------------

void TextViewWidget::Repaint()
{
    // Only asks for a repaint: Qt merges repeated requests, and paintEvent reads the core's state
    // when it runs.
    viewport()->update();
}

void TextViewWidget::ScrollChanged()
{
    QScrollBar* bar = verticalScrollBar();
    // setRange and setValue can call scrollContentsBy at once. If the bar stands at 90 and the
    // range shrinks to 60 while the core's top row is 50, setRange first clamps the bar to 60;
    // without the flag that passing value would scroll the core away from 50.
    syncingBar_ = true;
    bar->setRange(0, static_cast<int>(std::min<std::size_t>(core_.LastTopRow(), INT_MAX)));
    bar->setPageStep(static_cast<int>(core_.VisibleRows()));
    bar->setValue(static_cast<int>(std::min<std::size_t>(core_.TopRow(), INT_MAX)));
    syncingBar_ = false;
}

void TextViewWidget::scrollContentsBy(int, int)
{
    // A move by the user is passed on to the core; one made by ScrollChanged came from the core
    // and only needs the repaint.
    if (!syncingBar_)
        core_.ScrollTo(verticalScrollBar()->value());
    viewport()->update();
}

void TextViewWidget::SelectionChanged(std::size_t oldCaret, std::size_t oldAnchor)
{
    // Restarts the blink with the caret on, so that it stays visible while it is being moved.
    resetBlink();
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* acc = QAccessible::queryAccessibleInterface(this);
    QAccessibleTextInterface* text = acc != nullptr ? acc->textInterface() : nullptr;
    if (text == nullptr)
        return;
    // Offsets as the text interface counts them.
    const int caret = text->cursorPosition();
    // The arguments hold the state before the change, the core already the new one. Extending a
    // selection moves the caret and sends both events; dropping one by bringing only the anchor to
    // the caret sends just the selection event.
    if (core_.Caret() != oldCaret) {
        QAccessibleTextCursorEvent event(this, caret);
        QAccessible::updateAccessibility(&event);
    }
    // Without a selection the range sent is empty and lies at the caret, which tells readers that
    // an earlier selection is gone.
    if (core_.Caret() != oldCaret || core_.Anchor() != oldAnchor) {
        int start = caret;
        int end = caret;
        if (text->selectionCount() > 0)
            text->selection(0, &start, &end);
        QAccessibleTextSelectionEvent event(this, start, end);
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    }
}

void TextViewWidget::TextRemoving()
{
    // Has to run while the core still holds the old text, because the event carries it. An empty
    // text has nothing to report, and one above the limit is left out.
    if (!QAccessible::isActive() || core_.Size() == 0 || core_.Size() > kAnnouncedText)
        return;
    QAccessibleTextRemoveEvent event(this, 0, Utf8(core_.Text()));
    QAccessible::updateAccessibility(&event);
}

void TextViewWidget::TextInserted(std::size_t from)
{
    // The argument is the byte offset where the new text starts; when it equals the size, nothing
    // was added.
    if (!QAccessible::isActive() || from == core_.Size())
        return;
    // Readers are told what came, when it is short; of a big text only that
    // the view changed (they ask for the parts they want).
    if (core_.Size() > kAnnouncedText) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // The event wants a position in UTF-16 units, so the text before the new part is converted and
    // its length taken: after "aЖ", 3 bytes, the position is 2. The limit above is on the whole
    // text, which bounds this conversion too.
    QAccessibleTextInsertEvent event(this, static_cast<int>(Utf8(core_.TextOf(0, from)).size()),
                                     Utf8(core_.TextOf(from, core_.Size())));
    QAccessible::updateAccessibility(&event);
}

void TextViewWidget::Copy(std::string text)
{
    CopyToClipboard(text);
}

// --- The toolkit's side ---------------------------------------------------------------

void TextViewWidget::measureFont()
{
    const QFontMetrics fm(font());
    // One advance per byte value; the braces set all to zero, and control characters other than
    // the tab keep that.
    ByteAdvances advances{};
    for (int b = 32; b < 128; ++b)
        advances[static_cast<std::size_t>(b)] = fm.horizontalAdvance(QChar(b));
    advances['\t'] = 4 * fm.horizontalAdvance(QChar(' '));
    // Continuation bytes of UTF-8 take no room; a lead byte takes that of a
    // wide letter, so that a row of other scripts never runs past the edge.
    const int wide = fm.horizontalAdvance(QChar(0x0416));
    for (std::size_t b = 0xC0; b < 0x100; ++b)
        advances[b] = wide;
    core_.SetMetrics(advances, fm.height(), fm.ascent());
}

void TextViewWidget::syncArea()
{
    // The width is worked out from the widget and the bar's size hint, not read from the viewport,
    // so it does not depend on whether Qt has laid the bar out yet: 300 inside the frame with a
    // bar of 14 gives 286. At least 1 is passed, even when the widget is narrower than its bar.
    const int bar =
        verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    core_.SetArea(std::max(1, contentsRect().width() - bar), contentsRect().height());
}

void TextViewWidget::paintEvent(QPaintEvent*)
{
    // The room for rows changes with the scroll bar's policy too.
    syncArea();
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.brush(QPalette::Base));
    // Without focus the selection stays visible, but in the palette's inactive colours.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int lineHeight = core_.LineHeight();
    for (const views::TextViewCore::PaintedRow& row : core_.RowsInView()) {
        // A row comes in runs, split where the selection begins or ends. The highlight has to be
        // filled before the text of its run is drawn over it.
        for (const views::TextViewCore::Run& run : row.runs) {
            if (run.selected)
                painter.fillRect(run.x, row.y, run.width, lineHeight, pal.brush(group, QPalette::Highlight));
            painter.setPen(pal.color(group, run.selected ? QPalette::HighlightedText : QPalette::Text));
            // The row's y is its top, while drawText wants the baseline, hence the ascent.
            painter.drawText(run.x, row.y + core_.Ascent(), Utf8(run.text));
        }
    }
    // The caret is drawn last, over the text, and only in the lit half of the blink.
    if (hasFocus() && caretOn_) {
        const views::Box caret = core_.CaretBox();
        if (!caret.Empty())
            painter.fillRect(caret.x, caret.y, caret.width, caret.height, pal.color(group, QPalette::Text));
    }
}

void TextViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    syncArea();
}

void TextViewWidget::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    syncArea();
}

void TextViewWidget::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // The advances in the core belong to the old font until they are measured again.
    if (event->type() == QEvent::FontChange)
        measureFont();
}

void TextViewWidget::timerEvent(QTimerEvent* event)
{
    // Timers other than the blink, such as those of the base class, must still reach it.
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretOn_ = !caretOn_;
    const views::Box caret = core_.CaretBox();
    // Repaints only the strip around the caret, one pixel wider on each side: a box at x 10 that
    // is 1 wide gives a strip from 9 that is 3 wide.
    if (!caret.Empty())
        viewport()->update(QRect(caret.x - 1, caret.y, caret.width + 2, caret.height));
}

void TextViewWidget::press(QMouseEvent* event, bool isDouble)
{
    const QPoint pos = event->position().toPoint();
    const views::Point at{pos.x(), pos.y()};
    // The limits are read anew at each press, before it is counted, so a changed desktop setting
    // takes effect without a restart.
    clicks_.SetLimits(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                      QApplication::startDragDistance());
    // Both ways feed the same click counter, and the core receives the count along with the point
    // and the Shift state.
    const int count = isDouble ? clicks_.DoublePress(Now(), at) : clicks_.Press(Now(), at);
    core_.Press(at, event->modifiers() & Qt::ShiftModifier, count);
}

void TextViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    press(event, false);
}

void TextViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The toolkit tells a double click after the second press, or in its
    // place; either way the count is two.
    if (event->button() == Qt::LeftButton)
        press(event, true);
}

void TextViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the buttons held down are asked for instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    core_.Drag({pos.x(), pos.y()});
}

void TextViewWidget::keyPressEvent(QKeyEvent* event)
{
    // The base class is not called for keys, as it would move the scroll bar itself on arrows and
    // page keys, besides what the core does.
    const views::Key key = KeyOf(event);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Enter, Escape, Tab and the rest belong to the window.
    if (key == views::Key::Other || !core_.KeyDown(key, ctrl, shift)) {
        event->ignore();
        return;
    }
    event->accept();
}

void TextViewWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const views::Point pointer{event->pos().x(), event->pos().y()};
    // The line is settled before the menu opens and used again after it closes, so the command
    // runs on the line whose caption was shown. A null pointer tells the core that the menu came
    // from the keyboard.
    const int line = core_.MenuLine(fromKeyboard ? nullptr : &pointer);
    // Stays null when the menu has no such item. A dismissed menu also gives null, so the choice
    // is tested for null before it is compared.
    QAction* lineAction = nullptr;
    if (const std::string caption = core_.LineMenuCaption(line); !caption.empty())
        lineAction = menu.addAction(Utf8(caption));
    QAction* viewAction = nullptr;
    if (!core_.ViewMenuCaption().empty())
        viewAction = menu.addAction(Utf8(core_.ViewMenuCaption()));
    if (lineAction != nullptr || viewAction != nullptr)
        menu.addSeparator();
    QAction* copyAction = menu.addAction(tr("&Copy"), QKeySequence::Copy, [this] { core_.CopySelection(); });
    copyAction->setEnabled(core_.HasSelection());
    menu.addSeparator();
    menu.addAction(tr("Select &All"), QKeySequence::SelectAll, [this] { core_.SelectAll(); });
    QPoint at = event->globalPos();
    // A menu called from the keyboard opens at a point the core names, since the pointer may be
    // anywhere.
    if (fromKeyboard) {
        const views::Point p = core_.MenuPoint();
        at = viewport()->mapToGlobal(QPoint(p.x, p.y));
    }
    // Run once the menu is gone: the item may open a window.
    if (QAction* chosen = menu.exec(at); chosen != nullptr && chosen == lineAction)
        core_.RunLineMenu(line);
    else if (chosen != nullptr && chosen == viewAction)
        core_.RunViewMenu();
}

bool TextViewWidget::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int line = core_.LineAt({help->pos().x(), help->pos().y()});
    const std::string hint = core_.LineHint(line);
    // No hint: a tip still showing for another line is hidden. True is returned all the same,
    // because the event has been dealt with here.
    if (hint.empty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Shown until the pointer leaves the line's row.
    const int rowTop = views::TextViewCore::kMargin +
                       (help->pos().y() - views::TextViewCore::kMargin) / std::max(1, core_.LineHeight()) *
                           core_.LineHeight();
    // The rectangle is the row under the pointer, in viewport coordinates; Qt hides the tip once
    // the pointer leaves it. Whole division finds the row: with a margin of 4 and a line height of
    // 16, y 40 gives row 2 and a top of 36. The divisor is kept at 1 or more against a zero
    // height.
    QToolTip::showText(help->globalPos(), Utf8(hint), viewport(),
                       QRect(0, rowTop, viewport()->width(), core_.LineHeight()));
    return true;
}

void TextViewWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    resetBlink();
    // The whole viewport is repainted, not just the caret, because the colours of text and
    // selection depend on focus.
    viewport()->update();
}

void TextViewWidget::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Stopping the timer keeps an unfocused view from repainting its caret area at every tick.
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

void TextViewWidget::resetBlink()
{
    caretOn_ = true;
    // The flash time covers a full cycle, on and off, so the timer gets half: 1000 ms toggles the
    // caret every 500. Below 2 the half would be a zero interval, firing without pause; the timer
    // is stopped instead and the caret stays lit.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

} // namespace tamsel::qt
