// The views' core; see TextViewCore.h.

#include "views/TextViewCore.h"

#include "views/TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tamsel::views {

namespace {

bool IsContinuationByte(char ch)
{
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

} // namespace

// For the moving keys Shift becomes the binding's extend flag. For A, C and Insert it rules the
// command out instead, and extend stays false.
Binding KeyBinding(Key key, bool ctrl, bool shift)
{
    switch (key) {
    case Key::A:
        return {ctrl && !shift ? Command::SelectAll : Command::None, false};
    case Key::C:
        return {ctrl && !shift ? Command::Copy : Command::None, false};
    case Key::Insert:
        return {ctrl && !shift ? Command::Copy : Command::None, false};
    case Key::Home:
        return {ctrl ? Command::TextStart : Command::RowStart, shift};
    case Key::End:
        return {ctrl ? Command::TextEnd : Command::RowEnd, shift};
    case Key::Left:
        return {ctrl ? Command::WordLeft : Command::CharLeft, shift};
    case Key::Right:
        return {ctrl ? Command::WordRight : Command::CharRight, shift};
    case Key::Up:
        // With Ctrl the vertical keys have no command, so KeyDown returns false and the caller may
        // use the key.
        return {ctrl ? Command::None : Command::RowUp, shift};
    case Key::Down:
        return {ctrl ? Command::None : Command::RowDown, shift};
    case Key::PageUp:
        return {ctrl ? Command::None : Command::PageUp, shift};
    case Key::PageDown:
        return {ctrl ? Command::None : Command::PageDown, shift};
    case Key::Other:
        break;
    }
    return {};
}

// --- Clicks ---------------------------------------------------------------------

void ClickCounter::SetLimits(long long intervalMs, int distance)
{
    interval_ = intervalMs;
    distance_ = distance;
}

int ClickCounter::Press(long long timeMs, Point at)
{
    const bool near = std::abs(at.x - at_.x) <= distance_ && std::abs(at.y - at_.y) <= distance_;
    // Each press is compared with the one before it, not with the first of the series. With an
    // interval of 500, presses at 0, 300, 600 and 900 in one place count 1, 2, 3 and 1 again. A
    // time that runs backwards also starts over.
    if (count_ > 0 && count_ < 3 && near && timeMs - last_ >= 0 && timeMs - last_ <= interval_)
        ++count_;
    else
        count_ = 1;
    last_ = timeMs;
    at_ = at;
    return count_;
}

int ClickCounter::DoublePress(long long timeMs, Point at)
{
    // The count is set whatever came before, so that a Press soon after and close by counts as the
    // third.
    count_ = 2;
    last_ = timeMs;
    at_ = at;
    return count_;
}

// --- The text ---------------------------------------------------------------------

TextViewCore::~TextViewCore() = default;

TextViewCore::TextViewCore(TextViewHost& host, Encoding encoding) : host_(host), encoding_(encoding)
{
    // Until the adapter measures its font: one unit a byte. The host is not
    // called here: its adapter is still being made.
    ByteAdvances ones{};
    ones.fill(1);
    // Measure only stores the values; SetMetrics would go on to WrapFrom, which calls the host.
    Measure(ones, 1, 1);
}

// Offsets run through the head first and then the tail. With a head of 100 bytes, [90, 120) takes
// the head's last 10 bytes and the tail's first 20.
std::string TextViewCore::TextOf(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    if (begin >= end)
        return {};
    std::string result;
    if (begin < HeadEnd())
        result = head_->Text(begin, std::min(end, HeadEnd()));
    if (end > HeadEnd()) {
        const std::size_t from = std::max(begin, HeadEnd()) - HeadEnd();
        result.append(tail_.Str(), from, end - HeadEnd() - from);
    }
    return result;
}

char TextViewCore::CharAt(std::size_t offset) const
{
    return offset < HeadEnd() ? head_->At(offset) : tail_.At(offset - HeadEnd());
}

void TextViewCore::SetText(std::string text)
{
    // The host hears of the removal while the old text, caret and anchor are still in place.
    host_.TextRemoving();
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    // The old text's memory goes now, moved out and dropped: assigning an
    // empty text would keep the buffers (tens of megabytes of a listing)
    // until the next text, which would then be held beside them.
    {
        const std::unique_ptr<TextContent> oldHead = std::move(head_);
        const PlainText oldTail = std::move(tail_);
    }
    tail_ = PlainText(std::move(text));
    // The caret, anchor and top row are reset before WrapFrom, which calls the host: whatever the
    // host reads then must fit the new text.
    anchor_ = caret_ = 0;
    atRowEnd_ = false;
    goalX_ = -1;
    top_ = 0;
    WrapFrom(0);
    host_.TextInserted(0);
    // With both at 0 before and after, the selection has not changed and the host is not told so.
    if (oldCaret != 0 || oldAnchor != 0)
        host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::AppendLine(std::string line)
{
    const std::size_t from = Size();
    tail_.AppendLine(std::move(line));
    // Wrapping starts at the line that holds the old end, which may have just been given its line
    // break. After "ab" that is offset 0; after "ab\r\n" it is the empty last row, which the new
    // line takes over. The caret's offset stays good, as text is only added behind it.
    WrapFrom(from);
    host_.TextInserted(from);
}

void TextViewCore::AppendLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const std::size_t from = Size();
    for (const std::string& line : lines)
        tail_.AppendLine(line);
    // The rows are found once for all the lines, and the host gets one call for the whole
    // addition.
    WrapFrom(from);
    host_.TextInserted(from);
}

void TextViewCore::AppendContent(std::unique_ptr<TextContent> content)
{
    // The head can only stand before the tail, so a content is kept as it is only when there is no
    // text yet.
    if (Size() != 0) {
        // Its text is made and added as lines are.
        std::string text = content->Text(0, content->Size());
        // The content is dropped before the tail grows, so that its own storage is not held beside
        // the copy.
        content.reset();
        // AppendLine puts a line break at the end, so the content's own last one is cut; with
        // both, an empty line would follow.
        if (text.ends_with(kLineBreak))
            text.resize(text.size() - kLineBreak.size());
        AppendLine(std::move(text));
        return;
    }
    head_ = std::move(content);
    tail_ = PlainText();
    WrapFrom(0);
    host_.TextInserted(0);
}

int TextViewCore::LineCount() const
{
    // The walk visits every line, so the cost grows with the text. A final line break opens no
    // further line: "a\r\nb\r\n" counts 2, and an empty text 0.
    int count = 0;
    for (std::size_t at = 0; at < Size(); ++count)
        at = NextLineStart(at);
    return count;
}

std::string TextViewCore::Line(int index) const
{
    std::size_t begin = 0;
    // An index past the last line stops at the end of the text and gives an empty string.
    for (int i = 0; i < index && begin < Size(); ++i)
        begin = NextLineStart(begin);
    return TextOf(begin, LineEnd(begin));
}

int TextViewCore::LineIndexOf(std::size_t offset) const
{
    if (offset > Size())
        return -1;
    int index = 0;
    for (std::size_t at = 0; at < Size(); ++index) {
        const std::size_t next = NextLineStart(at);
        if (offset < next || (next == Size() && offset == Size() && LineEnd(at) == Size()))
            return index;
        at = next;
    }
    return -1;
}

// --- Rows -------------------------------------------------------------------------

void TextViewCore::SetMetrics(const ByteAdvances& advances, int lineHeight, int ascent)
{
    Measure(advances, lineHeight, ascent);
    WrapFrom(0);
}

void TextViewCore::Measure(const ByteAdvances& advances, int lineHeight, int ascent)
{
    advances_ = advances;
    // The height divides in VisibleRows and RowAtY, so it must not be 0.
    lineHeight_ = std::max(1, lineHeight);
    ascent_ = ascent;
}

void TextViewCore::SetArea(int width, int height)
{
    if (width == areaWidth_ && height == areaHeight_)
        return;
    areaWidth_ = width;
    areaHeight_ = height;
    // Only a changed wrap width needs new rows. WrapFrom then limits the top row and calls the
    // host itself, so nothing is left to do here.
    if (WrapWidth() != wrappedWidth_) {
        WrapFrom(0);
        return;
    }
    // A taller area shows more rows, which lowers the last allowed top row.
    top_ = std::min(top_, LastTopRow());
    host_.ScrollChanged();
    host_.Repaint();
}

int TextViewCore::WrapWidth() const
{
    return std::max(1, areaWidth_ - 2 * kMargin);
}

std::size_t TextViewCore::RowStart(std::size_t row) const
{
    const std::size_t headRows = HeadRows();
    // Rows are numbered through the head and on into the tail, whose own offsets start at 0 and
    // are moved up by the head's length.
    return row < headRows ? head_->RowStart(row) : HeadEnd() + tail_.RowStart(row - headRows);
}

// The end leaves out the row's line break. Where a line is wrapped there is none to leave out, so
// the end is the same offset as the start of the next row; CaretRow tells the two places apart.
std::size_t TextViewCore::RowEnd(std::size_t row) const
{
    const std::size_t begin = RowStart(row);
    std::size_t end = row + 1 < RowCount() ? RowStart(row + 1) : Size();
    if (end > begin && CharAt(end - 1) == '\n') {
        --end;
        if (end > begin && CharAt(end - 1) == '\r')
            --end;
    }
    return end;
}

std::size_t TextViewCore::RowOf(std::size_t offset) const
{
    if (offset >= HeadEnd())
        return HeadRows() + tail_.RowOf(offset - HeadEnd());
    return head_->RowOf(offset);
}

std::size_t TextViewCore::LineStart(std::size_t offset) const
{
    offset = std::min(offset, Size());
    // A line lies wholly in the head or wholly in the tail, since a content given whole ends in a
    // line break. That is why one part can answer alone, here and in LineEnd and NextLineStart.
    if (offset < HeadEnd())
        return head_->LineStart(offset);
    return HeadEnd() + tail_.LineStart(offset - HeadEnd());
}

std::size_t TextViewCore::LineEnd(std::size_t offset) const
{
    if (offset < HeadEnd())
        return head_->LineEnd(offset);
    return HeadEnd() + tail_.LineEnd(offset - HeadEnd());
}

std::size_t TextViewCore::NextLineStart(std::size_t offset) const
{
    if (offset < HeadEnd())
        return head_->NextLineStart(offset);
    return HeadEnd() + tail_.NextLineStart(offset - HeadEnd());
}

int TextViewCore::TextWidth(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    int width = 0;
    if (begin < HeadEnd() && begin < end) {
        // The head may have to make its text, so the part is fetched once as a string; the tail is
        // read in place.
        const std::string part = head_->Text(begin, std::min(end, HeadEnd()));
        for (char c : part)
            width += Advance(c);
        // From here on begin is not below HeadEnd(), which the subtraction in the tail's loop
        // depends on.
        begin = HeadEnd();
    }
    const std::string& tail = tail_.Str();
    for (std::size_t i = begin; i < end; ++i)
        width += Advance(tail[i - HeadEnd()]);
    return width;
}

void TextViewCore::WrapFrom(std::size_t offset)
{
    const int width = WrapWidth();
    // An offset in the head wraps both parts anew. Otherwise the head keeps its rows and the tail
    // is wrapped from the offset's line on, which keeps adding a line cheap below a large head.
    if (offset < HeadEnd()) {
        head_->Wrap(width, advances_);
        tail_.Wrap(width, advances_);
    } else {
        tail_.WrapFrom(offset - HeadEnd(), width, advances_);
    }
    wrappedWidth_ = width;
    // There may be fewer rows now, so the top row is limited before the host reads it for its
    // scroll bar or painting.
    top_ = std::min(top_, LastTopRow());
    host_.ScrollChanged();
    host_.Repaint();
}

// --- Scrolling and hit testing ----------------------------------------------------------

std::size_t TextViewCore::VisibleRows() const
{
    // Only whole rows count: 100 pixels between the margins and rows of 15 give 6. A view too low
    // for one row still counts 1, so that paging moves.
    return static_cast<std::size_t>(std::max(1, (areaHeight_ - 2 * kMargin) / lineHeight_));
}

std::size_t TextViewCore::LastTopRow() const
{
    // The last page is full: 100 rows with 6 in view stop at top row 94. When all rows fit, the
    // top stays 0.
    return RowCount() > VisibleRows() ? RowCount() - VisibleRows() : 0;
}

void TextViewCore::ScrollTo(long long row)
{
    // The row is signed, so a request above the first row is limited to 0 instead of becoming a
    // huge unsigned number.
    const auto next = static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(LastTopRow())));
    if (next == top_)
        return;
    top_ = next;
    host_.ScrollChanged();
    host_.Repaint();
}

