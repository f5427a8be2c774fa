#include "platform/qt/LargeTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace tamsel::qt {

namespace {

// Space between the frame and the text, as in the toolkit's own edits.
constexpr int kMargin = 2;

bool IsSpace(char ch)
{
    return ch == ' ';
}

} // namespace

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    measureFont();
    wrapFrom(0);
}

void LargeTextView::setText(std::string text)
{
    text_ = std::move(text);
    anchor_ = cursor_ = 0;
    wrapFrom(0);
    verticalScrollBar()->setValue(0);
}

void LargeTextView::clear()
{
    setText({});
}

void LargeTextView::appendLine(std::string line)
{
    const std::size_t from = text_.size();
    if (text_.empty())
        text_ = std::move(line); // a huge listing arrives this way: no copy
    else
        text_ += line;
    text_ += "\r\n";
    wrapFrom(from);
}

void LargeTextView::selectAll()
{
    anchor_ = 0;
    cursor_ = text_.size();
    viewport()->update();
}

std::string LargeTextView::selectedText() const
{
    return text_.substr(selectionBegin(), selectionEnd() - selectionBegin());
}

void LargeTextView::copy()
{
    if (selectionBegin() == selectionEnd())
        return;
    const std::string selected = selectedText();
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())));
}

int LargeTextView::wrapWidth() const
{
    // From the frame rather than the viewport: the viewport gets its size only
    // when the view is first shown, and the text usually arrives before that.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : verticalScrollBar()->sizeHint().width();
    return std::max(1, contentsRect().width() - bar - 2 * kMargin);
}

int LargeTextView::textWidth(std::size_t begin, std::size_t end) const
{
    int width = 0;
    for (std::size_t i = begin; i < end; ++i)
        width += advance(static_cast<unsigned char>(text_[i]));
    return width;
}

void LargeTextView::measureFont()
{
    const QFontMetrics fm(font());
    for (int b = 0; b < 128; ++b)
        advances_[static_cast<std::size_t>(b)] = b < 32 ? 0 : fm.horizontalAdvance(QChar(b));
    advances_['\t'] = 4 * fm.horizontalAdvance(QChar(' '));
    // Continuation bytes of UTF-8 take no room; a lead byte takes that of a
    // wide letter, so that a row of other scripts never runs past the edge.
    const int wide = fm.horizontalAdvance(QChar(0x0416));
    for (std::size_t b = 0x80; b < 0xC0; ++b)
        advances_[b] = 0;
    for (std::size_t b = 0xC0; b < 0x100; ++b)
        advances_[b] = wide;
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
}

void LargeTextView::wrapFrom(std::size_t offset)
{
    // Back to the start of the line that holds `offset`.
    std::size_t lineStart = 0;
    if (offset > 0) {
        const std::size_t nl = text_.rfind('\n', offset - 1);
        lineStart = nl == std::string::npos ? 0 : nl + 1;
    }
    rowStarts_.erase(std::lower_bound(rowStarts_.begin(), rowStarts_.end(), lineStart),
                     rowStarts_.end());

    const int width = wrapWidth();
    const char* const bytes = text_.data();
    std::size_t begin = lineStart;
    for (;;) {
        const void* nl = std::memchr(bytes + begin, '\n', text_.size() - begin);
        const std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes) : text_.size();
        wrapLine(begin, end, width);
        if (!nl)
            break;
        begin = end + 1;
    }
    wrappedWidth_ = width;
    updateScrollBar();
    viewport()->update();
}

void LargeTextView::wrapLine(std::size_t begin, std::size_t end, int width)
{
    // Greedy, a row at a time: run to the first character that does not fit,
    // then back to the last space before it. The scan leaves its loop once a
    // row, not once a word, which keeps it fast on a listing's short words.
    const char* const s = text_.data();
    std::size_t row = begin;
    for (;;) {
        rowStarts_.push_back(row);
        std::size_t k = row;
        int x = 0;
        while (k < end && x + advance(static_cast<unsigned char>(s[k])) <= width)
            x += advance(static_cast<unsigned char>(s[k++]));
        if (k == end)
            return;
        std::size_t next = k;
        if (IsSpace(s[k])) {
            // Spaces after a word stay on its row, however far they reach.
            while (next < end && IsSpace(s[next]))
                ++next;
        } else {
            std::size_t space = k;
            while (space > row && !IsSpace(s[space - 1]))
                --space;
            if (space > row) {
                next = space;
            } else if (k == row) {
                // Not even one character fits: it takes a row of its own,
                // with whatever belongs to it.
                next = row + 1;
                while (next < end && advance(static_cast<unsigned char>(s[next])) == 0)
                    ++next;
            }
            // Otherwise a word wider than the view breaks where the row is full.
        }
        if (next == end)
            return;
        row = next;
    }
}

