// The rich-text paste's reading of the clipboard.

#include "toolkits/qt/ClipboardForPaste.h"

#include "clipboard/TClipboard.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <string>

namespace tamsel {

namespace {

// The image readers that take their picture from the bytes alone. SVG (and
// its compressed form) is left out: its renderer loads the pictures an SVG
// names, from files and devices too.
const QList<QByteArray>& SelfContainedFormats()
{
    static const QList<QByteArray> formats = [] {
        QList<QByteArray> taken;
        const QList<QByteArray> supported = QImageReader::supportedImageFormats();
        for (const char* format : {"png", "jpeg", "jpg", "gif", "bmp", "webp", "tiff", "tif", "ico", "ppm", "pgm",
                                   "pbm", "xbm", "xpm", "tga", "icns"})
            if (supported.contains(QByteArray(format)))
                taken.push_back(format);
        return taken;
    }();
    return formats;
}

} // namespace

const QStringList& PictureTypes()
{
    static const QStringList types = [] {
        QStringList names;
        for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/bmp", "image/x-bmp", "image/webp",
                                 "image/tiff", "image/x-icon", "image/vnd.microsoft.icon"}) {
            const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(type);
            if (std::any_of(formats.begin(), formats.end(),
                            [](const QByteArray& format) { return SelfContainedFormats().contains(format); }))
                names.push_back(QString::fromLatin1(type));
        }
        return names;
    }();
    return types;
}

QImage DecodePicture(QByteArrayView bytes)
{
    QByteArray data = bytes.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format is told from the content; a reader is asked only when it is
    // one of those that draw their bytes alone.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format.isEmpty() || !SelfContainedFormats().contains(format))
        return {};
    buffer.seek(0);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

RichPasteRules RulesForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars)
{
    RichPasteRules rules;
    rules.html = html;
    rules.maxChars = static_cast<std::size_t>(std::max<qsizetype>(0, maxTextChars));
    rules.maxMarkupChars = static_cast<std::size_t>(std::max<qsizetype>(0, maxHtmlChars));
    // At most four bytes a character.
    rules.maxMarkupBytes = rules.maxMarkupChars * 4;
    // The toolkit lays out long paragraphs well enough: they are kept.
    rules.maxParagraph = 0;
    for (const QString& type : PictureTypes())
        rules.pictures.push_back(type.toStdString());
    return rules;
}

QString PastedText(std::string_view bytes, qsizetype maxTextChars)
{
    // A character takes at most four bytes of UTF-8; the text ends at its
    // first zero byte.
    bytes = bytes.substr(0, static_cast<std::size_t>(maxTextChars) * 4);
    bytes = bytes.substr(0, bytes.find('\0'));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).left(maxTextChars);
}

bool PasteTakesText(bool html)
{
    return RichPasteTakesText(*Clipboard(), RulesForPaste(html, 0, 0));
}

ClipboardForPaste ReadClipboardForPaste(bool html, qsizetype maxHtmlChars, qsizetype maxTextChars)
{
    return ReadClipboardForPaste(*Clipboard(), html, maxHtmlChars, maxTextChars);
}

ClipboardForPaste ReadClipboardForPaste(TClipboard& clipboard, bool html, qsizetype maxHtmlChars,
                                        qsizetype maxTextChars)
{
    const RichPaste chosen = ChooseRichPaste(clipboard, RulesForPaste(html, maxHtmlChars, maxTextChars));
    ClipboardForPaste paste;
    paste.empty = !chosen.offered;
    const auto size = static_cast<qsizetype>(chosen.bytes.size());
    switch (chosen.kind) {
    case RichPaste::Kind::Nothing:
    case RichPaste::Kind::Rtf:
        return paste;
    case RichPaste::Kind::Html:
        paste.html = chosen.encoding == RichPaste::Encoding::Utf16
                         ? QString::fromUtf16(reinterpret_cast<const char16_t*>(chosen.bytes.data()), size / 2)
                         : QString::fromUtf8(chosen.bytes.data(), size);
        break;
    case RichPaste::Kind::Text:
        paste.text = PastedText(chosen.bytes, maxTextChars);
        break;
    case RichPaste::Kind::Picture:
        paste.image = DecodePicture(QByteArrayView(chosen.bytes.data(), size));
        if (paste.image.isNull())
            return paste;
        break;
    }
    return paste;
}

} // namespace tamsel
