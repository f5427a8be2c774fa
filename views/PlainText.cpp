// A text kept as its string; see PlainText.h.

#include "views/PlainText.h"

#include "views/TextLines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamsel::views {

namespace {

bool IsAsciiText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// text_ is declared before ascii_ and so is filled first; the test reads the member because the
// parameter has been moved from.
PlainText::PlainText(std::string text) : text_(std::move(text)), ascii_(IsAsciiText(text_)) {}

std::string PlainText::Text(std::size_t begin, std::size_t end) const
{
    end = std::min(end, text_.size());
    return begin < end ? text_.substr(begin, end - begin) : std::string();
}

std::size_t PlainText::LineStart(std::size_t offset) const
{
    offset = std::min(offset, text_.size());
    if (offset == 0)
        return 0;
    // The search starts one byte back, so that a line feed belongs to the line it ends: in
    // "ab\r\ncd" offset 3 gives 0 and offset 4 gives 4.
    const std::size_t nl = text_.rfind('\n', offset - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t PlainText::LineEnd(std::size_t offset) const
{
    const std::size_t nl = text_.find('\n', offset);
    if (nl == std::string::npos)
        return text_.size();
    // For an offset on the line feed of a "\r\n" the result lies before the offset itself.
    return nl > 0 && text_[nl - 1] == '\r' ? nl - 1 : nl;
}

std::size_t PlainText::NextLineStart(std::size_t offset) const
{
    const std::size_t nl = text_.find('\n', offset);
    return nl == std::string::npos ? text_.size() : nl + 1;
}

void PlainText::AppendLine(std::string line)
{
    // This has to come before the move below, which may leave `line` empty.
    ascii_ = ascii_ && IsAsciiText(line);
    if (text_.empty()) {
        text_ = std::move(line); // a huge line arrives this way: no copy
    } else {
        if (NeedsBreakBefore(text_))
            text_ += kLineBreak;
        text_ += line;
    }
    text_ += kLineBreak;
}

void PlainText::WrapFrom(std::size_t offset, int width, const ByteAdvances& advances)
{
    const std::size_t lineBegin = LineStart(offset);
    // Rows of earlier lines stay. The first row of this line goes too, because the loop adds all
    // of its rows again.
    rowStarts_.erase(std::lower_bound(rowStarts_.begin(), rowStarts_.end(), lineBegin), rowStarts_.end());
    const char* const s = text_.data();
    std::size_t begin = lineBegin;
    for (;;) {
        const void* nl = std::memchr(s + begin, '\n', text_.size() - begin);
        const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) : text_.size();
        WrapLine(s, begin, end, width, advances, [&](std::size_t row) { rowStarts_.push_back(row); });
        if (!nl)
            break;
        // After a final line break begin equals the size, so one more pass wraps an empty line,
        // which makes the empty last row.
        begin = end + 1;
    }
}

std::size_t PlainText::RowOf(std::size_t offset) const
{
    const auto it = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), offset);
    // An offset where a row starts belongs to that row: with starts 0, 10 and 20, offset 10 is in
    // row 1 and offset 9 in row 0.
    return it == rowStarts_.begin() ? 0 : static_cast<std::size_t>(it - rowStarts_.begin()) - 1;
}

} // namespace tamsel::views
