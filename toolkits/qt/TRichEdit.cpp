// The rich-text peer on Qt: a QTextEdit in rich-text mode.
//
// Pasted content comes from other programs. Whatever it names (images,
// style sheets) is never fetched: the document answers every resource
// request itself, from data: URLs at most, and draws images through a handler
// of its own, since the stock one falls back to reading the named file.
// QTextEdit::paste() is not used, nor anything else that asks the toolkit's
// clipboard (its menu's check for something to paste, its middle-click paste):
// those read with the toolkit's own timeout and no size cap, and on an X11
// clipboard without an owner the paste crashes. Every paste, the refresh's
// and the user's, goes through the program's own reading and the rich-paste
// policy (platform/RichPaste.h), which hands over markup only within its
// depth and element bounds. Pictures are decoded only by readers that draw
// the bytes they are given (no SVG, whose pictures name files).

#include "toolkits/qt/QtPeers.h"

#include "clipboard/TClipboard.h"
#include "framework/TRichEdit.h"
#include "toolkits/qt/DocumentLines.h"
#include "toolkits/qt/ClipboardForPaste.h"
#include "toolkits/qt/PlainTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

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
    // The base class would read any name from the file system. A picture
    // is handed over decoded, so that the toolkit never picks a reader for
    // its bytes itself.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (!IsData(name))
            return {};
        const QByteArray bytes = DecodeData(name);
        if (type != QTextDocument::ImageResource)
            return bytes;
        const QImage image = DecodePicture(bytes);
        return image.isNull() ? QVariant() : QVariant(image);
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
                image = DecodePicture(data.toByteArray());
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
    explicit RichEdit(QWidget* parent) : QTextEdit(parent) { setDocument(MakeDocument()); }

    // A document that fetches nothing its content names, in this editor's
    // font; `plain`: laid out by PlainTextLayout while it holds plain text.
    QTextDocument* MakeDocument(bool plain = false)
    {
        auto* doc = new InlineDocument(this);
        const auto images = [doc](QAbstractTextDocumentLayout* layout) {
            layout->registerHandler(QTextFormat::ImageObject, new InlineImages(layout));
        };
        if (plain)
            doc->setDocumentLayout(new PlainTextLayout(doc, images));
        else
            images(doc->documentLayout());
        if (document() != nullptr) {
            doc->setDefaultFont(document()->defaultFont());
            doc->setDefaultTextOption(document()->defaultTextOption());
        }
        return doc;
    }

    // What the control holds at most, in characters: the classic rich-text
    // control's default, 64K. A paste keeps what fits. The toolkit's editor
    // would otherwise lay out a clipboard of any size at once and freeze the
    // window for as long.
    static constexpr qsizetype kCapacity = 64 * 1024;

    // The vertical scroll bar shown while text goes in, where it comes as
    // needed: appearing once the text overflows, it would narrow the page
    // and the toolkit would lay out all of it again at the new width.
    // Given back after, it stays when the text overflows; if it hides, the
    // text fits, and laying it out again costs nothing.
    class ScrollBarShown {
    public:
        explicit ScrollBarShown(QTextEdit* edit)
            : edit_(edit), asNeeded_(edit->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        {
            if (asNeeded_)
                edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        ~ScrollBarShown()
        {
            if (asNeeded_)
                edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        ScrollBarShown(const ScrollBarShown&) = delete;
        ScrollBarShown& operator=(const ScrollBarShown&) = delete;

    private:
        QTextEdit* edit_;
        bool asNeeded_;
    };

    // Pastes `clipboard` (the clipboard or another selection) at the caret.
    void SafePaste(TClipboard& clipboard)
    {
        const qsizetype room = std::max<qsizetype>(0, kCapacity - (document()->characterCount() - 1));
        // Read through the program's own clipboard reading, bounded by its
        // timeouts and limits; the text once per refresh, and only as much
        // of it as fits. Markup past a few times the capacity is not parsed
        // at all: its text stands for it.
        const ClipboardForPaste source = ReadClipboardForPaste(clipboard, acceptRichText(), 4 * kCapacity, room);
        QMimeData fitting;
        if (source.html) {
            fitting.setHtml(*source.html);
        } else if (source.text && !source.text->isEmpty()) {
            fitting.setText(*source.text);
        } else if (!source.image.isNull()) {
            InsertPicture(source.image);
            return;
        } else {
            return;
        }
        if (!canInsertFromMimeData(&fitting)) {
            return;
        }
        if (!fitting.hasText())
            PlainTextLayout::UseToolkitLayout(document());
        const ScrollBarShown shown(this);
        insertFromMimeData(&fitting);
        if (const int over = document()->characterCount() - 1 - static_cast<int>(kCapacity); over > 0) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, over);
            cursor.removeSelectedText();
        }
        ensureCursorVisible();
    }

    // What a user's paste takes, or nothing where there is nothing to take
    // (or it cannot be told from the formats): for the menu's Paste.
    bool CanPaste() const
    {
        return !isReadOnly() && RichPasteOffered(*Clipboard(), RulesForPaste(acceptRichText(), 4 * kCapacity, 1));
    }

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Ctrl+V and Shift+Insert (and the platform's other paste keys).
        if (event->matches(QKeySequence::Paste) ||
            (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
            if (!isReadOnly())
                SafePaste(*Clipboard());
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

    // The middle button pastes the primary selection where it is clicked,
    // where the system has one.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QTextEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            TClipboard* primary = SelectionClipboard(Selection::Primary);
            if (primary == nullptr || isReadOnly())
                return;
            setTextCursor(cursorForPosition(event->position().toPoint()));
            SafePaste(*primary);
            return;
        }
        QTextEdit::mouseReleaseEvent(event);
    }

    // The stock menu, but its Paste is decided from the clipboard's formats
    // and pastes as the keys do.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        const bool editable = !isReadOnly();
        const bool selected = textCursor().hasSelection();
        const auto item = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto&& run) {
            QString label = tr(text);
            if (const QKeySequence keys(key); !keys.isEmpty())
                label += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
            QAction* action = menu.addAction(label, this, run);
            action->setEnabled(enabled);
        };
        if (editable) {
            item("&Undo", QKeySequence::Undo, document()->isUndoAvailable(), [this] { undo(); });
            item("&Redo", QKeySequence::Redo, document()->isRedoAvailable(), [this] { redo(); });
            menu.addSeparator();
            item("Cu&t", QKeySequence::Cut, selected, [this] { cut(); });
        }
        item("&Copy", QKeySequence::Copy, selected, [this] { copy(); });
        if (editable) {
            item("&Paste", QKeySequence::Paste, CanPaste(), [this] { SafePaste(*Clipboard()); });
            item("Delete", QKeySequence::UnknownKey, selected, [this] { textCursor().removeSelectedText(); });
        }
        menu.addSeparator();
        item("Select All", QKeySequence::SelectAll, !document()->isEmpty(), [this] { selectAll(); });
        menu.exec(event->globalPos());
        event->accept();
    }