void LargeTextView::updateScrollBar()
{
    const int visible = std::max(1, (contentsRect().height() - 2 * kMargin) / lineHeight_);
    const auto rows = static_cast<qsizetype>(rowStarts_.size());
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::max<qsizetype>(0, rows - visible)));
    bar->setPageStep(visible);
}

std::size_t LargeTextView::rowTextEnd(std::size_t row) const
{
    const std::size_t begin = rowStarts_[row];
    std::size_t end = row + 1 < rowStarts_.size() ? rowStarts_[row + 1] : text_.size();
    if (end > begin && text_[end - 1] == '\n') {
        --end;
        if (end > begin && text_[end - 1] == '\r')
            --end;
    }
    return end;
}

std::size_t LargeTextView::rowAt(int y) const
{
    const int first = verticalScrollBar()->value();
    const int row = first + (y - kMargin) / lineHeight_ - (y < kMargin ? 1 : 0);
    return static_cast<std::size_t>(
        std::clamp<qsizetype>(row, 0, static_cast<qsizetype>(rowStarts_.size()) - 1));
}

std::size_t LargeTextView::offsetAt(const QPoint& pos) const
{
    const std::size_t row = rowAt(pos.y());
    const std::size_t end = rowTextEnd(row);
    int x = kMargin;
    for (std::size_t i = rowStarts_[row]; i < end; ++i) {
        const int a = advance(static_cast<unsigned char>(text_[i]));
        if (pos.x() < x + a / 2)
            return i;
        x += a;
    }
    return end;
}

void LargeTextView::paintEvent(QPaintEvent*)
{
    // The room for rows changes with the scroll bar's policy too.
    if (wrapWidth() != wrappedWidth_)
        wrapFrom(0);
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.brush(QPalette::Base));

    const std::size_t selBegin = selectionBegin();
    const std::size_t selEnd = selectionEnd();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int height = viewport()->height();

    auto draw = [&](std::size_t a, std::size_t b, int x, int y, bool selected) {
        if (a >= b)
            return x;
        const int w = textWidth(a, b);
        if (selected)
            painter.fillRect(x, y, w, lineHeight_, pal.brush(group, QPalette::Highlight));
        painter.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(x, y + ascent_,
                         QString::fromUtf8(text_.data() + a, static_cast<qsizetype>(b - a)));
        return x + w;
    };

    for (auto row = static_cast<std::size_t>(verticalScrollBar()->value());
         row < rowStarts_.size(); ++row) {
        const int y = kMargin +
                      static_cast<int>(row - static_cast<std::size_t>(verticalScrollBar()->value())) *
                          lineHeight_;
        if (y >= height)
            break;
        const std::size_t begin = rowStarts_[row];
        const std::size_t end = rowTextEnd(row);
        const std::size_t a = std::clamp(selBegin, begin, end);
        const std::size_t b = std::clamp(selEnd, begin, end);
        int x = draw(begin, a, kMargin, y, false);
        x = draw(a, b, x, y, true);
        draw(b, end, x, y, false);
    }
}

void LargeTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wrapWidth() != wrappedWidth_)
        wrapFrom(0);
    else
        updateScrollBar();
}

void LargeTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        wrapFrom(0);
    }
}

void LargeTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    cursor_ = offsetAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void LargeTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (pos.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (pos.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    cursor_ = offsetAt(pos);
    viewport()->update();
}

void LargeTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    std::size_t at = offsetAt(event->position().toPoint());
    auto inWord = [&](std::size_t i) {
        const char c = text_[i];
        return !IsSpace(c) && c != '\r' && c != '\n';
    };
    std::size_t begin = at;
    while (begin > 0 && inWord(begin - 1))
        --begin;
    while (at < text_.size() && inWord(at))
        ++at;
    anchor_ = begin;
    cursor_ = at;
    viewport()->update();
}

void LargeTextView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = verticalScrollBar();
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event->key() == Qt::Key_Up) {
        bar->setValue(bar->value() - 1);
    } else if (event->key() == Qt::Key_Down) {
        bar->setValue(bar->value() + 1);
    } else if (event->key() == Qt::Key_PageUp) {
        bar->setValue(bar->value() - bar->pageStep());
    } else if (event->key() == Qt::Key_PageDown) {
        bar->setValue(bar->value() + bar->pageStep());
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        bar->setValue(bar->minimum());
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        bar->setValue(bar->maximum());
    } else {
        // Enter, Escape and the rest belong to the window.
        event->ignore();
        return;
    }
    event->accept();
}

void LargeTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), QKeySequence::Copy, [this] { copy(); });
    copyAction->setEnabled(selectionBegin() != selectionEnd());
    menu.addSeparator();
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

void LargeTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LargeTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace tamsel::qt
