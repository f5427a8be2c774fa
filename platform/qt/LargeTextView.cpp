// The read-only view of big texts; see LargeTextView.h.

#include "platform/qt/LargeTextView.h"

#include "bytecodes/bytecodes.h"
#include "platform/qt/LargeTextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tamsel::qt {

namespace {

// Space between the frame and the text, as in the toolkit's own edits.
constexpr int kMargin = 2;
// Texts up to this many bytes are sent along with the events that tell
// screen readers of a change.
constexpr std::size_t kAnnouncedText = 65536;

// UTF-8 bytes after the first of a character have the form 10xxxxxx. For the pair 0xD0 0x96, 0x96
// & 0xC0 is 0x80, a continuation, while 0xD0 & 0xC0 is 0xC0, a lead byte.
bool IsContinuation(char ch)
{
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

// The cast matters where char is signed: a byte such as 0xD0 would be negative there and pass as
// below 0x80. An empty text counts as ASCII.
bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

LargeTextView::LargeTextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // A bar that is always there keeps the wrap width independent of the number of rows. If it
    // came and went, its appearance would narrow the text and force another wrap.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    // Wrapping reads the advances and the scroll bar divides by the line height, so the font is
    // measured first.
    measureFont();
    wrapFrom(0);
    InstallLargeTextViewAccessible();
}

LargeTextView::~LargeTextView() = default;

std::string LargeTextView::text() const
{
    return textOf(0, size());
}

// Offsets run through the listing and on into tail_, and a range may straddle the two. With
// listingEnd() at 10, the range 8 to 12 takes 8 to 10 from the listing, then from is 0 and two
// bytes come from tail_. An end past the text is cut back; an empty or reversed range gives an
// empty string.
std::string LargeTextView::textOf(std::size_t begin, std::size_t end) const
{
    end = std::min(end, size());
    if (begin >= end)
        return {};
    std::string result;
    if (begin < listingEnd())
        result = listing_.text(begin, std::min(end, listingEnd()));
    if (end > listingEnd()) {
        const std::size_t from = std::max(begin, listingEnd()) - listingEnd();
        result.append(tail_, from, end - listingEnd() - from);
    }
    return result;
}

// The offset must be below size(); callers check that before asking.
char LargeTextView::charAt(std::size_t offset) const
{
    return offset < listingEnd() ? listing_.at(offset) : tail_[offset - listingEnd()];
}

void LargeTextView::setText(std::string text)
{
    // Must come first: it reads the old text, which the next lines throw away.
    textRemoved();
    listing_ = CodeListing();
    listingRows_.clear();
    tail_ = std::move(text);
    ascii_ = IsAscii(tail_);
    anchor_ = cursor_ = 0;
    atRowEnd_ = false;
    wrapFrom(0);
    verticalScrollBar()->setValue(0);
    textChanged(0);
}

void LargeTextView::clear()
{
    setText({});
}

void LargeTextView::appendLine(std::string line)
{
    const std::size_t from = size();
    // Tested before the move below, which leaves nothing dependable in the line.
    ascii_ = ascii_ && IsAscii(line);
    if (tail_.empty())
        tail_ = std::move(line); // a huge listing arrives this way: no copy
    else
        tail_ += line;
    tail_ += "\r\n";
    // Rows of earlier lines stay as they are, so the cost of an append depends on what is added,
    // not on what is already there.
    wrapFrom(from);
    textChanged(from);
}

// Keeps the bytes themselves instead of their text, but only as the first content of an empty
// view. Anything else goes through appendLine as ordinary text. The "\r\n" put in tail_ is relied
// on elsewhere: lineStart and wrapFrom take the two characters after listingEnd() to be the
// listing's line break.
void LargeTextView::appendListing(std::string bytes)
{
    // Rows are kept as 32-bit byte indexes.
    if (size() != 0 || bytes.empty() || bytes.size() >= std::numeric_limits<std::uint32_t>::max()) {
        appendLine(BinToCodes(bytes));
        return;
    }
    listing_ = CodeListing(std::move(bytes));
    tail_ = "\r\n";
    wrapFrom(0);
    textChanged(0);
}

void LargeTextView::setSelection(std::size_t anchor, std::size_t cursor)
{
    const std::size_t oldCursor = cursor_;
    const std::size_t oldAnchor = anchor_;
    anchor_ = std::min(anchor, size());
    cursor_ = std::min(cursor, size());
    atRowEnd_ = false;
    // A negative goal makes the next Up or Down measure the column afresh from the new caret.
    goalX_ = -1;
    ensureCaretVisible();
    resetBlink();
    viewport()->update();
    notifyCaret(oldCursor, oldAnchor);
}

void LargeTextView::selectAll()
{
    const std::size_t oldCursor = cursor_;
    const std::size_t oldAnchor = anchor_;
    anchor_ = 0;
    cursor_ = size();
    atRowEnd_ = false;
    // The view stays where it is, as in the toolkit's editors.
    viewport()->update();
    notifyCaret(oldCursor, oldAnchor);
}

std::string LargeTextView::selectedText() const
{
    return textOf(selectionStart(), selectionEnd());
}

void LargeTextView::copy()
{
    // With nothing selected the clipboard keeps what it had.
    if (selectionStart() == selectionEnd())
        return;
    const std::string selected = selectedText();
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())));
}