std::size_t TextViewCore::RowAtY(int y) const
{
    // Integer division rounds towards zero, so a point just above the margin would count as the
    // top row; taking one off puts it in the row above.
    const long long row =
        static_cast<long long>(top_) + (y - kMargin) / lineHeight_ - (y < kMargin ? 1 : 0);
    // Points above or below the text land on the first or last row, so that a click or drag there
    // still finds an offset.
    return static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(RowCount()) - 1));
}

// Unlike RowAtY this does not pull a point to the nearest row: above or below the rows there is no
// line, and the result is -1. A wrapped row gives the line it is part of.
int TextViewCore::LineAt(Point at) const
{
    if (at.y < 0 || lineHeight_ <= 0 || RowCount() == 0)
        return -1;
    const long long row = static_cast<long long>(top_) + (at.y - kMargin) / lineHeight_ - (at.y < kMargin ? 1 : 0);
    if (row < 0 || row >= static_cast<long long>(RowCount()))
        return -1;
    const std::size_t start = RowStart(static_cast<std::size_t>(row));
    // The row after a final line break starts no line.
    if (start == Size() && start > 0)
        return -1;
    return LineIndexOf(start);
}

std::string TextViewCore::LineMenuCaption(int line) const
{
    // A caption is given only when there is also something to run; an empty string stands for no
    // menu entry.
    return line >= 0 && lineHooks_.menuCaption && lineHooks_.menuRun ? lineHooks_.menuCaption(line) : std::string();
}

