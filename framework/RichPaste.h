#pragma once
// What the rich-text view is given of the clipboard, decided from its
// formats alone (by name and number, through TClipboard) and bounded, for
// both toolkits' rich-text controls: markup within size, depth and element
// bounds with nothing it would have to fetch, else the text, bounded, with
// no paragraph long enough to cost the control more than the bound, else a
// picture within a byte bound. The control only shows what it is handed.
//
// Content from another program can be built to hurt: markup nested tens of
// thousands deep overflows the stack of a layout that recurses or costs
// minutes of style matching, a paragraph of some ten thousand characters
// costs a rich edit time and memory with its square, and an SVG picture
// names files to read. So the view never gets such content: it gets the
// text in its place, or nothing.

#include "clipboard/ClipboardSystem.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class TClipboard;

struct RichPaste {
    enum class Kind { Nothing, Html, Rtf, Text, Picture };
    // How the bytes of markup and text are to be read.
    enum class Encoding {
        Utf8,  // the text of X11 (UTF8_STRING), and HTML without a byte order mark
        Utf16, // little-endian, as CF_UNICODETEXT; HTML with a byte order mark (which it keeps)
        Ansi,  // the 8-bit text of Windows (CF_TEXT), in the system's code page
    };
    Kind kind = Kind::Nothing;
    Encoding encoding = Encoding::Utf8;
    std::string bytes; // markup or text (no terminating zero), or the picture's bytes
    std::string pictureFormat; // the name of the picture's format
    bool offered = false;      // the clipboard held formats, taken or not
};

// What a control takes, and its bounds.
struct RichPasteRules {
    bool html = false; // takes HTML
    bool rtf = false;  // takes RTF
    // Prefers the UTF-16 text (CF_UNICODETEXT) where it is offered.
    bool unicodeText = false;
    // How the 8-bit text (kTextFormat) reads.
    RichPaste::Encoding textEncoding = RichPaste::Encoding::Utf8;
    // The picture formats it decodes, by name, best first.
    std::vector<std::string> pictures;

    // Characters of text it is given at most.
    std::size_t maxChars = 64 * 1024;
    // Markup over this many bytes or characters is not looked at: the text
    // stands for it.
    std::size_t maxMarkupBytes = std::size_t{1} << 20;
    std::size_t maxMarkupChars = 256 * 1024;
    // Elements open inside each other, and elements in all.
    std::size_t maxDepth = 64;
    std::size_t maxElements = 16384;
    // Tables inside tables: the toolkit's layout of them costs twice as
    // much for each level (16 levels: over a second).
    std::size_t maxTableDepth = 8;
    // Characters of one paragraph at most (0: any): a longer one is broken
    // with a line break.
    std::size_t maxParagraph = 0;
    // A picture of more bytes is not read (nor decoded).
    std::size_t maxPictureBytes = std::size_t{64} << 20;
};


// What the rich-text view is given of `clipboard` now. Reports nothing: a
// clipboard that cannot be read gives Nothing.
RichPaste ChooseRichPaste(TClipboard& clipboard, const RichPasteRules& rules);

// Whether ChooseRichPaste would take the text, the markup not even looked
// at, by what the read under way has learnt of the formats (so a view can
// begin on the text while it arrives); false when that is not known.
bool RichPasteTakesText(TClipboard& clipboard, const RichPasteRules& rules);

// Whether the clipboard offers anything ChooseRichPaste takes, by its formats
// alone (no data is read): for a menu's Paste. False when it cannot be told.
bool RichPasteOffered(TClipboard& clipboard, const RichPasteRules& rules);

// The checks, for the controls and their tests.

// Whether the HTML (UTF-8 or UTF-16 with its byte order mark) keeps within
// the rules' depth and element bounds.
bool HtmlWithinBounds(std::string_view html, const RichPasteRules& rules);
// Whether the RTF keeps within the rules' depth, element, character and
// paragraph bounds and names nothing outside itself (linked objects, included
// pictures or files).
bool RtfWithinBounds(std::string_view rtf, const RichPasteRules& rules);
// At most `maxChars` characters of `text` (up to its first zero), with a
// line break put into every run of more than `maxParagraph` characters (0:
// none), after a space where one is near.
std::string BoundedText(std::string_view text, RichPaste::Encoding encoding, std::size_t maxChars,
                        std::size_t maxParagraph);

} // namespace tamsel
