// The window of a format's bytes, in process with the clipboard in memory:
// its caption, its listing of every byte, several at once, Esc, failures;
// its other views, copies and Save to file.

#include "tests/support/UiDriver.h"

#include "bytecodes/bytecodes.h"
#include "forms/FormatBytes.h"
#include "forms/tamsel.h"
#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "framework/TextCodec.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "views/ByteDump.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

using namespace std::string_literals;

// Both identifiers lie in the range Windows uses for registered formats, 49152 to 65535, so
// neither can collide with a predefined format such as CF_TEXT, which is 1.
constexpr FormatId kHtml = 49161;
// SetUp gives this one no name, so its captions show the number alone.
constexpr FormatId kBig = 49200;

// Puts a clipboard held in memory under the application for each test. Tests change its content
// through clipboard_, and the windows read it through Clipboard().
class FormatBytesTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto system = std::make_unique<MemoryClipboardSystem>();
        // The raw pointer is taken before ownership moves into the TClipboard below. It is usable
        // only while that clipboard is installed, that is until TearDown.
        clipboard_ = system.get();
        clipboard_->NameFormat(kHtml, "HTML Format");
        clipboard_->NameFormat(kTextFormat, "CF_TEXT");
        // Installed before the main window is created and shown, so whatever that window reads
        // comes from memory and not from the real clipboard.
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::move(system)));
        Application->CreateForm(MainForm);
        MainForm->Show();
        testing::Pump();
    }
    void TearDown() override
    {
        // Reinstalls what SetUp displaced. The in-memory clipboard comes back as the discarded
        // result and is destroyed here, which leaves clipboard_ dangling.
        SetClipboard(std::move(previous_));
        MainForm = nullptr;
        AppTest::TearDown();
    }

    // FormatBytesWindows() also lists windows that were closed and kept for reuse, so the hidden
    // ones are filtered out. The list's order is kept: tests index it by the order of opening. The
    // pointers do not own the windows.
    static std::vector<TFormatBytesForm*> Open()
    {
        std::vector<TFormatBytesForm*> open;
        for (TFormatBytesForm* window : FormatBytesWindows())
            if (window->Visible())
                open.push_back(window);
        return open;
    }

    MemoryClipboardSystem* clipboard_ = nullptr;
    std::unique_ptr<TClipboard> previous_;
};

TEST(FormatBytesCaptions, NameTheFormatItsSizeOrThatItIsAHandle)
{
    EXPECT_EQ(FormatBytesMenuCaption(356, "text/html"), "&Bytes of format 356 (text/html)");
    // A single & in a menu caption marks the access key, as in "&Bytes", so one that belongs to
    // the name has to be doubled to be displayed.
    EXPECT_EQ(FormatBytesMenuCaption(49300, "Rock & Roll"), "&Bytes of format 49300 (Rock && Roll)");
    EXPECT_EQ(FormatBytesMenuCaption(7, ""), "&Bytes of format 7");
    const auto bytes = [](std::string data) { return FormatData{FormatData::Kind::Bytes, std::move(data), ""}; };
    EXPECT_EQ(FormatBytesCaption(356, "text/html", bytes("<b>x</b>\n")), "Format 356 (text/html): 9 bytes");
    EXPECT_EQ(FormatBytesCaption(1, "CF_TEXT", bytes("x")), "Format 1 (CF_TEXT): 1 byte");
    EXPECT_EQ(FormatBytesCaption(7, "", bytes("")), "Format 7: 0 bytes");
    const FormatData handle{FormatData::Kind::Handle, "", "a bitmap"};
    EXPECT_EQ(FormatBytesCaption(2, "CF_BITMAP", handle), "Format 2 (CF_BITMAP): a handle, no bytes");
}

