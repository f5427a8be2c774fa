#pragma once
// What the read-only text view shows, behind an interface, so that its core
// (views/TextViewCore.h) does not know how a text is kept or made: as the
// string given (PlainText), as bytes listed as they are shown (a byte
// listing), or as anything else whose text can be made a piece at a time.
//
// A content given to a view whole is made of whole lines, each ended by the
// line break of views/TextLines.h; the view's own lines follow it. Its rows
// are its own business: wrapped by the widths the view gives, or its lines
// as they are. Offsets count bytes of the content's text.

#include "views/TextWrap.h"

#include <cstddef>
#include <string>

namespace tamsel::views {

class TextContent {
public:
    virtual ~TextContent() = default;

    // --- The text ---------------------------------------------------------
    virtual std::size_t Size() const = 0;
    // Below Size().
    virtual char At(std::size_t offset) const = 0;
    // Characters [begin, end), the ends clamped to the text.
    virtual std::string Text(std::size_t begin, std::size_t end) const = 0;
    // Whether every byte is below 128.
    virtual bool IsAscii() const = 0;

    // --- Lines --------------------------------------------------------------
    // For the line that holds `offset` (at most Size()): where it starts,
    // where its line break starts, and where the next line starts.
    virtual std::size_t LineStart(std::size_t offset) const = 0;
    virtual std::size_t LineEnd(std::size_t offset) const = 0;
    virtual std::size_t NextLineStart(std::size_t offset) const = 0;

    // --- Rows ---------------------------------------------------------------
    // The rows found again for rows `width` wide, with the advance of each
    // byte (views/TextWrap.h).
    virtual void Wrap(int width, const ByteAdvances& advances) = 0;
    // In increasing order, the first at 0; none for an empty content.
    virtual std::size_t RowCount() const = 0;
    virtual std::size_t RowStart(std::size_t row) const = 0;
    // The row that holds `offset` (its line break's belongs to its last row).
    virtual std::size_t RowOf(std::size_t offset) const = 0;
};

} // namespace tamsel::views
