// What the rich-text view is given of a clipboard, on the in-memory system:
// markup within its bounds, else the text, bounded, else a picture.

#include "tests/support/MemoryClipboardSystem.h"
#include "framework/RichPaste.h"
#include "clipboard/TClipboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tamsel {
namespace {

// Puts markup, text and pictures on a clipboard in memory and checks which of them ChooseRichPaste
// gives the rich-text view, and how BoundedText cuts and breaks plain text. The fixture names the
// formats, since these ids say nothing by themselves, and starts with rules that take HTML, RTF
// and two kinds of picture. Tests narrow the rules, replace the content and choose again. Most
// markup cases carry a plain text as well, so that refused markup shows as Text and not as
// Nothing.
constexpr FormatId kHtml = 0xC001;
constexpr FormatId kRtf = 0xC002;
constexpr FormatId kPng = 0xC003;
constexpr FormatId kDib = 8;

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// `open` nested `times` deep around a word.
std::string Nested(const std::string& open, const std::string& close, std::size_t times)
{
    // Twice "<b>" gives <b><b>word</b></b>, so `times` is the depth when `open` holds one tag;
    // "<ul><li>" goes two deeper each time.
    return Repeat(open, times) + "word" + Repeat(close, times);
}

class RichPasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto system = std::make_unique<MemoryClipboardSystem>();
        // Taken before the move below hands the system to clipboard_, which must outlive each use
        // of this pointer.
        system_ = system.get();
        system_->NameFormat(kHtml, "text/html");
        system_->NameFormat(kRtf, "Rich Text Format");
        system_->NameFormat(kPng, "image/png");
        system_->NameFormat(kDib, "CF_DIB");
        system_->NameFormat(kUnicodeTextFormat, "CF_UNICODETEXT");
        clipboard_ = std::make_unique<TClipboard>(std::move(system));
        rules_.html = true;
        rules_.rtf = true;
        rules_.pictures = {"image/png", "CF_DIB"};
    }

    // Reads the clipboard and rules_ anew at each call, so a test may change either between two
    // calls.
    RichPaste Choose() { return ChooseRichPaste(*clipboard_, rules_); }

    MemoryClipboardSystem* system_ = nullptr;
    std::unique_ptr<TClipboard> clipboard_;
    RichPasteRules rules_;
};

TEST_F(RichPasteTest, MarkupWithinItsBoundsIsGivenElseTheTextStandsForIt)
{
    // The limits are tried on both sides: 64 and 65 deep, 8 and 9 tables, 16384 and 16385
    // elements. Nine tables are only 27 elements deep, so tables have a limit of their own. An
    // unclosed <li> or <p> ends at the next one and stays a sibling, but 100 unclosed <b> are 100
    // deep. Void elements do not nest, and tags inside comments, quoted values and styles do not
    // count.
    const struct {
        const char* what;
        std::string html;
        bool taken;
    } cases[] = {
        {"plain markup", "<p>one <b>two</b></p><img src=\"data:image/png;base64,AA==\"><br>", true},
        {"64 nested", Nested("<b>", "</b>", 64), true},
        {"65 nested", Nested("<b>", "</b>", 65), false},
        {"deep bold", Nested("<b>", "</b>", 87000), false},
        {"deep divisions", Nested("<div>", "</div>", 52000), false},
        {"deep lists", Nested("<ul><li>", "</li></ul>", 32000), false},
        {"deep tables", Nested("<table><tr><td>", "</td></tr></table>", 17000), false},
        {"tables 8 deep", Nested("<table><tr><td>", "</td></tr></table>", 8), true},
        {"tables 9 deep", Nested("<table><tr><td>", "</td></tr></table>", 9), false},
        {"unclosed siblings", "<ul>" + Repeat("<li>item", 5000) + "</ul>" + Repeat("<p>para", 5000), true},
        {"unclosed bold", Repeat("<b>x", 100), false},
        {"closed siblings", Repeat("<b>x</b>", 16384), true},
        {"too many elements", Repeat("<b>x</b>", 16385), false},
        {"void elements", Repeat("<br>", 16000), true},
        {"tags in comments and quotes", "<!--" + Repeat("<b>", 100) + "--><a title='" + Repeat("<b>", 100) + "'>x</a>", true},
        {"markup in a style", "<style>" + Repeat("<b>", 100) + "</style>x", true},
    };
    system_->Replace({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The length 12 takes in the literal's closing zero; the text given back must come without
        // it.
        system_->Replace({{kHtml, c.html}, {kTextFormat, std::string("text stands", 12)}});
        const RichPaste paste = Choose();
        if (c.taken) {
            EXPECT_EQ(paste.kind, RichPaste::Kind::Html);
            EXPECT_EQ(paste.bytes, c.html);
        } else {
            EXPECT_EQ(paste.kind, RichPaste::Kind::Text);
            EXPECT_EQ(paste.bytes, "text stands");
        }
    }
}

TEST_F(RichPasteTest, Utf16MarkupIsScannedAsItsCharacters)
{
    // Makes UTF-16, low byte first, with its byte order mark: "<" becomes 3C 00. That holds for
    // ASCII input only.
    const auto utf16 = [](const std::string& ascii) {
        std::string out("\xff\xfe", 2);
        for (const char c : ascii) {
            out += c;
            out += '\0';
        }
        return out;
    };
    system_->Replace({{kHtml, utf16("<b>x</b>")}, {kTextFormat, std::string("t", 2)}});
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Html);
    // Read byte by byte, the zeros would hide every tag and the depth would go unseen; the refusal
    // shows that characters are scanned.
    system_->Replace({{kHtml, utf16(Nested("<b>", "</b>", 1000))}, {kTextFormat, std::string("t", 2)}});
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Text);
}