private:
    // A picture at the caret, as the toolkit's paste puts one, but never
    // wider than the view: scaled down to its width when larger.
    void InsertPicture(const QImage& image)
    {
        const QUrl name(QStringLiteral("data:image/x-pasted;n=%1,").arg(++pictures_));
        document()->addResource(QTextDocument::ImageResource, name, image);
        QTextImageFormat format;
        format.setName(name.toString());
        const ScrollBarShown shown(this);
        const qreal room = viewport()->width() - 2 * document()->documentMargin() - 1;
        if (room > 0 && image.width() > room) {
            format.setWidth(room);
            format.setHeight(image.height() * room / image.width());
        }
        PlainTextLayout::UseToolkitLayout(document());
        QTextCursor cursor = textCursor();
        cursor.insertImage(format);
        setTextCursor(cursor);
        ensureCursorVisible();
    }

    int pictures_ = 0;
};

// A paste begun while the clipboard's text arrives (TRichEdit::PasteAhead):
// the toolkit lays out random text at a microsecond or more a character,
// so 64K characters take a tenth of a second, which would otherwise all
// come after the transfer. Once the head the paste takes is there, it goes
// into a document of its own, not shown, whose paragraphs are laid out on
// a thread of their own (PlainTextLayout) while the rest arrives; the
// paste the refresh ends with shows it.
class PasteAheadState {
public:
    explicit PasteAheadState(RichEdit* edit) : edit_(edit) {}
    ~PasteAheadState() { Drop(); }