void TextViewCore::RunLineMenu(int line) const
{
    if (line >= 0 && lineHooks_.menuRun)
        lineHooks_.menuRun(line);
}

std::string TextViewCore::LineHint(int line) const
{
    return line >= 0 && lineHooks_.hint ? lineHooks_.hint(line) : std::string();
}

std::size_t TextViewCore::CaretRow() const
{
    const std::size_t row = RowOf(caret_);
    // Where a line is wrapped, one offset is both the end of a row and the start of the next. With
    // rows starting at 0 and 10 and the caret at 10, the flag set by the End key gives row 0, and
    // otherwise it is row 1. After a line break the previous row ends before the caret, so the
    // flag has no effect.
    if (atRowEnd_ && row > 0 && RowStart(row) == caret_ && RowEnd(row - 1) == caret_)
        return row - 1;
    return row;
}

std::size_t TextViewCore::OffsetInRow(std::size_t row, int x, bool* atEnd) const
{
    const std::size_t begin = RowStart(row);
    const std::size_t end = RowEnd(row);
    const std::string shown = TextOf(begin, end);
    const bool utf8 = encoding_ == Encoding::Utf8;
    int at = kMargin;
    std::size_t i = 0;
    for (; i < shown.size(); ++i) {
        // The inner loop runs k ahead without moving i, so the rest of a character is passed over
        // here. The result is then not inside a character.
        if (utf8 && IsContinuationByte(shown[i]))
            continue;
        std::size_t k = i + 1;
        int advance = Advance(shown[i]);
        while (utf8 && k < shown.size() && IsContinuationByte(shown[k]))
            advance += Advance(shown[k++]);
        // The nearer side of the character wins: one that starts at 10 and is 8 wide gives its
        // start for x up to 13, and from 14 on the search goes to the next.
        if (x < at + advance / 2)
            break;
        at += advance;
    }
    // True when x is past the middle of the last character, and for an empty row.
    if (atEnd)
        *atEnd = i == shown.size();
    return begin + i;
}

