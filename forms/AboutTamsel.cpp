/*
 * Builds the About dialog from tables, a window layout and a row for each control, and fills its
 * memo from a text compiled into the program. The text goes from stored bytes through
 * DecodeCodePage to lines cut at CR LF, which the constructor adds to the memo one by one.
 */
#include "forms/AboutTamsel.h"

#include "forms/Layout.h"
#include "framework/TextCodec.h"

#include <cstddef>

// The text resource, compiled in byte for byte.
extern const unsigned char AboutTamselText[];
extern const std::size_t AboutTamselText_size;

namespace tamsel {

TAboutDlg* AboutDlg = nullptr;

namespace {

// The code page the text resource is stored in.
constexpr const char* kTextCodePage = "windows-1251";

const FormLayout kWindow{
    "About Tamsel =o)", TBorderStyle::Dialog, TPosition::ScreenCenter, 0, 0, 439, 214,
    TColor::BtnFace, {"MS Sans Serif", 8, TFontCharset::Default},
};

using Row = ControlLayout<TAboutDlg>;

// In declaration order.
const Row kControls[] = {
    {.field = &TAboutDlg::OKBtn, .name = "OKBtn", .left = 7, .top = 172, .width = 426,
     .height = 21, .tabOrder = 0, .caption = "..::OK::..", .isDefault = true,
     .modalResult = TModalResult::Ok},
    {.field = &TAboutDlg::Bevel1, .name = "Bevel1", .left = 8, .top = 8, .width = 425,
     .height = 161, .shape = TBevelShape::Frame, .style = TBevelStyle::Lowered},
    {.field = &TAboutDlg::Memo1, .name = "Memo1", .left = 16, .top = 16, .width = 409,
     .height = 145, .tabOrder = 1, .readOnly = false, .scrollBars = TScrollStyle::None,
     .wantReturns = true},
    {.field = &TAboutDlg::Label1, .name = "Label1", .left = 8, .top = 200, .width = 186,
     .height = 13, .caption = "Tamsel 1.0: the clipboard, byte by byte"},
};

} // namespace

std::string AboutTextBytes()
{
    // Made from pointer and size, so a zero byte would not end the text.
    return {reinterpret_cast<const char*>(AboutTamselText), AboutTamselText_size};
}

std::vector<std::string> AboutTextLines()
{
    const std::string text = DecodeCodePage(AboutTextBytes(), kTextCodePage);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", begin);
        // At the last line `end` is npos, and the count is then large enough to take all that is
        // left. "a\r\nb" gives "a" and "b"; a text that ends in CR LF gives an empty last line.
        lines.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 2;
    }
    return lines;
}

TAboutDlg::TAboutDlg()
{
    // This comes first: Memo1 is not set before the layout is applied.
    ApplyLayout<TAboutDlg>(*this, kWindow, kControls);
    for (const std::string& line : AboutTextLines())
        Memo1->Lines().Add(line);
}

} // namespace tamsel
