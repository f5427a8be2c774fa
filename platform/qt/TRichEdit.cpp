// The rich-text peer on Qt: a QTextEdit in rich-text mode.
//
// Pasted content comes from other programs. Whatever it names (images,
// style sheets) is never fetched: the document answers every resource
// request itself, from data: URLs at most, and draws images through a handler
// of its own, since the stock one falls back to reading the named file.
// QTextEdit::paste() is not used: on an X11 clipboard without an owner it
// crashes; the clipboard is read through the program's own reading instead.

#include "platform/qt/QtPeers.h"

#include "platform/TClipboard.h"
#include "platform/TRichEdit.h"
#include "platform/qt/DocumentLines.h"
#include "platform/qt/ClipboardForPaste.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <string>

namespace tamsel::qt {

namespace {

bool IsData(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// The picture shown for an image that is not part of the pasted content.
const QImage& MissingImage()
{
    static const QImage image = [] {
        QImage missing(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (missing.isNull()) {
            missing = QImage(16, 16, QImage::Format_ARGB32);
            missing.fill(Qt::transparent);
        }
        return missing;
    }();
    return image;
}

class InlineDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // The base class would read any name from the file system.
    QVariant loadResource(int, const QUrl& name) override
    {
        return IsData(name) ? QVariant(DecodeData(name)) : QVariant();
    }

private:
    // data:[<type>][;base64],<payload>
    static QByteArray DecodeData(const QUrl& url)
    {
        const QByteArray text = url.toEncoded(QUrl::RemoveScheme);
        const qsizetype comma = text.indexOf(',');
        if (comma < 0) {
            return {};
        }
        const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
        return text.left(comma).endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
    }
};

class InlineImages : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        const QTextImageFormat image = format.toImageFormat();
        const QImage picture = Picture(doc, image);
        qreal width = image.width();
        qreal height = image.height();
        if (width <= 0 && height <= 0) {
            return picture.size();
        }
        if (width <= 0) {
            width = picture.height() > 0 ? height * picture.width() / picture.height() : height;
        }
        if (height <= 0) {
            height = picture.width() > 0 ? width * picture.height() / picture.width() : width;
        }
        return {width, height};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                    const QTextFormat& format) override
    {
        painter->drawImage(rect, Picture(doc, format.toImageFormat()));
    }

private:
    static QImage Picture(QTextDocument* doc, const QTextImageFormat& format)
    {
        const QUrl url(format.name());
        if (IsData(url)) {
            const QVariant data = doc->resource(QTextDocument::ImageResource, url);
            QImage image;
            if (data.userType() == QMetaType::QImage) {
                image = data.value<QImage>();
            } else if (data.userType() == QMetaType::QByteArray) {
                image.loadFromData(data.toByteArray());
            }
            if (!image.isNull()) {
                doc->addResource(QTextDocument::ImageResource, url, image);
                return image;
            }
        }
        return MissingImage();
    }
};

class RichEdit : public QTextEdit {
public:
    explicit RichEdit(QWidget* parent) : QTextEdit(parent)
    {
        auto* doc = new InlineDocument(this);
        setDocument(doc);
        doc->documentLayout()->registerHandler(QTextFormat::ImageObject, new InlineImages(doc));
    }

    // What the control holds at most, in characters: the classic rich-text
    // control's default, 64K. A paste keeps what fits. The toolkit's editor
    // would otherwise lay out a clipboard of any size at once and freeze the
    // window for as long.
    static constexpr qsizetype kCapacity = 64 * 1024;

    void SafePaste()
    {
        const qsizetype room = std::max<qsizetype>(0, kCapacity - (document()->characterCount() - 1));
        // Read through the program's own clipboard reading, bounded by its
        // timeouts and limits; the text once per refresh, and only as much
        // of it as fits. Markup past a few times the capacity is not parsed
        // at all: its text stands for it.
        const ClipboardForPaste source = ReadClipboardForPaste(acceptRichText(), 4 * kCapacity, room);
        QMimeData fitting;
        if (source.html) {
            fitting.setHtml(*source.html);
        } else if (source.text && !source.text->isEmpty()) {
            fitting.setText(*source.text);
        } else if (!source.image.isNull()) {
            fitting.setImageData(source.image);
        } else {
            return;
        }
        if (!canInsertFromMimeData(&fitting)) {
            return;
        }
        insertFromMimeData(&fitting);
        if (const int over = document()->characterCount() - 1 - static_cast<int>(kCapacity); over > 0) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, over);
            cursor.removeSelectedText();
        }
        ensureCursorVisible();
    }

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

class RichEditControl : public WidgetPeer<RichEditPeer> {
public:
    explicit RichEditControl(QWidget* parent) : WidgetPeer(new RichEdit(parent), Qt::StrongFocus)
    {
        RichEdit* edit = Edit();
        edit->setTabChangesFocus(true);
        edit->setAcceptRichText(true);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lines_ = MakeDocumentLines([edit] { return edit->document(); });
    }

    TLines& Lines() override { return *lines_; }
    std::string Text() const override { return FromQString(Edit()->toPlainText()); }
    void Paste() override { Edit()->SafePaste(); }
    void SetReadOnly(bool readOnly) override { Edit()->setReadOnly(readOnly); }
    void SetPlainText(bool plainText) override { Edit()->setAcceptRichText(!plainText); }
    void SetWordWrap(bool wordWrap) override
    {
        Edit()->setLineWrapMode(wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    }
    void SetScrollBars(TScrollStyle scrollBars) override
    {
        Edit()->setVerticalScrollBarPolicy(scrollBars == TScrollStyle::Vertical ? Qt::ScrollBarAsNeeded
                                                                                 : Qt::ScrollBarAlwaysOff);
    }

private:
    RichEdit* Edit() const { return static_cast<RichEdit*>(Widget()); }

    std::unique_ptr<TLines> lines_;
};

} // namespace

std::unique_ptr<RichEditPeer> QtToolkit::MakeRichEdit(TRichEdit&, FormPeer& parent)
{
    return std::make_unique<RichEditControl>(ParentWidget(parent));
}

} // namespace tamsel::qt

#include "TRichEdit.moc"