int TextViewCore::XInRow(std::size_t row, std::size_t offset) const
{
    // An offset before the row gives the left margin rather than a range that runs backwards.
    return kMargin + TextWidth(RowStart(row), std::max(RowStart(row), offset));
}

std::size_t TextViewCore::OffsetAt(Point at, bool* atRowEnd) const
{
    return OffsetInRow(RowAtY(at.y), at.x, atRowEnd);
}

Box TextViewCore::CharacterBox(std::size_t offset) const
{
    const std::size_t row = RowOf(offset);
    // One row more than the whole ones is let through, for the row cut off at the bottom. Outside
    // of these the box is the empty default.
    if (row < top_ || row >= top_ + VisibleRows() + 1)
        return {};
    const int x = XInRow(row, offset);
    // At the row's end, which includes its line break, there is no character to measure and the
    // box is 1 wide.
    const int width = offset < RowEnd(row) ? TextWidth(offset, NextChar(offset)) : 1;
    return {x, kMargin + static_cast<int>(row - top_) * lineHeight_, std::max(1, width), lineHeight_};
}

Box TextViewCore::CaretBox() const
{
    // CaretRow and not RowOf, so that a caret at the end of a wrapped row is drawn there.
    const std::size_t row = CaretRow();
    if (row < top_ || row >= top_ + VisibleRows() + 1)
        return {};
    return {XInRow(row, caret_), kMargin + static_cast<int>(row - top_) * lineHeight_, 1, lineHeight_};
}

