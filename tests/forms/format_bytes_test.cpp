// The window of a format's bytes, in process with the clipboard in memory:
// its caption, its listing of every byte, several at once, Esc, failures.

#include "tests/support/UiDriver.h"

#include "bytecodes/bytecodes.h"
#include "forms/FormatBytes.h"
#include "forms/tamsel.h"
#include "clipboard/Exception.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"

#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

using namespace std::string_literals;

constexpr FormatId kHtml = 49161;
constexpr FormatId kBig = 49200;

class FormatBytesTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto system = std::make_unique<MemoryClipboardSystem>();
        clipboard_ = system.get();
        clipboard_->NameFormat(kHtml, "HTML Format");
        clipboard_->NameFormat(kTextFormat, "CF_TEXT");
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::move(system)));
        Application->CreateForm(MainForm);
        MainForm->Show();
        testing::Pump();
    }
    void TearDown() override
    {
        SetClipboard(std::move(previous_));
        MainForm = nullptr;
        AppTest::TearDown();
    }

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
    clipboard_->Replace({{kTextFormat, "Hi\0"s}, {kHtml, "a\0b\0\0"s}});
    ShowFormatBytes(kHtml);
    ShowFormatBytes(kTextFormat);
    testing::Pump();
    std::vector<TFormatBytesForm*> open = Open();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]->Caption(), "Format 49161 (HTML Format): 5 bytes");
    EXPECT_EQ(open[0]->BytesMemo->Text(), "97 0 98 0 0 \r\n");
    // The text format's block too: up to its end, not its first zero.
    EXPECT_EQ(open[1]->Caption(), "Format 1 (CF_TEXT): 3 bytes");
    EXPECT_EQ(open[1]->BytesMemo->Text(), "72 105 0 \r\n");

    clipboard_->Replace({{kHtml, "new"}});
    EXPECT_EQ(open[0]->BytesMemo->Text(), "97 0 98 0 0 \r\n");
    EXPECT_EQ(Clipboard()->OpenCount(), 0);
}

TEST_F(FormatBytesTest, EscClosesTheWindowAndAClosedOneIsUsedAgain)
{
    clipboard_->Replace({{kHtml, "<i>"}});
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    TFormatBytesForm* first = Open()[0];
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
    EXPECT_EQ(Open()[0], first);
    EXPECT_EQ(first->BytesMemo->Text(), "60 117 62 \r\n");
    EXPECT_EQ(FormatBytesWindows().size(), 1u);
}

TEST_F(FormatBytesTest, ABigFormatIsListedWhole)
{
    std::string big(6u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    clipboard_->Replace({{kBig, big}});
    ShowFormatBytes(kBig);
    testing::Pump();
    ASSERT_EQ(Open().size(), 1u);
    EXPECT_EQ(Open()[0]->Caption(), "Format 49200: 6291456 bytes");
    EXPECT_TRUE(Open()[0]->BytesMemo->Text() == BinToCodes(big) + "\r\n");
}

TEST_F(FormatBytesTest, AFormatGoneOrAClipboardThatDoesNotAnswerOpensNoWindow)
{
    clipboard_->Replace({{kTextFormat, "x\0"s}});
    try {
        ShowFormatBytes(kHtml);
        ADD_FAILURE() << "no failure";
    } catch (const ClipboardError& error) {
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
    EXPECT_EQ(Clipboard()->OpenCount(), 0);
}

// The main window may close while byte windows are open: the program ends
// and every window goes with it (the application owns them).
TEST_F(FormatBytesTest, ClosingTheMainWindowWithByteWindowsOpenEndsTheProgram)
{
    clipboard_->Replace({{kHtml, "x"}});
    ShowFormatBytes(kHtml);
    ShowFormatBytes(kHtml);
    testing::Pump();
    ASSERT_EQ(Open().size(), 2u);
    testing::CloseBox(*MainForm);
    testing::Pump();
    EXPECT_FALSE(MainForm->Visible());
}

} // namespace
} // namespace tamsel