TEST_F(FormatBytesTest, EveryByteIsListedZerosIncludedAndEachWindowKeepsWhatItRead)
{
    // The s suffix keeps the embedded and trailing zeros, which a plain C string would lose:
    // "Hi\0"s is three bytes and the HTML value five.
    clipboard_->Replace({{kTextFormat, "Hi\0"s}, {kHtml, "a\0b\0\0"s}});
    ShowFormatBytes(kHtml);
    ShowFormatBytes(kTextFormat);
    testing::Pump();
    std::vector<TFormatBytesForm*> open = Open();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]->Caption(), "Format 49161 (HTML Format): 5 bytes");
    // Each code is followed by a space, the last one too, and the memo's text ends its line with
    // CR LF.
    EXPECT_EQ(open[0]->BytesMemo->Text(), "97 0 98 0 0 \r\n");
    // The text format's block too: up to its end, not its first zero.
    EXPECT_EQ(open[1]->Caption(), "Format 1 (CF_TEXT): 3 bytes");
    EXPECT_EQ(open[1]->BytesMemo->Text(), "72 105 0 \r\n");

    clipboard_->Replace({{kHtml, "new"}});
    EXPECT_EQ(open[0]->BytesMemo->Text(), "97 0 98 0 0 \r\n");
    // Every opening of the clipboard must have been matched by a close, or other programs would
    // stay locked out of it.
    EXPECT_EQ(Clipboard()->OpenCount(), 0);
}