Point TextViewCore::MenuPoint() const
{
    const Box caret = CaretBox();
    // With the caret scrolled out of view the menu opens at the top left corner of the text.
    if (caret.Empty())
        return {kMargin, kMargin};
    return {caret.x, caret.y + caret.height};
}

// --- Caret movement ---------------------------------------------------------------

bool TextViewCore::IsContinuationAt(std::size_t offset) const
{
    return encoding_ == Encoding::Utf8 && offset < Size() &&
           IsContinuationByte(CharAt(offset));
}

std::size_t TextViewCore::NextChar(std::size_t offset) const
{
    if (offset >= Size())
        return Size();
    // A carriage return and line feed are crossed in one step, so that the caret does not stop
    // between them.
    if (CharAt(offset) == '\r' && offset + 1 < Size() && CharAt(offset + 1) == '\n')
        return offset + 2;
    ++offset;
    while (IsContinuationAt(offset))
        ++offset;
    return offset;
}

std::size_t TextViewCore::PrevChar(std::size_t offset) const
{
    if (offset == 0)
        return 0;
    --offset;
    // The same pair going back: in "a\r\nb" the step from 3 ends at 1.
    if (offset > 0 && CharAt(offset) == '\n' && CharAt(offset - 1) == '\r')
        return offset - 1;
    while (offset > 0 && IsContinuationAt(offset))
        --offset;
    return offset;
}

bool TextViewCore::InWord(std::size_t offset) const
{
    const char c = CharAt(offset);
    // Punctuation counts as part of a word; only spaces, tabs and the two line break characters
    // divide words.
    return c != ' ' && c != '\r' && c != '\n' && c != '\t';
}

std::size_t TextViewCore::NextWord(std::size_t offset) const
{
    // To the start of the next word, as the classic edit control does.
    const std::size_t n = Size();
    // A line break is a stop of its own, so a word step does not run over the end of a line into
    // the next word.
    if (offset < n && (CharAt(offset) == '\r' || CharAt(offset) == '\n'))
        return NextChar(offset);
    // The rest of the word goes first and then the spaces after it: in "ab  cd" the step from 0
    // ends at 4.
    while (offset < n && InWord(offset))
        ++offset;
    while (offset < n && CharAt(offset) == ' ')
        ++offset;
    return offset;
}