// --- Rows ----------------------------------------------------------------------

std::size_t LargeTextView::rowStart(std::size_t row) const
{
    // Row numbers run through two lists: the listing's rows, kept as byte indexes and turned into
    // text offsets here, then the rows of tail_, kept as text offsets. With 3 listing rows, row 4
    // is rows_[1].
    return row < listingRows_.size() ? listing_.offsetOf(listingRows_[row])
                                     : rows_[row - listingRows_.size()];
}

// The end leaves out the line break. In "ab\r\ncd" row 1 starts at 4, and stepping back over '\n'
// and '\r' gives 2 for row 0. A row that ends by wrapping has no break to drop, so its end equals
// the start of the next row; caretRow settles which of the two is meant.
std::size_t LargeTextView::rowEnd(std::size_t row) const
{
    const std::size_t begin = rowStart(row);
    std::size_t end = row + 1 < rowCount() ? rowStart(row + 1) : size();
    if (end > begin && charAt(end - 1) == '\n') {
        --end;
        if (end > begin && charAt(end - 1) == '\r')
            --end;
    }
    return end;
}

// Finds the last row that starts at or before the offset. With rows_ holding 0, 5 and 9, offset 5
// gets the entry 9 from upper_bound, and one back is row 1. An offset at a wrap therefore belongs
// to the later row.
std::size_t LargeTextView::rowOf(std::size_t offset) const
{
    if (!rows_.empty() && offset >= rows_.front()) {
        const auto it = std::upper_bound(rows_.begin(), rows_.end(), offset);
        return listingRows_.size() + static_cast<std::size_t>(it - rows_.begin()) - 1;
    }
    if (listingRows_.empty())
        return 0;
    // In the listing or its line break.
    const std::size_t byte = listing_.byteAt(std::min(offset, listingEnd()));
    const auto it = std::upper_bound(listingRows_.begin(), listingRows_.end(), byte);
    return static_cast<std::size_t>(it - listingRows_.begin()) - 1;
}

std::size_t LargeTextView::lineStart(std::size_t offset) const
{
    offset = std::min(offset, size());
    // The whole listing is one line, and the two characters of its line break still belong to it.
    if (listingEnd() > 0 && offset < listingEnd() + 2)
        return 0;
    if (offset == 0)
        return 0;
    // The search starts one character before the offset, so an offset on a '\n' stays in the line
    // which that '\n' ends. After a listing the search always meets at least the listing's own
    // break, so npos means there is no listing and the line starts at 0.
    const std::size_t nl = tail_.rfind('\n', offset - listingEnd() - 1);
    return nl == std::string::npos ? 0 : listingEnd() + nl + 1;
}

