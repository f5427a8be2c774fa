// The byte inspector's dump and texts, against forms written out plainly
// here: the dump of every byte value and of 64 MiB read back byte for byte,
// any part of it as the whole would have it, and the C literal and UTF-8
// text of bytes that are hard to show.

#include "views/ByteDump.h"
#include "views/TextViewCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tamsel::views {
namespace {

using namespace std::string_literals;

std::shared_ptr<const std::string> Shared(std::string bytes)
{
    return std::make_shared<const std::string>(std::move(bytes));
}

std::string AllValues()
{
    std::string bytes;
    for (int v = 0; v < 256; ++v)
        bytes += static_cast<char>(v);
    return bytes;
}

// The dump's line for bytes [first, first + 16), written with printf.
std::string ReferenceLine(const std::string& bytes, std::size_t first)
{
    char offset[32];
    std::snprintf(offset, sizeof offset, "%08zx  ", first);
    std::string line = offset;
    std::string chars;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 8)
            line += ' ';
        if (first + i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[first + i]);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", b);
            line += hex;
            chars += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
        } else {
            line += "   ";
            chars += ' ';
        }
    }
    return line + " |" + chars + "|\r\n";
}

// The bytes read back from a dump's text, by its hexadecimal columns only.
std::string ReadBack(const std::string& text)
{
    std::string bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at - 1);
        const std::size_t hex = line.find("  ") + 2;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::size_t col = hex + i * 3 + (i >= 8 ? 1 : 0);
            if (line[col] == ' ')
                break;
            bytes += static_cast<char>(std::stoi(line.substr(col, 2), nullptr, 16));
        }
        at = end + 1;
    }
    return bytes;
}

TEST(HexDump, EveryByteValueIsShownInLinesOfSixteenAsPrintfWouldWriteThem)
{
    const std::string bytes = AllValues() + "xyz";
    const HexDump dump(Shared(bytes));
    ASSERT_EQ(dump.LineCount(), 17u);
    std::string reference;
    for (std::size_t first = 0; first < bytes.size(); first += 16)
        reference += ReferenceLine(bytes, first);
    EXPECT_EQ(dump.Text(0, dump.Size()), reference);
    EXPECT_EQ(dump.Size(), reference.size());
    EXPECT_EQ(ReadBack(dump.Text(0, dump.Size())), bytes);
    // Lines of 0x41.. show their letters, others dots.
    EXPECT_NE(reference.find("00000040  40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f  |@ABCDEFGHIJKLMNO|\r\n"),
              std::string::npos);
    EXPECT_NE(reference.find("|xyz             |\r\n"), std::string::npos);
}

TEST(HexDump, AnyPartAndAnyCharacterAreTheWholeDumpsAndNoBytesMakeNoLines)
{
    const std::string bytes = AllValues() + AllValues().substr(0, 37);
    const HexDump dump(Shared(bytes));
    const std::string whole = dump.Text(0, dump.Size());
    for (std::size_t begin : {0u, 1u, 78u, 79u, 80u, 81u, 500u, 1000u})
        for (std::size_t length : {0u, 1u, 5u, 79u, 200u, 5000u})
            EXPECT_EQ(dump.Text(begin, begin + length), whole.substr(std::min(begin, whole.size()), length))
                << begin << " " << length;
    for (std::size_t i = 0; i < whole.size(); i += 7)
        ASSERT_EQ(dump.At(i), whole[i]) << i;
    // Where the hexadecimal and character columns of byte 0x29 are.
    const std::size_t line = 0x29 / 16 * dump.LineLength();
    EXPECT_EQ(dump.ByteAt(line + 10 + 9 * 3 + 1), 0x29u);
    EXPECT_EQ(dump.ByteAt(line + dump.LineLength() - 19 + 9), 0x29u);

    const HexDump none(Shared(""));
    EXPECT_EQ(none.LineCount(), 0u);
    EXPECT_EQ(none.Text(0, 100), "");
}

