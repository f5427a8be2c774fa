// The views' core; see TextViewCore.h.

#include "views/TextViewCore.h"

#include "bytecodes/bytecodes.h"
#include "views/TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tamsel::views {

namespace {

bool IsAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsContinuationByte(char ch)
{
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

} // namespace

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
    Measure(ones, 1, 1);
}

std::string TextViewCore::TextOf(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    if (begin >= end)
        return {};
    std::string result;
    if (begin < ListingEnd())
        result = listing_.text(begin, std::min(end, ListingEnd()));
    if (end > ListingEnd()) {
        const std::size_t from = std::max(begin, ListingEnd()) - ListingEnd();
        result.append(tail_, from, end - ListingEnd() - from);
    }
    return result;
}

char TextViewCore::CharAt(std::size_t offset) const
{
    return offset < ListingEnd() ? listing_.at(offset) : tail_[offset - ListingEnd()];
}

void TextViewCore::SetText(std::string text)
{
    host_.TextRemoving();
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    // The old text's memory goes now, moved out and dropped: assigning an
    // empty text would keep the buffers (tens of megabytes of a listing)
    // until the next text, which would then be held beside them.
    {
        const CodeListing oldListing = std::move(listing_);
        const std::string oldTail = std::move(tail_);
        const RowStarts oldRows = std::move(listingRowFirstBytes_);
    }
    listing_ = CodeListing();
    listingRowFirstBytes_.clear();
    tail_ = std::move(text);
    ascii_ = IsAsciiText(tail_);
    anchor_ = caret_ = 0;
    atRowEnd_ = false;
    goalX_ = -1;
    top_ = 0;
    WrapFrom(0);
    host_.TextInserted(0);
    if (oldCaret != 0 || oldAnchor != 0)
        host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::AppendLine(std::string line)
{
    const std::size_t from = Size();
    ascii_ = ascii_ && IsAsciiText(line);
    if (Size() == 0) {
        tail_ = std::move(line); // a huge line arrives this way: no copy
        tail_ += kLineBreak;
    } else {
        if (NeedsBreakBefore(tail_)) // a listing is always followed by its line break
            tail_ += kLineBreak;
        tail_ += line;
        tail_ += kLineBreak;
    }
    WrapFrom(from);
    host_.TextInserted(from);
}

void TextViewCore::AppendLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    const std::size_t from = Size();
    for (const std::string& line : lines) {
        ascii_ = ascii_ && IsAsciiText(line);
        if (Size() != 0 && NeedsBreakBefore(tail_))
            tail_ += kLineBreak;
        tail_ += line;
        tail_ += kLineBreak;
    }
    WrapFrom(from);
    host_.TextInserted(from);
}

void TextViewCore::AppendListing(std::string bytes)
{
    // Rows of a listing are kept as 32-bit byte indexes.
    if (Size() != 0 || bytes.empty() || bytes.size() >= std::numeric_limits<std::uint32_t>::max()) {
        AppendLine(BinToCodes(bytes));
        return;
    }
    ascii_ = true;
    listing_ = CodeListing(std::move(bytes));
    tail_ = std::string(kLineBreak);
    WrapFrom(0);
    host_.TextInserted(0);
}

int TextViewCore::LineCount() const
{
    int count = 0;
    for (std::size_t at = 0; at < Size(); ++count)
        at = NextLineStart(at);
    return count;
}

std::string TextViewCore::Line(int index) const
{
    std::size_t begin = 0;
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
    for (unsigned v = 0; v < 256; ++v) {
        int width = 0;
        for (const char c : std::to_string(v))
            width += Advance(c);
        digitWidths_[v] = width;
    }
    lineHeight_ = std::max(1, lineHeight);
    ascent_ = ascent;
}

void TextViewCore::SetArea(int width, int height)
{
    if (width == areaWidth_ && height == areaHeight_)
        return;
    areaWidth_ = width;
    areaHeight_ = height;
    if (WrapWidth() != wrappedWidth_) {
        WrapFrom(0);
        return;
    }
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
    return row < listingRowFirstBytes_.size() ? listing_.offsetOf(listingRowFirstBytes_[row]) : rowStarts_[row - listingRowFirstBytes_.size()];
}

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
    if (!rowStarts_.empty() && offset >= rowStarts_.front()) {
        const auto it = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), offset);
        return listingRowFirstBytes_.size() + static_cast<std::size_t>(it - rowStarts_.begin()) - 1;
    }
    if (listingRowFirstBytes_.empty())
        return 0;
    // In the listing or its line break.
    const std::size_t byte = listing_.byteAt(std::min(offset, ListingEnd()));
    return listingRowFirstBytes_.RowOf(static_cast<std::uint32_t>(byte));
}

