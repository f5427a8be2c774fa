#include "forms/FormatBytes.h"

#include "forms/Layout.h"
#include "clipboard/Exception.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "views/ByteListing.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tamsel {

namespace {

const FormLayout kWindow{
    "", TBorderStyle::ToolWindow, TPosition::ScreenCenter, 0, 0, 444, 200,
    TColor::BtnFace, {"MS Sans Serif", 8, TFontCharset::Default},
};

using Row = ControlLayout<TFormatBytesForm>;

const Row kControls[] = {
    {.field = &TFormatBytesForm::BytesMemo, .name = "BytesMemo", .left = 8, .top = 8, .width = 428,
     .height = 184, .tabOrder = 0, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
};

// The windows made so far, open or closed; each leaves when it is destroyed.
std::vector<TFormatBytesForm*>& Windows()
{
    static std::vector<TFormatBytesForm*> windows;
    return windows;
}

} // namespace

TFormatBytesForm::TFormatBytesForm()
{
    ApplyLayout<TFormatBytesForm>(*this, kWindow, kControls);
    SetCloseOnEscape(true);
    OnClose = [this](TObject* sender) { FormClose(sender); };
    Windows().push_back(this);
}

TFormatBytesForm::~TFormatBytesForm()
{
    std::erase(Windows(), this);
}

void TFormatBytesForm::FormClose(TObject*)
{
    // A closed window keeps nothing of what it showed (it may be megabytes).
    BytesMemo->Lines().Clear();
}

std::string FormatTitle(FormatId format, std::string_view name)
{
    std::string title = "Format " + std::to_string(format);
    if (!name.empty())
        title.append(" (").append(name).append(")");
    return title;
}

std::string FormatBytesMenuCaption(FormatId format, std::string_view name)
{
    std::string escaped;
    for (const char c : name) {
        if (c == '&')
            escaped += '&';
        escaped += c;
    }
    std::string caption = "&Bytes of format " + std::to_string(format);
    if (!name.empty())
        caption.append(" (").append(escaped).append(")");
    return caption;
}

std::string FormatBytesCaption(FormatId format, std::string_view name, const FormatData& data)
{
    const std::string title = FormatTitle(format, name);
    if (data.kind == FormatData::Kind::Handle)
        return title + ": a handle, no bytes";
    const std::size_t size = data.bytes.size();
    return title + ": " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

void ShowFormatBytes(FormatId format)
{
    TBusyCursor busy;
    const std::string name = Clipboard()->FormatName(format);
    FormatData data = Clipboard()->ReadFormat(format);
    if (data.kind == FormatData::Kind::Absent)
        throw ClipboardError("The clipboard no longer holds " + FormatTitle(format, name));

    TFormatBytesForm* window = nullptr;
    for (TFormatBytesForm* closed : Windows())
        if (!closed->Visible()) {
            window = closed;
            break;
        }
    if (window == nullptr)
        Application->CreateForm(window);
    window->SetCaption(FormatBytesCaption(format, name, data));
    window->BytesMemo->Lines().Clear();
    if (data.kind == FormatData::Kind::Handle)
        window->BytesMemo->Lines().Add(FormatTitle(format, name) + " is a handle of " + data.handleOf +
                                       ", not a block of memory: it has no bytes to show.");
    else
        window->BytesMemo->Lines().AddContent(std::make_unique<views::ByteListing>(std::move(data.bytes)));
    window->Show();
}

const std::vector<TFormatBytesForm*>& FormatBytesWindows()
{
    return Windows();
}

} // namespace tamsel
