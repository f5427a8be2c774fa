// The rich-text paste's reading of the clipboard.

#include "platform/qt/ClipboardForPaste.h"

#include "platform/TClipboard.h"
#include "platform/x11/X11ClipboardSystem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace tamsel {

namespace {

// The largest picture the paste takes in.
constexpr std::size_t kMaxImageBytes = std::size_t{64} << 20;

} // namespace

namespace {

ClipboardForPaste FromToolkit(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars)
{
    ClipboardForPaste paste;
    const QMimeData* source = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Only the formats are looked at first: the toolkit's own check would
    // fetch and decode the whole text.
    const bool offered = source != nullptr && !source->formats().isEmpty();
    if (offered && html && source->hasHtml())
        if (QString markup = source->html(); markup.size() <= maxHtmlChars)
            paste.html = std::move(markup);
    if (paste.html)
        return paste;
    // The text is the clipboard system's; the toolkit's only where that
    // cannot be reached at all.
    try {
        const std::string text = Clipboard()->GetAsText();
        const std::size_t maxBytes = static_cast<std::size_t>(maxTextChars) * 4;
        paste.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), maxBytes))).left(maxTextChars);
    } catch (const std::exception&) {
        if (offered && source->hasText())
            paste.text = source->text().left(maxTextChars);
    }
    if ((!paste.text || paste.text->isEmpty()) && offered && source->hasImage())
        paste.image = source->imageData().value<QImage>();
    paste.empty = !offered && (!paste.text || paste.text->isEmpty());
    return paste;
}

} // namespace

QString PastedText(std::string_view bytes, qsizetype maxTextChars)
{
    // A character takes at most four bytes of UTF-8; the text ends at its
    // first zero byte.
    bytes = bytes.substr(0, static_cast<std::size_t>(maxTextChars) * 4);
    bytes = bytes.substr(0, bytes.find('\0'));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).left(maxTextChars);
}

namespace {

// The clipboard system the paste reads through the program's own reader, or
// null where it reads the toolkit's clipboard.
X11ClipboardSystem* ThroughReader()
{
    auto* system = dynamic_cast<X11ClipboardSystem*>(&Clipboard()->System());
    return system != nullptr && QGuiApplication::platformName() == QLatin1String("xcb") ? system : nullptr;
}

bool Offers(const std::vector<FormatId>& offered, FormatId format)
{
    return format != 0 && std::find(offered.begin(), offered.end(), format) != offered.end();
}

// What of the formats `offered` the paste looks at first: the markup (when
// it takes rich text), else the text.
struct Offer {
    bool markup = false;
    bool text = false;
};
Offer Offered(X11ClipboardSystem& system, const std::vector<FormatId>& offered, bool html)
{
    return {html && Offers(offered, system.Atom("text/html")),
            Offers(offered, system.Atom("UTF8_STRING")) || Offers(offered, XCB_ATOM_STRING)};
}

} // namespace

bool PasteTakesText(bool html)
{
    X11ClipboardSystem* system = ThroughReader();
    // Asked while the text comes: what this read has learnt, no more.
    const std::vector<FormatId>* offered = system != nullptr ? system->KnownOffered() : nullptr;
    if (offered == nullptr)
        return false;
    const Offer offer = Offered(*system, *offered, html);
    return !offer.markup && offer.text;
}

ClipboardForPaste ReadClipboardForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars)
{
    ClipboardForPaste paste;
    TClipboard* clipboard = Clipboard();
    X11ClipboardSystem* system = ThroughReader();
    if (system == nullptr) {
        // Another system (the tests' memory clipboard), or the toolkit on no
        // X11 at all (offscreen): markup and pictures only the toolkit's
        // clipboard can hold.
        return FromToolkit(html, maxHtmlChars, maxTextChars);
    }
    try {
        ClipboardOpen open(*clipboard);
        const std::vector<FormatId> offered = system->Offered();
        paste.empty = offered.empty();
        const Offer offer = Offered(*system, offered, html);
        if (offer.markup) {
            // Markup past the limit is not parsed at all: the text stands
            // for it. At most four bytes a character.
            const std::size_t maxBytes = static_cast<std::size_t>(maxHtmlChars) * 4;
            if (std::optional<std::string> bytes = system->Read(system->Atom("text/html"), maxBytes)) {
                while (!bytes->empty() && bytes->back() == '\0')
                    bytes->pop_back();
                QString markup;
                const auto size = static_cast<qsizetype>(bytes->size());
                const bool utf16 = size >= 2 && ((static_cast<unsigned char>((*bytes)[0]) == 0xff &&
                                                  static_cast<unsigned char>((*bytes)[1]) == 0xfe) ||
                                                 (static_cast<unsigned char>((*bytes)[0]) == 0xfe &&
                                                  static_cast<unsigned char>((*bytes)[1]) == 0xff));
                if (utf16)
                    markup = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes->data()), size / 2);
                else
                    markup = QString::fromUtf8(bytes->data(), size);
                if (markup.size() <= maxHtmlChars)
                    paste.html = std::move(markup);
            }
        }
        if (paste.html)
            return paste;
        if (offer.text) {
            const std::size_t maxBytes = static_cast<std::size_t>(maxTextChars) * 4;
            paste.text = PastedText(system->TextHead(maxBytes).value_or(std::string()), maxTextChars);
            return paste;
        }
        // Asking for the picture types loads every image plugin: not for an
        // empty clipboard (as at a start-up on one).
        if (offered.empty())
            return paste;
        for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
            const FormatId atom = system->Atom(type.toStdString());
            if (!Offers(offered, atom))
                continue;
            if (std::optional<std::string> bytes = system->Read(atom, kMaxImageBytes)) {
                paste.image = QImage::fromData(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
                if (!paste.image.isNull())
                    break;
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return paste;
}

} // namespace tamsel
