#pragma once
// A text kept as the string it is: the lines a memo is given, added as
// views/TextLines.h says, with their rows wrapped at spaces (views/TextWrap.h).
// Unlike a content given whole, its rows go on after a final line break:
// the empty row there is where the next line would start.

#include "views/TextContent.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::views {

class PlainText final : public TextContent {
public:
    PlainText() = default;
    explicit PlainText(std::string text);

    const std::string& Str() const { return text_; }

    std::size_t Size() const override { return text_.size(); }
    char At(std::size_t offset) const override { return text_[offset]; }
    std::string Text(std::size_t begin, std::size_t end) const override;
    bool IsAscii() const override { return ascii_; }

    std::size_t LineStart(std::size_t offset) const override;
    std::size_t LineEnd(std::size_t offset) const override;
    std::size_t NextLineStart(std::size_t offset) const override;

    // `line` and a line break, after one if the text does not end in one.
    // A line given to an empty text is kept, not copied. The rows of what
    // was added are not found yet: WrapFrom.
    void AppendLine(std::string line);

    void Wrap(int width, const ByteAdvances& advances) override { WrapFrom(0, width, advances); }
    // The rows found again from the line that holds `offset` on.
    void WrapFrom(std::size_t offset, int width, const ByteAdvances& advances);
    std::size_t RowCount() const override { return rowStarts_.size(); }
    std::size_t RowStart(std::size_t row) const override { return rowStarts_[row]; }
    std::size_t RowOf(std::size_t offset) const override;

private:
    std::string text_;
    std::vector<std::size_t> rowStarts_{0};
    bool ascii_ = true;
};

} // namespace tamsel::views