std::size_t TextViewCore::LineStart(std::size_t offset) const
{
    offset = std::min(offset, Size());
    if (ListingEnd() > 0 && offset < ListingEnd() + kLineBreak.size())
        return 0;
    if (offset == 0)
        return 0;
    const std::size_t nl = tail_.rfind('\n', offset - ListingEnd() - 1);
    return nl == std::string::npos ? 0 : ListingEnd() + nl + 1;
}

std::size_t TextViewCore::LineEnd(std::size_t offset) const
{
    if (offset < ListingEnd())
        return ListingEnd();
    const std::size_t nl = tail_.find('\n', offset - ListingEnd());
    if (nl == std::string::npos)
        return Size();
    return ListingEnd() + (nl > 0 && tail_[nl - 1] == '\r' ? nl - 1 : nl);
}

std::size_t TextViewCore::NextLineStart(std::size_t offset) const
{
    const std::size_t nl = tail_.find('\n', std::max(offset, ListingEnd()) - ListingEnd());
    return nl == std::string::npos ? Size() : ListingEnd() + nl + 1;
}

int TextViewCore::TextWidth(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    int width = 0;
    if (begin < ListingEnd() && begin < end) {
        const std::string part = listing_.text(begin, std::min(end, ListingEnd()));
        for (char c : part)
            width += Advance(c);
        begin = ListingEnd();
    }
    for (std::size_t i = begin; i < end; ++i)
        width += Advance(tail_[i - ListingEnd()]);
    return width;
}

void TextViewCore::WrapFrom(std::size_t offset)
{
    const int width = WrapWidth();
    std::size_t lineBegin = 0; // in tail_
    if (ListingEnd() > 0 && offset < ListingEnd() + kLineBreak.size()) {
        // A fresh list: one sized for another width would stay.
        listingRowFirstBytes_ = {};
        WrapListing(listing_.bytes(), width, digitWidths_, advances_[' '], listingRowFirstBytes_);
        rowStarts_.clear();
        // The listing's line break ends its last row.
        lineBegin = kLineBreak.size();
    } else {
        offset -= ListingEnd();
        if (offset > 0) {
            const std::size_t nl = tail_.rfind('\n', offset - 1);
            lineBegin = nl == std::string::npos ? 0 : nl + 1;
        }
        rowStarts_.erase(std::lower_bound(rowStarts_.begin(), rowStarts_.end(), ListingEnd() + lineBegin), rowStarts_.end());
    }

    const char* const s = tail_.data();
    const std::size_t base = ListingEnd();
    std::size_t begin = lineBegin;
    for (;;) {
        const void* nl = std::memchr(s + begin, '\n', tail_.size() - begin);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : tail_.size();
        WrapLine(s, begin, end, width, advances_, [&](std::size_t row) { rowStarts_.push_back(base + row); });
        if (!nl)
            break;
        begin = end + 1;
    }
    wrappedWidth_ = width;
    top_ = std::min(top_, LastTopRow());
    host_.ScrollChanged();
    host_.Repaint();
}

// --- Scrolling and hit testing ----------------------------------------------------------

std::size_t TextViewCore::VisibleRows() const
{
    return static_cast<std::size_t>(std::max(1, (areaHeight_ - 2 * kMargin) / lineHeight_));
}

std::size_t TextViewCore::LastTopRow() const
{
    return RowCount() > VisibleRows() ? RowCount() - VisibleRows() : 0;
}

void TextViewCore::ScrollTo(long long row)
{
    const auto next = static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(LastTopRow())));
    if (next == top_)
        return;
    top_ = next;
    host_.ScrollChanged();
    host_.Repaint();
}

std::size_t TextViewCore::RowAtY(int y) const
{
    const long long row =
        static_cast<long long>(top_) + (y - kMargin) / lineHeight_ - (y < kMargin ? 1 : 0);
    return static_cast<std::size_t>(std::clamp<long long>(row, 0, static_cast<long long>(RowCount()) - 1));
}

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
        if (utf8 && IsContinuationByte(shown[i]))
            continue;
        std::size_t k = i + 1;
        int advance = Advance(shown[i]);
        while (utf8 && k < shown.size() && IsContinuationByte(shown[k]))
            advance += Advance(shown[k++]);
        if (x < at + advance / 2)
            break;
        at += advance;
    }
    if (atEnd)
        *atEnd = i == shown.size();
    return begin + i;
}