// Gives the offset before the line break, or size() for a last line without one. For "ab\r\n" the
// '\n' is found at 3 and the '\r' before it moves the result to 2.
std::size_t LargeTextView::lineEnd(std::size_t offset) const
{
    if (offset < listingEnd())
        return listingEnd();
    const std::size_t nl = tail_.find('\n', offset - listingEnd());
    if (nl == std::string::npos)
        return size();
    return listingEnd() + (nl > 0 && tail_[nl - 1] == '\r' ? nl - 1 : nl);
}

std::size_t LargeTextView::nextLineStart(std::size_t offset) const
{
    // An offset inside the listing is raised to the start of tail_, where the listing's line break
    // is found first.
    const std::size_t nl = tail_.find('\n', std::max(offset, listingEnd()) - listingEnd());
    return nl == std::string::npos ? size() : listingEnd() + nl + 1;
}

std::size_t LargeTextView::firstVisibleRow() const
{
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

// Counts whole rows only, and at least one: a height of 100 with a line height of 16 gives 96 / 16
// = 6. Callers that test whether a row shows add 1 for the row cut off at the bottom.
std::size_t LargeTextView::visibleRows() const
{
    return static_cast<std::size_t>(std::max(1, (contentsRect().height() - 2 * kMargin) / lineHeight_));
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
    if (begin < listingEnd()) {
        const std::string part = listing_.text(begin, std::min(end, listingEnd()));
        for (char c : part)
            width += advance(static_cast<unsigned char>(c));
        begin = listingEnd();
    }
    for (std::size_t i = begin; i < end; ++i)
        width += advance(static_cast<unsigned char>(tail_[i - listingEnd()]));
    return width;
}

// Fills a table of widths per byte that wrapping, painting and hit testing share, which is what
// keeps them in agreement. Control characters take no room, so a '\r' or '\n' left in a range adds
// nothing. After a call the text must be wrapped again.
void LargeTextView::measureFont()
{
    const QFontMetrics fm(font());
    for (int b = 0; b < 128; ++b)
        advances_[static_cast<std::size_t>(b)] = b < 32 ? 0 : fm.horizontalAdvance(QChar(b));
    // Replaces the zero that the loop above gave the tab as a control character.
    advances_['\t'] = 4 * fm.horizontalAdvance(QChar(' '));
    // Continuation bytes of UTF-8 take no room; a lead byte takes that of a
    // wide letter, so that a row of other scripts never runs past the edge.
    const int wide = fm.horizontalAdvance(QChar(0x0416));
    for (std::size_t b = 0x80; b < 0xC0; ++b)
        advances_[b] = 0;
    for (std::size_t b = 0xC0; b < 0x100; ++b)
        advances_[b] = wide;
    // The width of each byte value written in decimal, so that a listing can be wrapped without
    // building its text. For 205 it is the widths of '2', '0' and '5' together. It reads
    // advances_, so it has to follow the loops above.
    for (unsigned v = 0; v < 256; ++v) {
        int w = 0;
        for (const char c : std::to_string(v))
            w += advances_[static_cast<unsigned char>(c)];
        digitWidths_[v] = w;
    }
    lineHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
}

// Rewraps from the start of the line that holds the offset down to the end of the text. Rows
// before that line are kept, so the text there must be unchanged and already wrapped for the
// current width; pass 0 when the width or the font has changed.
void LargeTextView::wrapFrom(std::size_t offset)
{
    const int width = wrapWidth();
    std::size_t lineBegin = 0; // in tail_
    if (listingEnd() > 0 && offset < listingEnd() + 2) {
        // A fresh list: one sized for another width would stay.
        listingRows_ = {};
        WrapListing(listing_.bytes(), width, digitWidths_, advances_[' '], listingRows_);
        rows_.clear();
        // The listing's line break ends its last row.
        lineBegin = 2;
    } else {
        offset -= listingEnd();
        if (offset > 0) {
            // From here the offset counts within tail_. Appending to "ab\r\n" gives offset 4; the
            // '\n' at 3 puts lineBegin at 4, so only the row that started after the break is
            // dropped and wrapped anew.
            const std::size_t nl = tail_.rfind('\n', offset - 1);
            lineBegin = nl == std::string::npos ? 0 : nl + 1;
        }
        rows_.erase(std::lower_bound(rows_.begin(), rows_.end(), listingEnd() + lineBegin), rows_.end());
    }

    const char* const s = tail_.data();
    const std::size_t base = listingEnd();
    std::size_t begin = lineBegin;
    // Whatever follows the last '\n' is passed to WrapLine too, even when it is empty. A '\r'
    // stays inside the range passed, where its zero width does no harm.
    for (;;) {
        const void* nl = std::memchr(s + begin, '\n', tail_.size() - begin);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : tail_.size();
        WrapLine(s, begin, end, width, advances_, [&](std::size_t row) { rows_.push_back(base + row); });
        if (!nl)
            break;
        begin = end + 1;
    }
    // Remembered so that paintEvent and resizeEvent can tell when the rows no longer match the
    // view.
    wrappedWidth_ = width;
    updateScrollBar();
    viewport()->update();
}

void LargeTextView::updateScrollBar()
{
    const auto visible = static_cast<qsizetype>(visibleRows());
    const auto rows = static_cast<qsizetype>(rowCount());
    QScrollBar* bar = verticalScrollBar();
    // The bar counts rows, not pixels. Its highest value puts the last row at the bottom: 100 rows
    // with 20 in view give 80. When the text fits, the range is 0 to 0.
    bar->setRange(0, static_cast<int>(std::max<qsizetype>(0, rows - visible)));
    bar->setPageStep(static_cast<int>(visible));
}

// Has to be called while the old text is still in place, since the event carries it.
void LargeTextView::textRemoved()
{
    if (!QAccessible::isActive() || size() == 0 || size() > kAnnouncedText)
        return;
    const std::string old = text();
    QAccessibleTextRemoveEvent event(this, 0, QString::fromUtf8(old.data(), static_cast<qsizetype>(old.size())));
    QAccessible::updateAccessibility(&event);
}

void LargeTextView::textChanged(std::size_t from)
{
    if (!QAccessible::isActive() || from == size())
        return;
    // Readers are told what came, when it is short; of a big text only that
    // the view changed (they ask for the parts they want).
    if (size() > kAnnouncedText) {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // The event wants its position in UTF-16 units while from counts bytes, so the text before it
    // is converted just to be measured. A prefix of one two-byte letter gives position 1, not 2.
    // The size limit above keeps this cheap.
    const std::string before = textOf(0, from);
    const std::string added = textOf(from, size());
    QAccessibleTextInsertEvent event(this, static_cast<int>(QString::fromUtf8(before.data(), static_cast<qsizetype>(before.size())).size()),
                                     QString::fromUtf8(added.data(), static_cast<qsizetype>(added.size())));
    QAccessible::updateAccessibility(&event);
}

std::size_t LargeTextView::rowAt(int y) const
{
    const auto first = static_cast<qsizetype>(firstVisibleRow());
    // Division rounds toward zero, so a point just above the text would land on the first visible
    // row; the extra 1 prevents that. With a line height of 16 and y at -5, -7 / 16 is 0 and the
    // result is the row above the view.
    const qsizetype row = first + (y - kMargin) / lineHeight_ - (y < kMargin ? 1 : 0);
    return static_cast<std::size_t>(std::clamp<qsizetype>(row, 0, static_cast<qsizetype>(rowCount()) - 1));
}

// At a wrap one offset is both the end of a row and the start of the next; atRowEnd_ picks the
// earlier row. After a real line break the test fails by itself, because rowEnd of the row before
// lies in front of the break.
std::size_t LargeTextView::caretRow() const
{
    const std::size_t row = rowOf(cursor_);
    if (atRowEnd_ && row > 0 && rowStart(row) == cursor_ && rowEnd(row - 1) == cursor_)
        return row - 1;
    return row;
}

// Returns the character boundary nearest to x. With 8-pixel letters and x at 13, the first letter
// spans 2 to 10 and 13 is past its middle at 6; the second has its middle at 14, so the result is
// one character in. atEnd is set when x lies beyond the last middle or the row is empty, and goes
// on to moveCursor as atRowEnd.
std::size_t LargeTextView::offsetInRow(std::size_t row, int x, bool* atEnd) const
{
    const std::size_t begin = rowStart(row);
    const std::size_t end = rowEnd(row);
    const std::string shown = textOf(begin, end);
    int at = kMargin;
    std::size_t i = 0;
    for (; i < shown.size(); ++i) {
        if (IsContinuation(shown[i]))
            continue;
        std::size_t k = i + 1;
        int a = advance(static_cast<unsigned char>(shown[i]));
        while (k < shown.size() && IsContinuation(shown[k]))
            a += advance(static_cast<unsigned char>(shown[k++]));
        if (x < at + a / 2)
            break;
        at += a;
    }
    if (atEnd)
        *atEnd = i == shown.size();
    return begin + i;
}

int LargeTextView::xInRow(std::size_t row, std::size_t offset) const
{
    return kMargin + textWidth(rowStart(row), std::max(rowStart(row), offset));
}

std::size_t LargeTextView::offsetAt(const QPoint& pos) const
{
    return offsetInRow(rowAt(pos.y()), pos.x(), nullptr);
}

// Gives an empty rectangle for a row out of view. At the end of a row there is no character to
// measure, so the width is 1.
QRect LargeTextView::characterRect(std::size_t offset) const
{
    const std::size_t row = rowOf(offset);
    const std::size_t first = firstVisibleRow();
    if (row < first || row >= first + visibleRows() + 1)
        return {};
    const int x = xInRow(row, offset);
    const int w = offset < rowEnd(row) ? textWidth(offset, nextChar(offset)) : 1;
    return QRect(x, kMargin + static_cast<int>(row - first) * lineHeight_, std::max(1, w), lineHeight_);
}

// --- Caret movement -----------------------------------------------------------

std::size_t LargeTextView::nextChar(std::size_t offset) const
{
    if (offset >= size())
        return size();
    // A "\r\n" pair is one step, so the caret does not stop between its halves.
    if (charAt(offset) == '\r' && offset + 1 < size() && charAt(offset + 1) == '\n')
        return offset + 2;
    ++offset;
    while (offset < size() && offset >= listingEnd() && IsContinuation(charAt(offset)))
        ++offset;
    return offset;
}

std::size_t LargeTextView::prevChar(std::size_t offset) const
{
    if (offset == 0)
        return 0;
    --offset;
    // Steps back over both halves of a line break: in "ab\r\nc", going back from 4 meets '\n' at 3
    // with '\r' before it and gives 2.
    if (offset > 0 && charAt(offset) == '\n' && charAt(offset - 1) == '\r')
        return offset - 1;
    while (offset > listingEnd() && IsContinuation(charAt(offset)))
        --offset;
    return offset;
}

// Bytes of multi-byte characters count as word characters. The word moves can therefore go byte by
// byte and still stop only beside ASCII separators, never inside a character.
bool LargeTextView::inWord(std::size_t offset) const
{
    const char c = charAt(offset);
    return c != ' ' && c != '\r' && c != '\n' && c != '\t';
}

std::size_t LargeTextView::nextWord(std::size_t offset) const
{
    // To the start of the next word, as the classic edit control does.
    const std::size_t n = size();
    // A line break is a stop of its own, so a word move does not run through it to the next line's
    // word. Within a line, "ab  cd" goes from 0 past the word to 2 and past the spaces to 4.
    if (offset < n && (charAt(offset) == '\r' || charAt(offset) == '\n'))
        return nextChar(offset);
    while (offset < n && inWord(offset))
        ++offset;
    while (offset < n && charAt(offset) == ' ')
        ++offset;
    return offset;
}

std::size_t LargeTextView::prevWord(std::size_t offset) const
{
    while (offset > 0 && charAt(offset - 1) == ' ')
        --offset;
    if (offset > 0 && !inWord(offset - 1))
        return prevChar(offset);
    while (offset > 0 && inWord(offset - 1))
        --offset;
    return offset;
}

// With mark set the anchor stays and the selection grows or shrinks; without it the selection
// collapses to the caret. goalX_ is left alone, so callers that start a new column reset it
// themselves.
void LargeTextView::moveCursor(std::size_t offset, bool mark, bool atRowEnd)
{
    const std::size_t oldCursor = cursor_;
    const std::size_t oldAnchor = anchor_;
    cursor_ = std::min(offset, size());
    if (!mark)
        anchor_ = cursor_;
    // Set before the scrolling below, which asks caretRow and so depends on it.
    atRowEnd_ = atRowEnd;
    ensureCaretVisible();
    resetBlink();
    viewport()->update();
    notifyCaret(oldCursor, oldAnchor);
}

// Scrolls no further than needed. With 20 rows in view from row 10, a caret on row 35 sets the bar
// to 16, which makes 35 the bottom row.
void LargeTextView::ensureCaretVisible()
{
    const std::size_t row = caretRow();
    const std::size_t first = firstVisibleRow();
    const std::size_t visible = visibleRows();
    QScrollBar* bar = verticalScrollBar();
    if (row < first)
        bar->setValue(static_cast<int>(row));
    else if (row >= first + visible)
        bar->setValue(static_cast<int>(row - visible + 1));
}

void LargeTextView::resetBlink()
{
    // The caret shows at once after each move instead of waiting for the next blink. The flash
    // time covers on and off together, hence the half: 1000 ms switches every 500. Below 2 there
    // is no blinking and the caret stays lit.
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

// Call after the members have their new values, passing the old ones. A move that changes nothing
// sends no event.
void LargeTextView::notifyCaret(std::size_t oldCursor, std::size_t oldAnchor)
{
    if (!QAccessible::isActive())
        return;
    if (cursor_ != oldCursor) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(cursor_));
        QAccessible::updateAccessibility(&event);
    }
    if (cursor_ != oldCursor || anchor_ != oldAnchor) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(selectionStart()),
                                            static_cast<int>(selectionEnd()));
        event.setCursorPosition(static_cast<int>(cursor_));
        QAccessible::updateAccessibility(&event);
    }
}

