#pragma once
// The rich-text paste's reading of the clipboard in the toolkit's types:
// what the rich-paste policy (platform/RichPaste.h) hands the view, read
// through the program's clipboard with its timeouts and limits, the text once
// per refresh; markup as a string, a picture decoded here.

#include "framework/RichPaste.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace tamsel {

class TClipboard;

// What the rich-text paste takes from the clipboard. A failure gives
// nothing: the paste reports none.
struct ClipboardForPaste {
    bool empty = true;            // nothing to paste
    std::optional<QString> html;  // asked for, offered, and within the policy's bounds
    std::optional<QString> text;  // when there is no html: at most `maxTextChars`
    QImage image;                 // when there is neither
};
ClipboardForPaste ReadClipboardForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars);
// The same of another selection's object (SelectionClipboard).
ClipboardForPaste ReadClipboardForPaste(TClipboard& clipboard, bool html, qsizetype maxHtmlChars,
                                        qsizetype maxTextChars);

// The policy's rules for the toolkit's rich-text editor.
RichPasteRules RulesForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars);

// Whether ReadClipboardForPaste would take the clipboard's text as the
// program reads it (GetAsText), and the markup not even be looked at: so the
// paste can begin on the text as it arrives. Asked while the clipboard is
// open for that read; false when that cannot be told.
bool PasteTakesText(bool html);

// The text the paste takes of the clipboard's text bytes, at most
// `maxTextChars` characters of its first 4 * `maxTextChars` bytes.
QString PastedText(std::string_view bytes, qsizetype maxTextChars);

// The picture in `bytes`, decoded only by a reader that draws the bytes it is
// given and nothing they name (so no SVG, whose pictures name files), and
// only up to the toolkit's allocation limit; null when it is none of those.
QImage DecodePicture(QByteArrayView bytes);

// The picture types DecodePicture takes, by their clipboard names, best first.
const QStringList& PictureTypes();

} // namespace tamsel
