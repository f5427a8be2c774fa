#pragma once
// What the controls' Copy, Cut and Paste do with the clipboard: the same as
// the program's own commands, through the process-wide clipboard, with a
// failure shown as a handler's is.

#include "clipboard/TClipboard.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

// What a control's Copy or Cut does with its selection: `text` replaces the
// clipboard's content as Set! does, through the process-wide clipboard, so a
// copy is served (and outlives the program) as Set!'s text is. A failure is
// shown as a handler's is (TApplication::Protect), and the caller goes on.
void CopyToClipboard(std::string_view text);

// What a control's Paste reads: the clipboard's text as the program reads it
// (its bytes, through the process-wide clipboard, as Set! and the views
// read it), or nothing when it could not be read; the failure is shown as a
// handler's is. The same for another selection, which gives nothing where
// the system does not have it.
std::optional<std::string> TextToPaste(Selection selection = Selection::Clipboard);

// The same for a copy of the program's own text where the platform holds it
// as UTF-16 (TControl.h): it goes onto the clipboard as Unicode text, so that
// it reads the same in any code page.
void CopyToClipboard(std::u16string_view text);

} // namespace tamsel