TEST_F(RichPasteTest, MarkupOverTheSizeBoundIsNotLookedAt)
{
    rules_.maxMarkupBytes = 100;
    // There is no tag in it, so its size alone can refuse it. The limit itself, 100 bytes, still
    // passes.
    system_->Replace({{kHtml, Repeat("x", 101)}, {kTextFormat, std::string("t", 2)}});
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Text);
    system_->Replace({{kHtml, Repeat("x", 100)}, {kTextFormat, std::string("t", 2)}});
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Html);
}

TEST_F(RichPasteTest, RtfWithinItsBoundsIsGivenElseItsTextIs)
{
    // Switched off so that RTF is the only markup the rules take.
    rules_.html = false;
    rules_.maxChars = 32767;
    rules_.maxParagraph = 1024;
    // The font table holds 2400 characters without a paragraph end. The accepted cases begin with
    // it, so they also show that font names are not counted as text.
    const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 " + Repeat("Courier New;", 200) + "}}";
    // Each repeated "word word " is 10 characters of text: 2000 of them make 20000, within 32767,
    // and 4000 make 40000, which is over. The one long paragraph has only 16380 characters but
    // breaks the paragraph limit of 1024. The four bytes after \bin4 are raw data, so their braces
    // open and close no group. A linked object or an included picture is refused however short it
    // is.
    const struct {
        const char* what;
        std::string rtf;
        bool taken;
    } cases[] = {
        {"short paragraphs", head + Repeat("word word \\par ", 2000) + "}", true},
        {"a picture's data is no text", head + "{\\pict\\dibitmap0 " + Repeat("ff", 20000) + "}x}", true},
        {"binary data", head + "{\\pict\\bin4 }}{{x}", true},
        {"one long paragraph", "{\\rtf1\\ansi " + Repeat("word ", 16 * 1024 / 5) + "}", false},
        {"32 MiB of A", "{\\rtf1\\ansi " + Repeat("A", 4 << 20) + "}", false},
        {"more text than it holds", head + Repeat("word word \\par ", 4000) + "}", false},
        {"deep groups", Nested("{", "}", 65), false},
        {"a linked object", head + "{\\object\\objlink{\\*\\objdata 01}}}", false},
        {"an included picture", head + "{\\field{\\*\\fldinst INCLUDEPICTURE \"c:\\\\a.png\"}{\\fldrslt x}}}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        system_->Replace({{kRtf, c.rtf + std::string(1, '\0')}, {kTextFormat, std::string("text", 5)}});
        const RichPaste paste = Choose();
        EXPECT_EQ(paste.kind, c.taken ? RichPaste::Kind::Rtf : RichPaste::Kind::Text);
        if (c.taken)
            EXPECT_EQ(paste.bytes, c.rtf) << "up to its zero";
    }
}

