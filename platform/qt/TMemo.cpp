// TMemo on Qt: a QPlainTextEdit while it is editable, whose lines are the
// document's blocks (the empty block after a final line break is not a
// line). A read-only memo is a LargeTextView instead, which shows texts of
// any size at once: the toolkit's editor lays out a whole paragraph, and the
// byte listing of a big clipboard is one paragraph of tens of megabytes.

#include "platform/qt/QtImpl.h"

#include "platform/TMemo.h"
#include "platform/qt/LargeTextView.h"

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

// The lines of a read-only memo: its text, each line followed by a line break.
class ViewLines : public TLines {
public:
    explicit ViewLines(qt::LargeTextView* view) : view_(view) {}

    using TLines::Add;
    void Clear() override { view_->clear(); }
    void Add(std::string_view line) override { view_->appendLine(std::string(line)); }
    void Add(std::string&& line) override { view_->appendLine(std::move(line)); }
    void AddListing(std::string bytes) override { view_->appendListing(std::move(bytes)); }

    int Count() const override
    {
        int count = 0;
        for (std::size_t at = 0; at < view_->size(); ++count)
            at = view_->nextLineStart(at);
        return count;
    }

    std::string operator[](int index) const override
    {
        std::size_t begin = 0;
        for (int i = 0; i < index && begin < view_->size(); ++i)
            begin = view_->nextLineStart(begin);
        return view_->textOf(begin, view_->lineEnd(begin));
    }

private:
    qt::LargeTextView* view_;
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

// The memo's editor, or null while it is read-only.
Memo* Editor(const TMemo& memo)
{
    return dynamic_cast<Memo*>(memo.GetImpl().widget);
}

qt::LargeTextView* View(const TMemo& memo)
{
    return dynamic_cast<qt::LargeTextView*>(memo.GetImpl().widget);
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
    if (const qt::LargeTextView* view = View(*this))
        return view->text();
    // Each line ends in the classic control's line break, as in the view.
    return FromQString(Editor(*this)->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

void TMemo::SetReadOnly(bool readOnly)
{
    if (readOnly == (View(*this) != nullptr))
        return;
    // The other kind of widget takes the place of the present one, with its
    // text, geometry, font, scroll bar and place in the tab and stacking order.
    QWidget* old = GetImpl().widget;
    const std::string text = Text();
    QWidget* next = nullptr;
    if (readOnly) {
        auto* view = new qt::LargeTextView(old->parentWidget());
        view->setText(text);
        lines_ = std::make_unique<ViewLines>(view);
        next = view;
    } else {
        auto* memo = new Memo(old->parentWidget());
        memo->setTabChangesFocus(true);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setPlainText(ToQString(text));
        lines_ = MakeDocumentLines([memo] { return memo->document(); });
        next = memo;
    }
    auto* area = static_cast<QAbstractScrollArea*>(next);
    area->setVerticalScrollBarPolicy(static_cast<QAbstractScrollArea*>(old)->verticalScrollBarPolicy());
    next->setObjectName(old->objectName());
    next->setFont(old->font());
    next->setGeometry(old->geometry());
    next->stackUnder(old);
    SetImpl(std::make_unique<Impl>(next, Qt::StrongFocus));
    delete old;
}

void TMemo::SetScrollBars(TScrollStyle scrollBars)
{
    static_cast<QAbstractScrollArea*>(GetImpl().widget)
        ->setVerticalScrollBarPolicy(scrollBars == TScrollStyle::Vertical ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    // A read-only memo always wraps.
    if (Memo* memo = Editor(*this))
        memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetWantReturns(bool wantReturns)
{
    // A read-only memo leaves Enter to the form.
    if (Memo* memo = Editor(*this))
        memo->wantReturns = wantReturns;
}

} // namespace tamsel