// --- Events ----------------------------------------------------------------------

void LargeTextView::paintEvent(QPaintEvent*)
{
    // The room for rows changes with the scroll bar's policy too.
    if (wrapWidth() != wrappedWidth_)
        wrapFrom(0);
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.brush(QPalette::Base));

    const std::size_t selBegin = selectionStart();
    const std::size_t selEnd = selectionEnd();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int height = viewport()->height();
    const std::size_t first = firstVisibleRow();

    // Only rows in view are read and drawn, so a repaint costs the same however long the text is.
    for (std::size_t row = first; row < rowCount(); ++row) {
        const int y = kMargin + static_cast<int>(row - first) * lineHeight_;
        if (y >= height)
            break;
        const std::size_t begin = rowStart(row);
        const std::size_t end = rowEnd(row);
        const std::string shown = textOf(begin, end);
        // Draws one run and returns the x where the next begins; an empty run returns x unchanged.
        // Widths come from the advance table rather than from the painter, so the runs, the caret
        // and mouse hits line up.
        const auto draw = [&](std::size_t a, std::size_t b, int x, bool selected) {
            if (a >= b)
                return x;
            int w = 0;
            for (std::size_t i = a; i < b; ++i)
                w += advance(static_cast<unsigned char>(shown[i - begin]));
            if (selected)
                painter.fillRect(x, y, w, lineHeight_, pal.brush(group, QPalette::Highlight));
            painter.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(x, y + ascent_,
                             QString::fromUtf8(shown.data() + (a - begin), static_cast<qsizetype>(b - a)));
            return x + w;
        };
        // Splits the row into plain, selected and plain runs. For a row from 10 to 20 and a
        // selection from 15 to 40, a is 15 and b is 20, so the last run is empty. A selection
        // wholly outside the row clamps to one point and highlights nothing.
        const std::size_t a = std::clamp(selBegin, begin, end);
        const std::size_t b = std::clamp(selEnd, begin, end);
        int x = draw(begin, a, kMargin, false);
        x = draw(a, b, x, true);
        draw(b, end, x, false);
    }

    if (hasFocus() && caretOn_) {
        const std::size_t row = caretRow();
        if (row >= first && row < first + visibleRows() + 1) {
            const int x = xInRow(row, cursor_);
            const int y = kMargin + static_cast<int>(row - first) * lineHeight_;
            painter.fillRect(x, y, 1, lineHeight_, pal.color(group, QPalette::Text));
        }
    }
}

void LargeTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone keeps the rows but alters how many fit, so only the scroll bar
    // needs updating.
    if (wrapWidth() != wrappedWidth_)
        wrapFrom(0);
    else
        updateScrollBar();
}

void LargeTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font can leave the wrap width as it was, so the width check in paintEvent would
        // not notice it; the rows are wrapped again here in any case.
        measureFont();
        wrapFrom(0);
    }
}

void LargeTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        // Repaints just a strip three pixels wide around the caret, not the whole view, on each
        // blink.
        caretOn_ = !caretOn_;
        const std::size_t row = caretRow();
        const std::size_t first = firstVisibleRow();
        if (row >= first && row < first + visibleRows() + 1)
            viewport()->update(QRect(xInRow(row, cursor_) - 1,
                                     kMargin + static_cast<int>(row - first) * lineHeight_, 3, lineHeight_));
    } else if (event->timerId() == tripleClick_.timerId()) {
        // The timer only marks how long a third click still counts; once stopped, the next press
        // is an ordinary one.
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void LargeTextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (tripleClick_.isActive() &&
        (pos - tripleClickPos_).manhattanLength() < QApplication::startDragDistance()) {
        // The line and its line break, as the toolkit's editors select it.
        tripleClick_.stop();
        const std::size_t at = offsetAt(pos);
        const std::size_t begin = lineStart(at);
        // The anchor is placed by hand, as moveCursor with mark set leaves it where it is.
        anchor_ = begin;
        moveCursor(nextLineStart(at), true);
        return;
    }
    bool atEnd = false;
    const std::size_t row = rowAt(pos.y());
    const std::size_t at = offsetInRow(row, pos.x(), &atEnd);
    goalX_ = -1;
    // Passing atEnd keeps the caret on the clicked row when the click is past the end of a wrapped
    // row; without it the caret would jump to the start of the next.
    moveCursor(at, event->modifiers() & Qt::ShiftModifier, atEnd);
}

void LargeTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    // Dragging outside the view scrolls one row per mouse event. This comes before the hit test,
    // so the row is worked out from the new scroll position.
    if (pos.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (pos.y() > viewport()->height())
        bar->setValue(bar->value() + 1);
    bool atEnd = false;
    const std::size_t at = offsetInRow(rowAt(pos.y()), pos.x(), &atEnd);
    moveCursor(at, true, atEnd);
}

void LargeTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    std::size_t at = offsetAt(pos);
    std::size_t begin = at;
    // Looks both ways from the boundary nearest the click. In "ab cd" a hit at 2, just before the
    // space, goes back to 0 and not forward, so "ab" is selected. Between two separators the
    // selection is empty.
    while (begin > 0 && inWord(begin - 1))
        --begin;
    while (at < size() && inWord(at))
        ++at;
    anchor_ = begin;
    moveCursor(at, true);
    tripleClickPos_ = pos;
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
}

void LargeTextView::keyPressEvent(QKeyEvent* event)
{
    const auto is = [event](QKeySequence::StandardKey key) { return event == key; };
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        event->ignore(); // a modifier alone keeps the column Up and Down aim at
        return;
    }
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                          key == Qt::Key_PageDown;
    // Any key but the vertical ones ends the run of row moves, so the next one starts from the
    // caret's own column.
    if (!vertical)
        goalX_ = -1;

    // The Ctrl forms of Home, End, Left and Right are tested before the plain ones, which do not
    // look at Ctrl and would otherwise take them.
    if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (is(QKeySequence::Copy)) {
        copy();
    } else if (key == Qt::Key_Home && ctrl) {
        moveCursor(0, shift);
    } else if (key == Qt::Key_End && ctrl) {
        moveCursor(size(), shift);
    } else if (key == Qt::Key_Home) {
        moveCursor(rowStart(caretRow()), shift);
    } else if (key == Qt::Key_End) {
        const std::size_t row = caretRow();
        moveCursor(rowEnd(row), shift, true);
    } else if (key == Qt::Key_Left && ctrl) {
        moveCursor(prevWord(cursor_), shift);
    } else if (key == Qt::Key_Right && ctrl) {
        moveCursor(nextWord(cursor_), shift);
    } else if (key == Qt::Key_Left) {
        // Without Shift, an arrow first drops a selection to its near side instead of stepping:
        // with 3 to 7 selected, Left goes to 3 and Right to 7.
        const bool collapse = !shift && selectionStart() != selectionEnd();
        moveCursor(collapse ? selectionStart() : prevChar(cursor_), shift);
    } else if (key == Qt::Key_Right) {
        const bool collapse = !shift && selectionStart() != selectionEnd();
        moveCursor(collapse ? selectionEnd() : nextChar(cursor_), shift);
    } else if (vertical && !ctrl) {
        const std::size_t row = caretRow();
        // Measured only on the first of a run of vertical moves, so passing through a short row
        // does not lose the column.
        if (goalX_ < 0)
            goalX_ = xInRow(row, cursor_);
        const auto page = static_cast<qsizetype>(visibleRows());
        const qsizetype step = key == Qt::Key_Up     ? -1
                               : key == Qt::Key_Down ? 1
                               : key == Qt::Key_PageUp ? -page
                                                       : page;
        const qsizetype last = static_cast<qsizetype>(rowCount()) - 1;
        // Signed, because a page up from near the top goes below zero: row 3 with a page of 20
        // gives -17, which leads to the start of the text.
        const qsizetype target = static_cast<qsizetype>(row) + step;
        const int goal = goalX_;
        if (target < 0) {
            moveCursor(0, shift); // Up on the first row goes to its start
        } else if (target > last) {
            moveCursor(size(), shift); // and Down on the last to its end
        } else {
            if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
                // The page scrolls with the caret.
                QScrollBar* bar = verticalScrollBar();
                // Scrolled before the caret moves, so the caret keeps its place in the view where
                // the bar has room to follow.
                bar->setValue(bar->value() + static_cast<int>(step));
            }
            bool atEnd = false;
            const std::size_t at = offsetInRow(static_cast<std::size_t>(target), goal, &atEnd);
            moveCursor(at, shift, atEnd);
        }
        goalX_ = goal;
    } else {
        // Enter, Escape, Tab and the rest belong to the window.
        event->ignore();
        return;
    }
    event->accept();
}

void LargeTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu can live on the stack because exec returns only once it has closed.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), QKeySequence::Copy, [this] { copy(); });
    copyAction->setEnabled(selectionStart() != selectionEnd());
    menu.addSeparator();
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

void LargeTextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    resetBlink();
    // Focus also changes the palette group used for text and highlight, so the whole view is
    // redrawn and not just the caret.
    viewport()->update();
}

void LargeTextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

} // namespace tamsel::qt