TEST_F(FormatBytesTest, EscClosesTheWindowAndAClosedOneIsUsedAgain)
{
    clipboard_->Replace({{kHtml, "<i>"}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    // Kept past the closing on purpose: a closed window is hidden, not destroyed, and the pointer
    // is compared with the reopened window below.
    TFormatBytesForm* first = Open()[0];
    // Focus arrives asynchronously, and a key pressed before it does would not reach this window.
    ASSERT_TRUE(testing::WaitFor([&] { return first->BytesMemo->Focused(); }, 3000));
    testing::Press(testing::Key::Escape);
    EXPECT_TRUE(testing::WaitFor([&] { return Open().empty(); }, 3000));
    EXPECT_EQ(first->BytesMemo->Text(), "") << "a closed window keeps no bytes";
    // Esc in the main window closes nothing.
    ASSERT_TRUE(testing::WaitFor([&] { return MainForm->ActiveControl() != nullptr && MainForm->ActiveControl()->Focused(); }, 3000));
    testing::Press(testing::Key::Escape);
    testing::Pump();
    EXPECT_TRUE(MainForm->Visible());

    clipboard_->Replace({{kHtml, "<u>"}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    // The same object is shown again with the new bytes, and the count of one below confirms that
    // no second window was made.
    EXPECT_EQ(Open()[0], first);
    EXPECT_EQ(first->BytesMemo->Text(), "60 117 62 \r\n");
    EXPECT_EQ(FormatBytesWindows().size(), 1u);
}

TEST_F(FormatBytesTest, ABigFormatIsListedWhole)
{
    std::string big(6u << 20, '\0');
    // 7 and 251 have no common factor, so the values run through all of 0 to 250 before repeating:
    // 0, 7, 14 and so on, with index 36 giving 252 % 251 = 1. A period of 251 never lines up with
    // blocks of a power-of-two size, so a lost or repeated block would show.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    clipboard_->Replace({{kBig, big}});
    ShowFormatBytes(kBig);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    EXPECT_EQ(Open()[0]->Caption(), "Format 49200: 6291456 bytes");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, many megabytes long,
    // on a mismatch.
    EXPECT_TRUE(Open()[0]->BytesMemo->Text() == BinToCodes(big) + "\r\n");
}

TEST_F(FormatBytesTest, AFormatGoneOrAClipboardThatDoesNotAnswerOpensNoWindow)
{
    clipboard_->Replace({{kTextFormat, "x\0"s}});
    try {
        ShowFormatBytes(kHtml);
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        // The format's name is still found although the clipboard holds only text at this point.
        EXPECT_STREQ(error.what(), "The clipboard no longer holds Format 49161 (HTML Format)");
    }
    clipboard_->Unresponsive(true);
    try {
        ShowFormatBytes(kTextFormat);
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    EXPECT_TRUE(Open().empty());
    // Neither failure may leave the clipboard open.
    EXPECT_EQ(Clipboard()->OpenCount(), 0);
}

// One byte of each value, 0 to 255 in order. The counter is an int because an unsigned char could
// never reach 256 and the loop would not end.
std::string AllValues()
{
    std::string bytes;
    for (int v = 0; v < 256; ++v)
        bytes += static_cast<char>(v);
    return bytes;
}

// The expected text comes from the same HexDump class, so the comparison checks that the window
// shows the whole dump, not the dump's own layout.
std::string HexDumpText(const std::string& bytes)
{
    const views::HexDump dump(std::make_shared<const std::string>(bytes));
    return dump.Text(0, dump.Size());
}

// Binary mode stops Windows from turning CR LF into LF, and stream buffer iterators skip no
// whitespace, so the result is the exact content. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(FormatBytesTest, TheViewsShowWhatWasReadAsCodesHexadecimalAndTextWithoutReadingAgain)
{
    const std::string bytes = AllValues();
    clipboard_->Replace({{kHtml, bytes}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    TFormatBytesForm* window = Open()[0];
    EXPECT_EQ(window->View(), TBytesView::Codes);
    EXPECT_EQ(window->BytesMemo->Text(), BinToCodes(bytes) + "\r\n");
    // Another program's content now: the views stay the bytes read.
    clipboard_->Replace({{kHtml, "other"}});

    // The combo's entries are 0 for codes, 1 for hexadecimal, 2 for UTF-8 text and 3 for ANSI
    // text. The change is waited for before the memo is read.
    testing::Choose(*window->ViewCombo, 1);
    ASSERT_TRUE(testing::WaitFor([&] { return window->View() == TBytesView::Hex; }, 3000));
    EXPECT_EQ(window->BytesMemo->Text(), HexDumpText(bytes));
    // Sixteen bytes to a line: 256 / 16 = 16.
    EXPECT_EQ(window->BytesMemo->Lines().Count(), 16);

    testing::Choose(*window->ViewCombo, 2);
    ASSERT_TRUE(testing::WaitFor([&] { return window->View() == TBytesView::Utf8Text; }, 3000));
    const std::string utf8 = window->BytesMemo->Text();
    EXPECT_EQ(utf8, SystemTextFromUtf8(views::Utf8WithCodes(bytes)) + "\r\n");
    // 0x7E and 0x7F are ASCII and appear as themselves. 0x80 and 0x81 are continuation bytes with
    // no lead byte, so they are written out as a backslash, x and two digits.
    EXPECT_NE(utf8.find("~\x7F\\x80\\x81"), std::string::npos) << "bytes past ASCII that begin no character";

    testing::Choose(*window->ViewCombo, 3);
    ASSERT_TRUE(testing::WaitFor([&] { return window->View() == TBytesView::AnsiText; }, 3000));
    EXPECT_EQ(window->BytesMemo->Text(),
              SystemTextFromUtf8(DecodeCodePage(bytes, AnsiCodePageName())) + "\r\n");

    testing::Choose(*window->ViewCombo, 0);
    ASSERT_TRUE(testing::WaitFor([&] { return window->View() == TBytesView::Codes; }, 3000));
    EXPECT_EQ(window->BytesMemo->Text(), BinToCodes(bytes) + "\r\n");
    EXPECT_EQ(window->Caption(), "Format 49161 (HTML Format): 256 bytes");
}

TEST_F(FormatBytesTest, TheBytesAreCopiedAsCodesAsHexadecimalAndAsACStringLiteral)
{
    clipboard_->Replace({{kHtml, "<b>\"x\"\0\xff</b>"s}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    TFormatBytesForm* window = Open().at(0);
    struct Case {
        TButton* button;
        std::string copied;
    };
    // The literal uses three-digit octal escapes, the longest C allows, so a digit that follows
    // can never be taken into the escape. A hexadecimal escape has no such limit.
    const Case cases[] = {
        {window->CopyCodesBtn, "60 98 62 34 120 34 0 255 60 47 98 62 "},
        {window->CopyHexBtn, "3C 62 3E 22 78 22 00 FF 3C 2F 62 3E"},
        {window->CopyLiteralBtn, R"("<b>\"x\"\000\377</b>")"},
    };
    for (const Case& c : cases) {
        // Leaves no text on the clipboard, so the wait below ends only when this button's copy
        // arrives, not on the previous one's. It also shows that the window copies the bytes it
        // read, not the current content.
        clipboard_->Replace({{kHtml, "before"}});
        testing::Click(*c.button);
        ASSERT_TRUE(testing::WaitFor([&] { return Clipboard()->GetAsText() != ""; }, 3000)) << c.copied;
        EXPECT_EQ(Clipboard()->GetAsText(), c.copied);
    }
}

TEST_F(FormatBytesTest, SaveToFileWritesExactlyTheBytesOfAFormatOfEveryValueAndOfSixtyFourMebibytes)
{
    std::string big(64u << 20, '\0');
    std::uint32_t x = 7;
    for (char& c : big) {
        // A generator with a fixed seed, so each run has the same data. Unsigned arithmetic wraps
        // modulo 2^32, and the top byte is taken because the low bits of such a sequence repeat
        // after short periods. The first step gives 3429651764, whose top byte is 204.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tamsel-save-test";
    // Clears what an interrupted run may have left, since the files in the folder are counted at
    // the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int n = 0;
    const std::string every = AllValues();
    // The cast is needed because big is not const, and a braced list deduces its type only when
    // all elements have the same one.
    for (const std::string* bytes : {&every, static_cast<const std::string*>(&big)}) {
        clipboard_->Replace({{kHtml, *bytes}});
        ShowFormatBytes(kHtml);
        testing::Pump();
        TFormatBytesForm* window = Open().at(0);
        // The hexadecimal view of a big format is its lines, not their text.
        testing::Choose(*window->ViewCombo, 1);
        ASSERT_TRUE(testing::WaitFor([&] { return window->View() == TBytesView::Hex; }, 3000));
        // Rounded up so that a partial last line counts: 256 bytes give 16 lines, 67108864 give
        // 4194304.
        EXPECT_EQ(window->BytesMemo->Lines().Count(), static_cast<int>((bytes->size() + 15) / 16));

        const std::filesystem::path path = folder / ("saved-" + std::to_string(++n) + ".bin");
        const std::u8string name = path.u8string();
        // The answer is set before the click that brings up the dialog.
        testing::AnswerSaveDialog(std::string(name.begin(), name.end()));
        testing::Click(*window->SaveBtn);
        // Existence is tested first because file_size throws for a missing path. The size is
        // compared so that a file still being written is not read too early.
        ASSERT_TRUE(testing::WaitFor([&] { return testing::SaveDialogAnswered() && std::filesystem::exists(path) &&
                                                  std::filesystem::file_size(path) == bytes->size(); },
                                     20000));
        EXPECT_TRUE(FileBytes(path) == *bytes) << path;
        // With the window closed, Open().at(0) in the next round is the one just shown.
        window->Close();
        testing::Pump();
    }
    // Cancelled: no file.
    clipboard_->Replace({{kHtml, "abc"}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    testing::AnswerSaveDialog(std::nullopt);
    testing::Click(*Open().at(0)->SaveBtn);
    ASSERT_TRUE(testing::WaitFor([] { return testing::SaveDialogAnswered(); }, 10000));
    testing::Pump();
    // Only the two files saved in the loop are there, so the cancelled dialog wrote nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(folder);
}

TEST(FormatBytesFileNames, TheSuggestedNameIsTheFormatsMadeSafe)
{
    EXPECT_EQ(SuggestedFileName(356, "text/html"), "text_html.bin");
    EXPECT_EQ(SuggestedFileName(49161, "HTML Format"), "HTML_Format.bin");
    EXPECT_EQ(SuggestedFileName(7, ""), "format-7.bin");
    // The leading dots and separators are dropped, so the name cannot lead out of the chosen
    // folder, while the colon and asterisk become underscores.
    EXPECT_EQ(SuggestedFileName(8, "../..\\x:y*"), "x_y_.bin");
    // Nothing usable remains, so the number is used, as for a format without a name.
    EXPECT_EQ(SuggestedFileName(9, "./"), "format-9.bin");
}

// The main window may close while byte windows are open: the program ends
// and every window goes with it (the application owns them).
TEST_F(FormatBytesTest, ClosingTheMainWindowWithByteWindowsOpenEndsTheProgram)
{
    clipboard_->Replace({{kHtml, "x"}});
    ShowFormatBytes(kHtml);
    // The same format again opens a second window, because only a closed window is reused.
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 2u);
    testing::CloseBox(*MainForm);
    testing::Pump();
    EXPECT_FALSE(MainForm->Visible());
}

} // namespace
} // namespace tamsel