int TextViewCore::XInRow(std::size_t row, std::size_t offset) const
{
    return kMargin + TextWidth(RowStart(row), std::max(RowStart(row), offset));
}

std::size_t TextViewCore::OffsetAt(Point at, bool* atRowEnd) const
{
    return OffsetInRow(RowAtY(at.y), at.x, atRowEnd);
}

Box TextViewCore::CharacterBox(std::size_t offset) const
{
    const std::size_t row = RowOf(offset);
    if (row < top_ || row >= top_ + VisibleRows() + 1)
        return {};
    const int x = XInRow(row, offset);
    const int width = offset < RowEnd(row) ? TextWidth(offset, NextChar(offset)) : 1;
    return {x, kMargin + static_cast<int>(row - top_) * lineHeight_, std::max(1, width), lineHeight_};
}

Box TextViewCore::CaretBox() const
{
    const std::size_t row = CaretRow();
    if (row < top_ || row >= top_ + VisibleRows() + 1)
        return {};
    return {XInRow(row, caret_), kMargin + static_cast<int>(row - top_) * lineHeight_, 1, lineHeight_};
}

Point TextViewCore::MenuPoint() const
{
    const Box caret = CaretBox();
    if (caret.Empty())
        return {kMargin, kMargin};
    return {caret.x, caret.y + caret.height};
}

// --- Caret movement ---------------------------------------------------------------

bool TextViewCore::IsContinuationAt(std::size_t offset) const
{
    return encoding_ == Encoding::Utf8 && offset >= ListingEnd() && offset < Size() &&
           IsContinuationByte(CharAt(offset));
}

std::size_t TextViewCore::NextChar(std::size_t offset) const
{
    if (offset >= Size())
        return Size();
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
    if (offset > 0 && CharAt(offset) == '\n' && CharAt(offset - 1) == '\r')
        return offset - 1;
    while (offset > ListingEnd() && IsContinuationAt(offset))
        --offset;
    return offset;
}

bool TextViewCore::InWord(std::size_t offset) const
{
    const char c = CharAt(offset);
    return c != ' ' && c != '\r' && c != '\n' && c != '\t';
}

std::size_t TextViewCore::NextWord(std::size_t offset) const
{
    // To the start of the next word, as the classic edit control does.
    const std::size_t n = Size();
    if (offset < n && (CharAt(offset) == '\r' || CharAt(offset) == '\n'))
        return NextChar(offset);
    while (offset < n && InWord(offset))
        ++offset;
    while (offset < n && CharAt(offset) == ' ')
        ++offset;
    return offset;
}

std::size_t TextViewCore::PrevWord(std::size_t offset) const
{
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
    atRowEnd_ = atRowEnd;
    EnsureCaretVisible();
    host_.Repaint();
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
    goalX_ = -1;
    Select(anchor, caret);
}

void TextViewCore::SelectAll()
{
    const std::size_t oldCaret = caret_;
    const std::size_t oldAnchor = anchor_;
    anchor_ = 0;
    caret_ = Size();
    atRowEnd_ = false;
    host_.Repaint();
    host_.SelectionChanged(oldCaret, oldAnchor);
}

void TextViewCore::CopySelection()
{
    if (HasSelection())
        host_.Copy(SelectedText());
}

// --- Input --------------------------------------------------------------------------

bool TextViewCore::KeyDown(Key key, bool ctrl, bool shift)
{
    const Binding binding = KeyBinding(key, ctrl, shift);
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
        MoveCaret(RowEnd(CaretRow()), extend, true);
        return;
    case Command::WordLeft:
        MoveCaret(PrevWord(caret_), extend);
        return;
    case Command::WordRight:
        MoveCaret(NextWord(caret_), extend);
        return;
    case Command::CharLeft:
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
    MoveCaret(offset, shift, atEnd);
}

void TextViewCore::Drag(Point at)
{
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
    const std::size_t before = std::min(here, offset);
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
    if (after >= Size())
        return false;
    piece = SpanAt(after, unit);
    return true;
}

} // namespace tamsel::views