std::size_t TextViewCore::PrevWord(std::size_t offset) const
{
    // The mirror of NextWord: spaces before the caret go first, then the word before them, so in
    // "ab  cd" the step from 4 ends at 0.
    while (offset > 0 && CharAt(offset - 1) == ' ')
        --offset;
    if (offset > 0 && !InWord(offset - 1))
        return PrevChar(offset);
    while (offset > 0 && InWord(offset - 1))
        --offset;
    return offset;
}

void TextViewCore::EnsureCaretVisible()
{
    // The view scrolls no further than needed: with top row 0 and 6 rows in view, a caret in row 8
    // makes row 3 the top.
    const std::size_t row = CaretRow();
    if (row < top_)
        ScrollTo(static_cast<long long>(row));
    else if (row >= top_ + VisibleRows())
        ScrollTo(static_cast<long long>(row - VisibleRows() + 1));
}

void TextViewCore::MoveCaret(std::size_t offset, bool extend, bool atRowEnd)
{
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    caret_ = std::min(offset, Size());
    if (!extend)
        anchor_ = caret_;
    // This must be set before EnsureCaretVisible, which finds the caret's row through it.
    atRowEnd_ = atRowEnd;
    EnsureCaretVisible();
    host_.Repaint();
    // The host gets the old caret and anchor and can read the new ones, so it can work out what
    // changed. The call is made even when neither moved.
    host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::Select(std::size_t anchor, std::size_t caret)
{
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    anchor_ = std::min(anchor, Size());
    caret_ = std::min(caret, Size());
    atRowEnd_ = false;
    EnsureCaretVisible();
    host_.Repaint();
    host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::SetSelection(std::size_t anchor, std::size_t caret)
{
    // A selection set from outside forgets the column that Up and Down aim for; Select itself
    // leaves goalX_ alone.
    goalX_ = -1;
    Select(anchor, caret);
}

void TextViewCore::SelectAll()
{
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    anchor_ = 0;
    // The caret goes to the end but the view is not scrolled to it, so the rows being read stay in
    // place.
    caret_ = Size();
    atRowEnd_ = false;
    host_.Repaint();
    host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::CopySelection()
{
    // Without a selection the host is not asked to copy, so an empty string does not replace what
    // was copied before.
    if (HasSelection())
        host_.Copy(SelectedText());
}

// --- Input --------------------------------------------------------------------------

bool TextViewCore::KeyDown(Key key, bool ctrl, bool shift)
{
    const Binding binding = KeyBinding(key, ctrl, shift);
    // False tells the caller that the key was not used. A Copy with nothing selected still counts
    // as used.
    if (binding.command == Command::None)
        return false;
    Perform(binding);
    return true;
}

void TextViewCore::Perform(Binding binding)
{
    const bool extend = binding.extend;
    const Command command = binding.command;
    const bool vertical = command == Command::RowUp || command == Command::RowDown || command == Command::PageUp ||
                          command == Command::PageDown;
    // goalX_ keeps the x where a run of vertical moves began, so that passing a short row does not
    // lose the column. Any other command ends the run.
    if (!vertical)
        goalX_ = -1;
    switch (command) {
    case Command::None:
        return;
    case Command::SelectAll:
        SelectAll();
        return;
    case Command::Copy:
        CopySelection();
        return;
    case Command::TextStart:
        MoveCaret(0, extend);
        return;
    case Command::TextEnd:
        MoveCaret(Size(), extend);
        return;
    case Command::RowStart:
        MoveCaret(RowStart(CaretRow()), extend);
        return;
    case Command::RowEnd:
        // The flag keeps the caret at the end of a wrapped row; without it the same offset would
        // show at the start of the next.
        MoveCaret(RowEnd(CaretRow()), extend, true);
        return;
    case Command::WordLeft:
        MoveCaret(PrevWord(caret_), extend);
        return;
    case Command::WordRight:
        MoveCaret(NextWord(caret_), extend);
        return;
    case Command::CharLeft:
        // Without Shift an arrow first closes the selection at the side it points to, and does not
        // go a character further.
        MoveCaret(!extend && HasSelection() ? SelectionStart() : PrevChar(caret_), extend);
        return;
    case Command::CharRight:
        MoveCaret(!extend && HasSelection() ? SelectionEnd() : NextChar(caret_), extend);
        return;
    case Command::RowUp:
    case Command::RowDown:
    case Command::PageUp:
    case Command::PageDown:
        break;
    }

    const std::size_t row = CaretRow();
    // Only the first vertical move takes the x from the caret; the later ones reuse it.
    if (goalX_ < 0)
        goalX_ = XInRow(row, caret_);
    const auto page = static_cast<long long>(VisibleRows());
    const long long step = command == Command::RowUp     ? -1
                           : command == Command::RowDown ? 1
                           : command == Command::PageUp  ? -page
                                                         : page;
    const long long last = static_cast<long long>(RowCount()) - 1;
    const long long target = static_cast<long long>(row) + step;
    const int goal = goalX_;
    if (target < 0) {
        MoveCaret(0, extend); // Up on the first row goes to its start
    } else if (target > last) {
        MoveCaret(Size(), extend); // and Down on the last to its end
    } else {
        // The scroll comes before the move, so the caret keeps its height in the view: with 6 rows
        // in view, Page Down from top row 10 and caret row 12 gives 16 and 18. At the ends of the
        // text ScrollTo limits the scroll and the caret still moves.
        if (command == Command::PageUp || command == Command::PageDown)
            ScrollBy(step); // the page scrolls with the caret
        bool atEnd = false;
        const std::size_t at = OffsetInRow(static_cast<std::size_t>(target), goal, &atEnd);
        MoveCaret(at, extend, atEnd);
    }
    goalX_ = goal;
}

void TextViewCore::Press(Point at, bool shift, int clicks)
{
    goalX_ = -1;
    if (clicks >= 3) {
        // The line and its line break, as the toolkits' editors select it.
        const std::size_t offset = OffsetAt(at);
        Select(LineStart(offset), NextLineStart(offset));
        return;
    }
    if (clicks == 2) {
        // The word grows both ways from the click. A click just behind a word selects that word;
        // one with no word on either side leaves an empty selection.
        std::size_t end = OffsetAt(at);
        std::size_t begin = end;
        while (begin > 0 && InWord(begin - 1))
            --begin;
        while (end < Size() && InWord(end))
            ++end;
        Select(begin, end);
        return;
    }
    bool atEnd = false;
    const std::size_t offset = OffsetAt(at, &atEnd);
    // Shift keeps the anchor, so the selection runs from there to the click.
    MoveCaret(offset, shift, atEnd);
}

void TextViewCore::Drag(Point at)
{
    // The view scrolls before the offset is looked up, so that the point is read against the new
    // top row. Each call scrolls one row here, so a longer scroll needs further calls.
    if (at.y < 0)
        ScrollBy(-1);
    else if (at.y > areaHeight_)
        ScrollBy(1);
    bool atEnd = false;
    const std::size_t offset = OffsetAt(at, &atEnd);
    MoveCaret(offset, true, atEnd);
}

// --- Painting -----------------------------------------------------------------------

std::vector<TextViewCore::PaintedRow> TextViewCore::RowsInView() const
{
    std::vector<PaintedRow> rows;
    const std::size_t selBegin = SelectionStart();
    const std::size_t selEnd = SelectionEnd();
    for (std::size_t row = top_; row < RowCount(); ++row) {
        const int y = kMargin + static_cast<int>(row - top_) * lineHeight_;
        // The test is on the row's top edge, so a row cut off at the bottom is painted too.
        if (y >= areaHeight_)
            break;
        const std::size_t begin = RowStart(row);
        const std::size_t end = RowEnd(row);
        const std::string shown = TextOf(begin, end);
        PaintedRow painted;
        painted.y = y;
        // Up to three runs: before, inside and after the selection.
        const std::size_t cuts[4] = {begin, std::clamp(selBegin, begin, end), std::clamp(selEnd, begin, end), end};
        int x = kMargin;
        for (int part = 0; part < 3; ++part) {
            const std::size_t a = cuts[part];
            const std::size_t b = cuts[part + 1];
            if (b <= a)
                continue;
            Run run;
            run.text = shown.substr(a - begin, b - a);
            run.x = x;
            for (char c : run.text)
                run.width += Advance(c);
            run.selected = part == 1;
            x += run.width;
            painted.runs.push_back(std::move(run));
        }
        rows.push_back(std::move(painted));
    }
    return rows;
}

// --- What a screen reader asks -----------------------------------------------------------

TextViewCore::Span TextViewCore::SpanAt(std::size_t offset, Unit unit) const
{
    const std::size_t n = Size();
    if (unit == Unit::All)
        return {0, n};
    // At the end there is no character to hold, so the piece is empty; PieceAt steps back first
    // for the units that want the last piece.
    if (offset >= n)
        return {n, n};
    switch (unit) {
    case Unit::Char: {
        std::size_t end = offset + 1;
        while (IsContinuationAt(end))
            ++end;
        return {offset, end};
    }
    case Unit::Word: {
        std::size_t begin = offset;
        std::size_t end = offset + 1;
        // Words and runs of spaces are separate pieces: "ab  cd" gives [0, 2), [2, 4) and [4, 6).
        // A tab, carriage return or line feed is a piece of one byte.
        if (InWord(offset)) {
            while (begin > 0 && InWord(begin - 1))
                --begin;
            while (end < n && InWord(end))
                ++end;
        } else if (CharAt(offset) == ' ') {
            while (begin > 0 && CharAt(begin - 1) == ' ')
                --begin;
            while (end < n && CharAt(end) == ' ')
                ++end;
        }
        return {begin, end};
    }
    case Unit::Row: {
        const std::size_t row = RowOf(offset);
        // The row's line break is included, so that the rows join without a gap and stepping from
        // piece to piece misses nothing.
        return {RowStart(row), row + 1 < RowCount() ? RowStart(row + 1) : n};
    }
    case Unit::Line:
        return {LineStart(offset), NextLineStart(offset)};
    case Unit::All:
        break;
    }
    return {0, n};
}

bool TextViewCore::PieceAt(std::size_t offset, Unit unit, Span& piece) const
{
    offset = std::min(offset, Size());
    // One byte back is inside the last word, row or line. A character at the end stays the empty
    // piece there, and so does any unit in an empty text.
    if (unit != Unit::All && unit != Unit::Char && offset == Size() && offset > 0)
        offset -= 1; // at the end: the last piece
    piece = SpanAt(offset, unit);
    return true;
}

bool TextViewCore::PieceBefore(std::size_t offset, Unit unit, Span& piece) const
{
    offset = std::min(offset, Size());
    if (unit == Unit::All)
        return false;
    const std::size_t last = Size() > 0 ? Size() - 1 : 0;
    const std::size_t here = SpanAt(std::min(offset, last), unit).begin;
    // The piece that holds the offset is passed over, and the byte before its start picks the
    // result: in "ab cd" offset 4 is in the word at 3, so the piece before it is the space [2, 3).
    const std::size_t before = std::min(here, offset);
    // The first piece has none before it; returning here also keeps before - 1 from going below 0.
    if (before == 0)
        return false;
    piece = SpanAt(before - 1, unit);
    return true;
}

bool TextViewCore::PieceAfter(std::size_t offset, Unit unit, Span& piece) const
{
    if (unit == Unit::All || offset >= Size())
        return false;
    const std::size_t after = SpanAt(offset, unit).end;
    // When the offset's own piece reaches the end, the result is false and `piece` is left as it
    // was, not set to an empty piece.
    if (after >= Size())
        return false;
    piece = SpanAt(after, unit);
    return true;
}

} // namespace tamsel::views