TEST_F(RichPasteTest, TextIsBoundedAndItsLongParagraphsAreBroken)
{
    using E = RichPaste::Encoding;
    // A maxParagraph of 0 sets no limit on paragraphs. Characters are counted, not bytes: three of
    // "ab\xc3\xa9" are four bytes. With a limit of 4, "ab cdefgh" breaks after its space, then
    // hard after "cdef". Added breaks use up maxChars, so 5 leaves four letters and one break. In
    // UTF-16 the end is a zero unit of two bytes, and a break takes two bytes as well.
    const struct {
        const char* what;
        std::string text;
        E encoding;
        std::size_t maxChars, maxParagraph;
        std::string expected;
    } cases[] = {
        {"as it is", "ab\r\ncd", E::Utf8, 10, 3, "ab\r\ncd"},
        {"up to its zero", std::string("ab\0cd", 5), E::Utf8, 10, 0, "ab"},
        {"cut to its characters", "ab\xc3\xa9" "cd", E::Utf8, 3, 0, "ab\xc3\xa9"},
        {"broken hard", "abcdefgh", E::Ansi, 100, 3, "abc\ndef\ngh"},
        {"broken after a space", "ab cdefgh", E::Ansi, 100, 4, "ab \ncdef\ngh"},
        {"never inside a character", "\xc3\xa9\xc3\xa9\xc3\xa9", E::Utf8, 100, 2, "\xc3\xa9\xc3\xa9\n\xc3\xa9"},
        {"the breaks count", "abcdefgh", E::Ansi, 5, 2, "ab\ncd"},
        {"UTF-16", std::string("a\0b\0c\0\0\0d\0", 10), E::Utf16, 100, 2, std::string("a\0b\0\n\0c\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BoundedText(c.text, c.encoding, c.maxChars, c.maxParagraph), c.expected);
    }
    // From the clipboard: 32,000 characters on one line, to the control's bound.
    rules_.maxChars = 32767;
    rules_.maxParagraph = 1024;
    // 32000 / 3 is 10666 in whole numbers, so the line has 31998 characters. That leaves room
    // under 32767 for the breaks, and nothing needs to be cut.
    system_->Replace({{kTextFormat, Repeat("Hi ", 32000 / 3) + std::string(1, '\0')}});
    const RichPaste paste = Choose();
    ASSERT_EQ(paste.kind, RichPaste::Kind::Text);
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char c : paste.bytes) {
        // Counts the bytes since the last break, which for this ASCII text are its characters.
        run = c == '\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 1024u);
    EXPECT_GT(paste.bytes.size(), 31000u);
}

TEST_F(RichPasteTest, UnicodeTextIsTakenWhereItIsPreferred)
{
    rules_.unicodeText = true;
    // The two texts differ, so the bytes given back tell which format was read. Six bytes go in
    // and four come out, without the closing zero unit.
    system_->Replace({{kUnicodeTextFormat, std::string("b\0c\0\0\0", 6)}, {kTextFormat, std::string("a", 2)}});
    RichPaste paste = Choose();
    EXPECT_EQ(paste.kind, RichPaste::Kind::Text);
    EXPECT_EQ(paste.encoding, RichPaste::Encoding::Utf16);
    EXPECT_EQ(paste.bytes, std::string("b\0c\0", 4));
    rules_.unicodeText = false;
    paste = Choose();
    // With the preference off, the 8-bit text is taken although it is listed second.
    EXPECT_EQ(paste.bytes, "a");
    // Listed after the 8-bit text, the Unicode text is the system's
    // conversion of it: the owner's bytes are taken.
    rules_.unicodeText = true;
    system_->Replace({{kTextFormat, std::string("a", 2)}, {kUnicodeTextFormat, std::string("b\0c\0\0\0", 6)}});
    paste = Choose();
    EXPECT_EQ(paste.bytes, "a");
}

TEST_F(RichPasteTest, APictureIsGivenWithinItsByteBoundWhenThereIsNoText)
{
    // The limit is inclusive: 10 bytes pass here and 11 do not below. No text is offered, since
    // text would win over a picture.
    rules_.maxPictureBytes = 10;
    system_->Replace({{kPng, Repeat("p", 10)}});
    RichPaste paste = Choose();
    EXPECT_EQ(paste.kind, RichPaste::Kind::Picture);
    EXPECT_EQ(paste.pictureFormat, "image/png");
    EXPECT_EQ(paste.bytes, Repeat("p", 10));
    // Over the bound: the next format it takes.
    system_->Replace({{kPng, Repeat("p", 11)}, {kDib, "dib"}});
    paste = Choose();
    EXPECT_EQ(paste.pictureFormat, "CF_DIB");
    // A picture it does not take (SVG names files) is nothing.
    system_->NameFormat(0xC004, "image/svg+xml");
    system_->Replace({{0xC004, "<svg/>"}});
    // The name is not among rules_.pictures, and there is nothing else to fall back on.
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Nothing);
    // Text goes first.
    system_->Replace({{kPng, "p"}, {kTextFormat, std::string("t", 2)}});
    // The picture is listed first and is within its limit, so it is the kind, not the order, that
    // decides.
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Text);
}

TEST_F(RichPasteTest, AClipboardThatCannotBeReadGivesNothingAndMenusOfferNothing)
{
    system_->Replace({{kTextFormat, std::string("t", 2)}});
    // Checked first, so that the refusals below can only come from the state of the clipboard.
    EXPECT_TRUE(RichPasteOffered(*clipboard_, rules_));
    system_->Unresponsive(true);
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Nothing);
    EXPECT_FALSE(RichPasteOffered(*clipboard_, rules_));
    // Undone before the next failure is set, so that each is tried alone.
    system_->Unresponsive(false);
    system_->HoldOpen();
    EXPECT_EQ(Choose().kind, RichPaste::Kind::Nothing);
    system_->Release();
    system_->Replace({});
    // The clipboard can be read again here; it is the lack of any format that leaves nothing to
    // offer.
    EXPECT_FALSE(RichPasteOffered(*clipboard_, rules_));
}

} // namespace
} // namespace tamsel
