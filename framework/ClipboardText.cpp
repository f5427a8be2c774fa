/*
 * Carries text between the controls and the clipboard, running each call through
 * Application->Protect while there is an Application and directly otherwise, when an exception
 * goes on to the caller.
 */
#include "framework/ClipboardText.h"

#include "framework/TApplication.h"

namespace tamsel {

namespace {

template <typename Write>
void CopyProtected(const Write& write)
{
    if (Application != nullptr)
        Application->Protect(write);
    else
        write();
}

} // namespace

void CopyToClipboard(std::string_view text)
{
    CopyProtected([text] { Clipboard()->SetAsText(text); });
}

void CopyToClipboard(std::u16string_view text)
{
    CopyProtected([text] { Clipboard()->SetAsUnicodeText(text); });
}

std::optional<std::string> TextToPaste(Selection selection)
{
    TClipboard* clipboard = SelectionClipboard(selection);
    if (clipboard == nullptr)
        return std::nullopt;
    // Still nullopt after a read that failed under Protect, which keeps a failure apart from an
    // empty text.
    std::optional<std::string> text;
    const auto read = [&text, clipboard] { text = clipboard->GetAsText(); };
    if (Application != nullptr)
        Application->Protect(read);
    else
        read();
    return text;
}

} // namespace tamsel
