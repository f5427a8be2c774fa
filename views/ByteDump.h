#pragma once
// What the byte inspector shows of a format's bytes besides their decimal
// listing, toolkit-free: a hexadecimal dump with offsets and a column of the
// printable characters, described without being made (the dump of 256 MiB
// would be 1.2 GB of text: a view makes only the rows it shows), and the
// texts a user copies or reads.

#include "views/TextContent.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tamsel::views {

// Sixteen bytes a line, every line the same length, the last one padded,
// each ended by CR LF as a memo's lines are:
//   00000010  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 0d 0a 00  |Hello, world!...|
// The offset has eight hexadecimal digits, more where the bytes need them.
// A dump of no bytes has no lines. As a view's content its rows are its
// lines, never wrapped: the view is made wide enough for them.
class HexDump final : public TextContent {
public:
    static constexpr std::size_t kBytesPerLine = 16;

    explicit HexDump(std::shared_ptr<const std::string> bytes);

    const std::string& Bytes() const { return *bytes_; }
    // Characters of a line, its line break included.
    std::size_t LineLength() const { return lineLength_; }
    std::size_t LineCount() const;
    std::size_t Size() const override { return LineCount() * lineLength_; }

    char At(std::size_t offset) const override;
    // Characters [begin, end), clamped to the dump.
    std::string Text(std::size_t begin, std::size_t end) const override;
    bool IsAscii() const override { return true; }

    std::size_t LineStart(std::size_t offset) const override;
    std::size_t LineEnd(std::size_t offset) const override;
    std::size_t NextLineStart(std::size_t offset) const override;

    void Wrap(int, const ByteAdvances&) override {}
    std::size_t RowCount() const override { return LineCount(); }
    std::size_t RowStart(std::size_t row) const override { return row * lineLength_; }
    std::size_t RowOf(std::size_t offset) const override;

    // The byte shown at `offset` (in its hexadecimal or its character
    // column), or the first byte of the line for the rest of the line.
    std::size_t ByteAt(std::size_t offset) const;

private:
    void WriteLine(std::size_t line, char* out) const;

    std::shared_ptr<const std::string> bytes_;
    std::size_t offsetDigits_ = 8;
    std::size_t lineLength_ = 0;
};

// Each byte as two upper-case hexadecimal digits, a space between them.
std::string HexCodes(std::string_view bytes);

// A C string literal of the bytes, quotes included: printable ASCII as it
// is (with \" and \\), the usual escapes for \t \n \r, every other byte as
// three octal digits (which no following digit can lengthen).
std::string CStringLiteral(std::string_view bytes);

// The bytes as UTF-8 text with every byte that is not part of a well-formed
// character (the shortest form, no surrogates, at most U+10FFFF) shown as
// its code, \xHH.
std::string Utf8WithCodes(std::string_view bytes);

} // namespace tamsel::views
