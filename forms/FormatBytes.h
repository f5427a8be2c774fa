#pragma once
// A window of every byte one clipboard format holds, opened from the
// Available Formats view: the format's name and size in its caption, and the
// same byte listing as the main window's byte view. Several may be open at
// once; each shows what it read when it was opened, and Esc closes it.

#include "clipboard/ClipboardSystem.h"
#include "framework/TForm.h"
#include "framework/TMemo.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class TFormatBytesForm : public TForm {
public:
    TMemo* BytesMemo;

    void FormClose(TObject* Sender);

    TFormatBytesForm();
    ~TFormatBytesForm() override;
};

// "Format N (NAME)", or "Format N" for a format without a name.
std::string FormatTitle(FormatId format, std::string_view name);
// The caption of the menu item that opens the window: "&Bytes of format N
// (NAME)", with any "&" of the name kept as a letter.
std::string FormatBytesMenuCaption(FormatId format, std::string_view name);
// The window's caption for `data`, read from `format`: "... : K bytes".
std::string FormatBytesCaption(FormatId format, std::string_view name, const FormatData& data);

// Reads `format` from the clipboard and shows it in a window of its own (one
// closed before is used again). A failure to read opens none. The windows
// are the application's and end with it.
void ShowFormatBytes(FormatId format);

// The windows made so far, open or closed, in the order they were made.
const std::vector<TFormatBytesForm*>& FormatBytesWindows();

} // namespace tamsel
