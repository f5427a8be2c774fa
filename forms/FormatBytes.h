#pragma once
// A window of every byte one clipboard format holds, opened from the
// Available Formats view: the format's name and size in its caption, and its
// bytes as decimal codes (the byte listing, ready for Set!), as hexadecimal
// with offsets and their printable characters, or as text in UTF-8 or the
// ANSI code page, switched without reading the clipboard again. The bytes
// can be copied as codes, as hexadecimal or as a C string literal, and saved
// to a file exactly. Several may be open at once; each shows what it read
// when it was opened, and Esc closes it.

#include "clipboard/ClipboardSystem.h"
#include "framework/TButton.h"
#include "framework/TComboBox.h"
#include "framework/TForm.h"
#include "framework/TLabel.h"
#include "framework/TMemo.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

// The ways the window shows the bytes, in the order its list offers them.
enum class TBytesView { Codes, Hex, Utf8Text, AnsiText };

class TFormatBytesForm : public TForm {
public:
    TMemo* BytesMemo;
    TLabel* Label1;
    TComboBox* ViewCombo;
    TButton* CopyCodesBtn;
    TButton* CopyHexBtn;
    TButton* CopyLiteralBtn;
    TButton* SaveBtn;

    void FormClose(TObject* Sender);
    void ViewComboChange(TObject* Sender);
    void CopyCodesBtnClick(TObject* Sender);
    void CopyHexBtnClick(TObject* Sender);
    void CopyLiteralBtnClick(TObject* Sender);
    void SaveBtnClick(TObject* Sender);

    TFormatBytesForm();
    ~TFormatBytesForm() override;

    // Shows `data`, read from `format`, in the view chosen now.
    void ShowData(FormatId format, std::string name, FormatData data);
    void SetView(TBytesView view);
    TBytesView View() const;
    // What the window holds (empty once closed).
    const std::string& Bytes() const { return *bytes_; }

private:
    FormatId format_ = 0;
    std::string name_;
    bool handle_ = false;
    std::string handleOf_;
    std::shared_ptr<const std::string> bytes_;
};

// "Format N (NAME)", or "Format N" for a format without a name.
std::string FormatTitle(FormatId format, std::string_view name);
// The caption of the menu item that opens the window: "&Bytes of format N
// (NAME)", with any "&" of the name kept as a letter.
std::string FormatBytesMenuCaption(FormatId format, std::string_view name);
// The window's caption for `data`, read from `format`: "... : K bytes".
std::string FormatBytesCaption(FormatId format, std::string_view name, const FormatData& data);
// The file name the save dialog suggests: the format's name with what a file
// name cannot hold made "_", or "format-N", and ".bin".
std::string SuggestedFileName(FormatId format, std::string_view name);

// Reads `format` from the clipboard and shows it in a window of its own (one
// closed before is used again). A failure to read opens none. The windows
// are the application's and end with it.
void ShowFormatBytes(FormatId format);

// The windows made so far, open or closed, in the order they were made.
const std::vector<TFormatBytesForm*>& FormatBytesWindows();

} // namespace tamsel
