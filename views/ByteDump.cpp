// The byte inspector's dump and texts; see ByteDump.h.

#include "views/ByteDump.h"

#include <algorithm>

namespace tamsel::views {

namespace {

// Indexed by a half byte, 0 to 15. HexCodes and Utf8WithCodes write upper case, the dump lower
// case.
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

bool Printable(unsigned char b)
{
    return b >= 0x20 && b < 0x7f;
}

} // namespace

// Layout of a line: offset, two spaces, sixteen "hh " with one more space
// after the eighth, " |", sixteen characters, "|", CR LF.
HexDump::HexDump(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes))
{
    if (!bytes_)
        bytes_ = std::make_shared<const std::string>();
    // Eight digits cover offsets below 2^32; each further half byte of the last byte's offset adds
    // one. With 2^32 + 1 bytes that offset is 0x100000000, the shift leaves 1, and lines get nine
    // digits. Empty bytes are tested first because size() - 1 would wrap.
    for (std::size_t last = bytes_->empty() ? 0 : (bytes_->size() - 1) >> 32; last != 0; last >>= 4)
        ++offsetDigits_;
    // With eight digits this is 8 + 2 + 48 + 1 + 2 + 16 + 1 + 2 = 80. WriteLine and ByteAt derive
    // their columns from it, so a change of layout has to be made in all three.
    lineLength_ = offsetDigits_ + 2 + kBytesPerLine * 3 + 1 + 2 + kBytesPerLine + 1 + 2;
}

std::size_t HexDump::LineCount() const
{
    return (bytes_->size() + kBytesPerLine - 1) / kBytesPerLine;
}

// Fills exactly lineLength_ characters at `out`, without a terminating zero; the caller provides
// the room.
void HexDump::WriteLine(std::size_t line, char* out) const
{
    const std::size_t first = line * kBytesPerLine;
    for (std::size_t d = 0; d < offsetDigits_; ++d)
        out[d] = kLowerHex[(first >> (4 * (offsetDigits_ - 1 - d))) & 0xf];
    char* p = out + offsetDigits_;
    *p++ = ' ';
    *p++ = ' ';
    // Counted back from the line's end, where the bar and CR LF follow the column: 80 - 3 - 16 =
    // 61.
    char* chars = out + lineLength_ - 3 - kBytesPerLine;
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
        if (i == kBytesPerLine / 2)
            *p++ = ' ';
        // Places past the last byte get spaces in both columns. That keeps the last line as long
        // as the others, which finding a line by plain division depends on.
        if (first + i < bytes_->size()) {
            const auto b = static_cast<unsigned char>((*bytes_)[first + i]);
            *p++ = kLowerHex[b >> 4];
            *p++ = kLowerHex[b & 0xf];
            chars[i] = Printable(b) ? static_cast<char>(b) : '.';
        } else {
            *p++ = ' ';
            *p++ = ' ';
            chars[i] = ' ';
        }
        *p++ = ' ';
    }
    *p++ = ' ';
    *p++ = '|';
    out[lineLength_ - 3] = '|';
    out[lineLength_ - 2] = '\r';
    out[lineLength_ - 1] = '\n';
}

char HexDump::At(std::size_t offset) const
{
    std::string line(lineLength_, ' ');
    WriteLine(offset / lineLength_, line.data());
    return line[offset % lineLength_];
}

std::string HexDump::Text(std::size_t begin, std::size_t end) const
{
    end = std::min(end, Size());
    if (begin >= end)
        return {};
    std::string text;
    text.reserve(end - begin);
    std::string line(lineLength_, ' ');
    for (std::size_t l = begin / lineLength_; l * lineLength_ < end; ++l) {
        WriteLine(l, line.data());
        const std::size_t from = std::max(begin, l * lineLength_) - l * lineLength_;
        const std::size_t to = std::min(end - l * lineLength_, lineLength_);
        text.append(line, from, to - from);
    }
    return text;
}