    bool Begun() const { return pasted_ != nullptr; }

    void Arrived(std::string_view arrived)
    {
        // The head the paste takes must all be there; the paste of a text
        // that came at once is the ordinary one.
        const auto need = static_cast<std::size_t>(RichEdit::kCapacity) * 4;
        if (!undecided_ || arrived.size() < need)
            return;
        undecided_ = false;
        // The layout made ahead wraps lines at the page's width, as the view
        // does.
        if (!PasteTakesText(edit_->acceptRichText()) || edit_->lineWrapMode() != QTextEdit::WidgetWidth)
            return;
        pasted_ = edit_->MakeDocument(true);
        // Laid out at the width the editor will give it, its scroll bar
        // shown (RichEdit::ScrollBarShown).
        const QScrollBar* bar = edit_->verticalScrollBar();
        const bool barComes = edit_->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !bar->isVisible();
        pasted_->setPageSize(QSizeF(edit_->viewport()->width() - (barComes ? bar->sizeHint().width() : 0), -1));
        // Nothing to take back: the paste is one step, as a paste into the
        // emptied control is.
        pasted_->setUndoRedoEnabled(false);
        QTextCursor cursor(pasted_);
        cursor.insertText(PastedText(arrived, RichEdit::kCapacity));
    }

    // The paste itself, into the emptied control: the document made ahead.
    bool Finish()
    {
        if (!Begun() || !edit_->document()->isEmpty())
            return false;
        const RichEdit::ScrollBarShown shown(edit_);
        QTextDocument* emptied = edit_->document();
        edit_->setDocument(std::exchange(pasted_, nullptr));
        delete emptied;
        edit_->document()->setUndoRedoEnabled(true);
        edit_->moveCursor(QTextCursor::End);
        edit_->ensureCursorVisible();
        return true;
    }

    // No paste came, or another: what was made ahead goes.
    void Drop() { delete std::exchange(pasted_, nullptr); }

private:
    RichEdit* edit_;
    bool undecided_ = true;
    QTextDocument* pasted_ = nullptr; // made ahead, not shown
};

// The document's lines; anything done to them but emptying them ends a
// paste begun ahead.
class RichLines : public TLines {
public:
    RichLines(std::unique_ptr<TLines> lines, std::function<PasteAheadState*()> ahead)
        : lines_(std::move(lines)), ahead_(std::move(ahead))
    {
    }

    using TLines::Add;
    void Clear() override { lines_->Clear(); }
    void Add(std::string_view line) override
    {
        if (PasteAheadState* ahead = ahead_())
            ahead->Drop();
        lines_->Add(line);
    }
    int Count() const override { return lines_->Count(); }
    std::string operator[](int index) const override { return lines_->operator[](index); }

private:
    std::unique_ptr<TLines> lines_;
    std::function<PasteAheadState*()> ahead_;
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
        lines_ = std::make_unique<RichLines>(MakeDocumentLines([edit] { return edit->document(); }),
                                             [this] { return ahead_.get(); });
    }

    TLines& Lines() override { return *lines_; }
    std::string Text() const override { return FromQString(Edit()->toPlainText()); }
    void Paste() override
    {
        if (ahead_ && ahead_->Finish())
            return;
        if (ahead_)
            ahead_->Drop();
        Edit()->SafePaste(*Clipboard());
    }
    ArrivalWatch BeginPasteAhead() override
    {
        ahead_ = std::make_unique<PasteAheadState>(Edit());
        return [this](std::string_view arrived, std::size_t) {
            if (ahead_)
                ahead_->Arrived(arrived);
        };
    }
    void EndPasteAhead() override { ahead_.reset(); }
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
    std::unique_ptr<PasteAheadState> ahead_;
};

} // namespace

std::unique_ptr<RichEditPeer> QtToolkit::MakeRichEdit(TRichEdit&, FormPeer& parent)
{
    return std::make_unique<RichEditControl>(ParentWidget(parent));
}

} // namespace tamsel::qt

#include "TRichEdit.moc"
