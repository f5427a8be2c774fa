#pragma once
// The rich-text paste's reading of the clipboard: markup, text or a picture,
// in the toolkit's types, through the X11 clipboard's own reader
// (platform/x11) with its timeouts and limits, the text once per refresh.

#include <QImage>
#include <QString>

#include <optional>
#include <string_view>

namespace tamsel {

// What the rich-text paste takes from the clipboard, read through the
// program's own clipboard reading with its timeouts and limits. A failure
// gives nothing: the paste reports none.
struct ClipboardForPaste {
    bool empty = true;            // no formats at all
    std::optional<QString> html;  // asked for, offered, and at most the limit
    std::optional<QString> text;  // when offered and there is no html: at most `maxTextChars`
    QImage image;                 // when there is neither
};
ClipboardForPaste ReadClipboardForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars);

// Whether ReadClipboardForPaste would take the clipboard's text as the
// program reads it (GetAsText), and the markup not even be looked at: so the
// paste can begin on the text as it arrives. Asked while the clipboard is
// open for that read; false when that cannot be told.
bool PasteTakesText(bool html);

// The text the paste takes of the clipboard's text bytes, at most
// `maxTextChars` characters of its first 4 * `maxTextChars` bytes.
QString PastedText(std::string_view bytes, qsizetype maxTextChars);

} // namespace tamsel
