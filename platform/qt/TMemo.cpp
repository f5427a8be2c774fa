// TMemo on Qt: a QPlainTextEdit. Its lines are the document's blocks; the
// empty block after a final line break is not a line.

#include "platform/qt/QtImpl.h"

#include "platform/TMemo.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tamsel {

namespace {

class DocumentLines : public TLines {
public:
    explicit DocumentLines(std::function<QTextDocument*()> document) : document_(std::move(document)) {}

    void Clear() override { document_()->clear(); }

    void Add(std::string_view line) override
    {
        QTextDocument* doc = document_();
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        QString text = ToQString(line);
        text += QLatin1Char('\n');
        if (!doc->lastBlock().text().isEmpty()) {
            // The text does not end with a line break yet.
            text.prepend(QLatin1Char('\n'));
        }
        cursor.insertText(text);
    }

    int Count() const override
    {
        const QTextDocument* doc = document_();
        return doc->blockCount() - (doc->lastBlock().text().isEmpty() ? 1 : 0);
    }

    std::string operator[](int index) const override
    {
        return FromQString(document_()->findBlockByNumber(index).text());
    }

private:
    std::function<QTextDocument*()> document_;
};

class Memo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    bool wantReturns = true;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!wantReturns && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

Memo* Widget(const TMemo& memo)
{
    return static_cast<Memo*>(memo.GetImpl().widget);
}

} // namespace

std::unique_ptr<TLines> MakeDocumentLines(std::function<QTextDocument*()> document)
{
    return std::make_unique<DocumentLines>(std::move(document));
}

TMemo::TMemo(TForm* owner) : TControl(owner)
{
    auto* memo = new Memo(owner->GetImpl().widget);
    memo->setTabChangesFocus(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetImpl(std::make_unique<Impl>(memo, Qt::StrongFocus));
    lines_ = MakeDocumentLines([memo] { return memo->document(); });
}

TMemo::~TMemo() = default;

std::string TMemo::Text() const
{
    return FromQString(Widget(*this)->toPlainText());
}

void TMemo::SetReadOnly(bool readOnly)
{
    Memo* memo = Widget(*this);
    memo->setReadOnly(readOnly);
    if (readOnly) {
        // Still a place to select and copy from with the keyboard.
        memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void TMemo::SetScrollBars(TScrollStyle scrollBars)
{
    Widget(*this)->setVerticalScrollBarPolicy(
        scrollBars == TScrollStyle::Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    Widget(*this)->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetWantReturns(bool wantReturns)
{
    Widget(*this)->wantReturns = wantReturns;
}

} // namespace tamsel