TEST(HexDump, SixtyFourMebibytesReadBackExactlyAPieceAtATime)
{
    std::string bytes(64u << 20, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const HexDump dump(Shared(bytes));
    ASSERT_EQ(dump.LineCount(), (64u << 20) / 16);
    const std::size_t piece = dump.LineLength() * 65536;
    std::string back;
    for (std::size_t at = 0; at < dump.Size(); at += piece)
        back += ReadBack(dump.Text(at, at + piece));
    EXPECT_TRUE(back == bytes);
    EXPECT_EQ(dump.Text(dump.Size() - dump.LineLength(), dump.Size()), ReferenceLine(bytes, bytes.size() - 16));
}

TEST(ByteTexts, HexCodesAndCLiteralsOfEveryByteValue)
{
    EXPECT_EQ(HexCodes("Hi\r\n\0\xff"s), "48 69 0D 0A 00 FF");
    EXPECT_EQ(HexCodes(""), "");
    EXPECT_EQ(CStringLiteral("a\"b\\c\t\n\r\0" "1?\x7f\xe9"s), R"("a\"b\\c\t\n\r\0001\077\177\351")");
    // Every value written as C reads it back: one octal escape of three
    // digits or the character itself.
    const std::string literal = CStringLiteral(AllValues());
    std::string back;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            back += literal[i];
            continue;
        }
        const char e = literal[++i];
        if (e >= '0' && e <= '7') {
            back += static_cast<char>(std::stoi(literal.substr(i, 3), nullptr, 8));
            i += 2;
        } else {
            back += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
    }
    EXPECT_EQ(back, AllValues());
}

TEST(ByteTexts, Utf8TextShowsEveryMalformedByteAsItsCode)
{
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"plain\r\n", "plain\r\n"},
        {"\xd0\x9f\xd1\x80\xd0\xb8", "\xd0\x9f\xd1\x80\xd0\xb8"}, // Cyrillic, well formed
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                 // four bytes
        {"a\xff" "b", "a\\xFFb"},                                  // never a lead byte
        {"\xc0\xaf", "\\xC0\\xAF"},                                // an overlong '/'
        {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},                       // overlong in three
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                       // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},              // past U+10FFFF
        {"\xe2\x82", "\\xE2\\x82"},                                // cut short at the end
        {"\xe2\x82z", "\\xE2\\x82z"},                              // cut short before a letter
        {"\x80", "\\x80"},                                         // a lone continuation
        {"\0x"s, "\0x"s},                                          // zeros are characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8WithCodes(c.bytes), c.shown) << HexCodes(c.bytes);
}

struct Host : TextViewHost {
    void Repaint() override {}
    void ScrollChanged() override {}
    void SelectionChanged(std::size_t, std::size_t) override {}
    void Copy(std::string text) override { copies.push_back(std::move(text)); }
    std::vector<std::string> copies;
};

TEST(TextViewDump, ItsLinesAreRowsMadeWhenShownAndItsTextIsTheDumps)
{
    Host host;
    TextViewCore core(host, Encoding::Utf8);
    ByteAdvances advances{};
    advances.fill(7);
    core.SetMetrics(advances, 10, 8);
    core.SetArea(200, 105); // narrower than a line: rows are not wrapped
    std::string bytes = AllValues();
    core.AppendContent(std::make_unique<HexDump>(Shared(bytes)));
    const HexDump dump(Shared(bytes));
    const std::string whole = dump.Text(0, dump.Size());
    EXPECT_EQ(core.Text(), whole);
    EXPECT_EQ(core.RowCount(), 17u); // and the empty row after the last line break
    EXPECT_EQ(core.LineCount(), 16);
    EXPECT_EQ(core.Line(4), whole.substr(4 * dump.LineLength(), dump.LineLength() - 2));
    EXPECT_EQ(core.RowStart(3), 3 * dump.LineLength());
    EXPECT_EQ(core.RowEnd(3), 4 * dump.LineLength() - 2);
    EXPECT_EQ(core.RowOf(3 * dump.LineLength() + 5), 3u);
    const auto rows = core.RowsInView();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].runs[0].text, whole.substr(0, dump.LineLength() - 2));

    core.ScrollTo(5);
    EXPECT_EQ(core.TopRow(), 5u);
    core.ScrollTo(1000);
    EXPECT_EQ(core.TopRow(), 17u - 10u);
    core.SetSelection(16 * dump.LineLength() - 19, 16 * dump.LineLength() - 3);
    core.CopySelection();
    ASSERT_EQ(host.copies.size(), 1u);
    EXPECT_EQ(host.copies[0], whole.substr(whole.size() - 19, 16));

    // Text added after it goes after the dump's text.
    core.AppendLine("end");
    EXPECT_EQ(core.Text(), whole + "end\r\n");
    core.SetText("x");
    EXPECT_EQ(core.Content(), nullptr);
    EXPECT_EQ(core.Text(), "x");
}

} // namespace
} // namespace tamsel::views