std::size_t HexDump::LineStart(std::size_t offset) const
{
    return RowStart(RowOf(offset));
}

std::size_t HexDump::LineEnd(std::size_t offset) const
{
    // Before its CR LF.
    return Size() == 0 ? 0 : LineStart(offset) + lineLength_ - 2;
}

std::size_t HexDump::NextLineStart(std::size_t offset) const
{
    return std::min(Size(), LineStart(offset) + lineLength_);
}

std::size_t HexDump::RowOf(std::size_t offset) const
{
    // The offset past the end is the last line's.
    const std::size_t lines = LineCount();
    return lines == 0 ? 0 : std::min(offset / lineLength_, lines - 1);
}

std::size_t HexDump::ByteAt(std::size_t offset) const
{
    const std::size_t line = offset / lineLength_;
    const std::size_t column = offset % lineLength_;
    const std::size_t first = line * kBytesPerLine;
    const std::size_t hexStart = offsetDigits_ + 2;
    const std::size_t charStart = lineLength_ - 3 - kBytesPerLine;
    std::size_t i = 0;
    if (column >= charStart && column < charStart + kBytesPerLine)
        i = column - charStart;
    else if (column >= hexStart && column < charStart - 2) {
        std::size_t c = column - hexStart;
        // The extra space after the eighth byte moves the later ones by one. The ninth byte's
        // digits stand at c = 25 and 26, become 24 and 25, and give 8; the extra space itself, c =
        // 24, gives 8 too.
        if (c >= kBytesPerLine / 2 * 3)
            c = c > kBytesPerLine / 2 * 3 ? c - 1 : c;
        i = std::min(c / 3, kBytesPerLine - 1);
    }
    // The padding of a short last line answers with the last byte. With no bytes the result is 0,
    // which is then not a valid index.
    return std::min(first + i, bytes_->empty() ? 0 : bytes_->size() - 1);
}

std::string HexCodes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // A plain char may be signed, and a negative value would index before the digit table.
        const auto b = static_cast<unsigned char>(c);
        if (!text.empty())
            text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 0xf];
    }
    return text;
}

std::string CStringLiteral(std::string_view bytes)
{
    std::string text = "\"";
    text.reserve(bytes.size() + 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default:
            if (Printable(b) && b != '?') {
                text += c;
            } else {
                // Octal of three digits ends itself; '?' too, so that no
                // trigraph can form.
                text += '\\';
                // Two, three and three bits: 0xE9 gives 3, 5 and 1, so \351.
                text += static_cast<char>('0' + (b >> 6));
                text += static_cast<char>('0' + ((b >> 3) & 7));
                text += static_cast<char>('0' + (b & 7));
            }
        }
    }
    text += '"';
    return text;
}

std::string Utf8WithCodes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xbf; // the second byte's range
        if (b < 0x80)
            length = 1;
        else if (b >= 0xc2 && b <= 0xdf)
            length = 2;
        else if (b >= 0xe0 && b <= 0xef) {
            length = 3;
            // The narrowed second byte shuts out what the lead alone would allow: after E0 and F0
            // the overlong forms, after ED the surrogates, after F4 what lies above U+10FFFF.
            if (b == 0xe0)
                low = 0xa0;
            else if (b == 0xed)
                high = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            length = 4;
            if (b == 0xf0)
                low = 0x90;
            else if (b == 0xf4)
                high = 0x8f;
        }
        bool whole = length > 0 && i + length <= n;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xbf;
            whole = p[i + k] >= lo && p[i + k] <= hi;
        }
        if (whole) {
            text.append(bytes.data() + i, length);
            i += length;
        } else {
            text += "\\x";
            text += kHex[b >> 4];
            text += kHex[b & 0xf];
            // Passes only the lead byte, so the bytes after it are tried afresh: E2 82 41 becomes
            // \xE2\x82A, and the A is not lost.
            ++i;
        }
    }
    return text;
}

} // namespace tamsel::views
