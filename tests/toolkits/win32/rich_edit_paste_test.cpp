// The rich-text view's paste on the Windows clipboard (under Wine here), with
// content put by this program as another would put it: RTF, Unicode text and
// text on one line, each too big for the control to lay out in time, are
// bounded; a bitmap alone goes in as a picture.

#include "tests/support/UiDriver.h"

#include "clipboard/TClipboard.h"
#include "framework/TForm.h"
#include "framework/TRichEdit.h"
#include "clipboard/win32/Win32ClipboardSystem.h"
#include "toolkits/win32/Win32Peers.h"

#include <psapi.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamsel {
namespace {

using namespace std::chrono_literals;

HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string Utf16(const std::string& ascii)
{
    std::string out;
    out.reserve(ascii.size() * 2);
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class RichEditPasteTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Application->CreateForm(form_);
        form_->SetClientSize(441, 305);
        edit_ = new TRichEdit(form_);
        edit_->SetBounds(8, 8, 425, 89);
        form_->Show();
        testing::Pump();
        owner_ = CreateWindowExA(0, "STATIC", "owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner_);
        AppTest::TearDown();
    }

    // Another window puts `formats`, each a block of its bytes.
    void Put(const std::vector<std::pair<UINT, std::string>>& formats)
    {
        ASSERT_TRUE(OpenClipboard(owner_));
        EmptyClipboard();
        for (const auto& [format, bytes] : formats)
            SetClipboardData(format, Block(bytes));
        CloseClipboard();
    }

    static std::size_t PeakMiB()
    {
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.PeakPagefileUsage >> 20;
    }

    HWND Window() const { return dynamic_cast<win32::Win32Control&>(edit_->Peer()).Window(); }

    TForm* form_ = nullptr;
    TRichEdit* edit_ = nullptr;
    HWND owner_ = nullptr;
};

TEST_F(RichEditPasteTest, BigRichTextUnicodeTextAndLongLinesAreBounded)
{
    const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
    const struct {
        const char* what;
        std::vector<std::pair<UINT, std::string>> formats;
        std::string begins; // what the view's text begins with
    } cases[] = {
        {"RTF of 32 MiB", {{rtf, "{\\rtf1\\ansi " + Repeat("A", 32 << 20) + "}" + std::string(1, '\0')},
                           {CF_TEXT, std::string("short", 6)}}, "short"},
        {"RTF of 64 KiB in one paragraph", {{rtf, "{\\rtf1\\ansi " + Repeat("word ", 64 * 1024 / 5) + "}" +
                                                      std::string(1, '\0')},
                                            {CF_TEXT, std::string("words", 6)}}, "words"},
        {"Unicode text of 1 MiB", {{CF_UNICODETEXT, Utf16(Repeat("word ", 1 << 20 >> 3)) + std::string(2, '\0')},
                                   {CF_TEXT, std::string("a", 2)}}, "word word"},
        {"32,000 codes on one line", {{CF_TEXT, Repeat("72*105*32*", 3200) + std::string(1, '\0')}}, "72*105*32*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.formats);
        edit_->Lines().Clear();
        const auto started = std::chrono::steady_clock::now();
        edit_->PasteFromClipboard();
        testing::Pump();
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, 3s);
        const std::string text = edit_->Text();
        EXPECT_EQ(text.substr(0, c.begins.size()), c.begins);
        EXPECT_LE(text.size(), 32767u + 64u);
    }
    EXPECT_LT(PeakMiB(), 600u);
}

TEST_F(RichEditPasteTest, ABitmapAloneGoesInAsAPicture)
{
    // 120 x 40 pixels of red, 24 bits, bottom-up.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 120;
    header.biHeight = 40;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const std::size_t stride = (120 * 3 + 3) / 4 * 4;
    std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
    for (int y = 0; y < 40; ++y) {
        std::string row;
        for (int x = 0; x < 120; ++x)
            row += std::string("\x00\x00\xff", 3); // blue, green, red
        row.resize(stride, '\0');
        dib += row;
    }
    Put({{CF_DIB, dib}});
    edit_->Lines().Clear();
    edit_->PasteFromClipboard();
    testing::Pump();
    // The picture goes in as one object.
    EXPECT_EQ(edit_->Text().size(), 1u);
    // One that is not whole (its bits cut short) gives nothing.
    Put({{CF_DIB, dib.substr(0, dib.size() / 2)}});
    edit_->Lines().Clear();
    edit_->PasteFromClipboard();
    testing::Pump();
    EXPECT_EQ(edit_->Text(), "");
}

} // namespace
} // namespace tamsel
