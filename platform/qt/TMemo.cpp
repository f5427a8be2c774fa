// The memo peer on Qt: a QPlainTextEdit while it is editable, whose lines
// are the document's blocks. A read-only memo is a LargeTextView instead,
// which shows texts of any size at once: the toolkit's editor lays out a
// whole paragraph, and the byte listing of a big clipboard is one paragraph
// of tens of megabytes.

#include "platform/qt/QtPeers.h"

#include "platform/TMemo.h"
#include "platform/qt/DocumentLines.h"
#include "platform/qt/LargeTextView.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace tamsel::qt {

namespace {

// The lines of a read-only memo: its text, each line followed by a line break.
class ViewLines : public TLines {
public:
    explicit ViewLines(LargeTextView* view) : view_(view) {}

    using TLines::Add;
    void Clear() override { view_->clear(); }
    void Add(std::string_view line) override { view_->appendLine(std::string(line)); }
    void Add(std::string&& line) override { view_->appendLine(std::move(line)); }

    int Count() const override
    {
        const std::string& text = view_->text();
        int count = 0;
        for (std::size_t at = 0; at < text.size(); ++count) {
            const std::size_t nl = text.find('\n', at);
            at = nl == std::string::npos ? text.size() : nl + 1;
        }
        return count;
    }

    std::string operator[](int index) const override
    {
        const std::string& text = view_->text();
        std::size_t begin = 0;
        for (int i = 0; i < index && begin < text.size(); ++i) {
            const std::size_t nl = text.find('\n', begin);
            begin = nl == std::string::npos ? text.size() : nl + 1;
        }
        std::size_t end = std::min(text.find('\n', begin), text.size());
        if (end > begin && text[end - 1] == '\r')
            --end;
        return text.substr(begin, end - begin);
    }

private:
    LargeTextView* view_;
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

Memo* NewEditor(QWidget* parent)
{
    auto* memo = new Memo(parent);
    memo->setTabChangesFocus(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return memo;
}

class MemoControl : public WidgetPeer<MemoPeer> {
public:
    MemoControl(QWidget* parent, QtFormPeer& form) : WidgetPeer(NewEditor(parent), Qt::StrongFocus), form_(form)
    {
        Area()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lines_ = MakeDocumentLines([this] { return Editor()->document(); });
    }

    TLines& Lines() override { return *lines_; }

    std::string Text() const override
    {
        if (const LargeTextView* view = View())
            return view->text();
        // Each line ends in the classic control's line break, as in the view.
        return FromQString(Editor()->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    }

    void SetReadOnly(bool readOnly) override
    {
        if (readOnly == (View() != nullptr))
            return;
        // The other kind of widget takes the place of the present one, with
        // its text, geometry, font, scroll bar and place in the tab and
        // stacking order.
        const std::string text = Text();
        const Qt::ScrollBarPolicy scrollBar = Area()->verticalScrollBarPolicy();
        QWidget* parent = Widget()->parentWidget();
        QAbstractScrollArea* next = nullptr;
        if (readOnly) {
            auto* view = new LargeTextView(parent);
            view->setText(text);
            next = view;
        } else {
            Memo* memo = NewEditor(parent);
            memo->setPlainText(ToQString(text));
            memo->wantReturns = wantReturns_;
            next = memo;
        }
        next->setVerticalScrollBarPolicy(scrollBar);
        ReplaceWidget(next);
        if (readOnly)
            lines_ = std::make_unique<ViewLines>(View());
        else
            lines_ = MakeDocumentLines([this] { return Editor()->document(); });
        form_.ReapplyTabOrder();
    }

    void SetScrollBars(TScrollStyle scrollBars) override
    {
        Area()->setVerticalScrollBarPolicy(scrollBars == TScrollStyle::Vertical ? Qt::ScrollBarAlwaysOn
                                                                                : Qt::ScrollBarAlwaysOff);
    }

    void SetWordWrap(bool wordWrap) override
    {
        // A read-only memo always wraps.
        if (Memo* memo = Editor())
            memo->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

    void SetWantReturns(bool wantReturns) override
    {
        // A read-only memo leaves Enter to the form.
        wantReturns_ = wantReturns;
        if (Memo* memo = Editor())
            memo->wantReturns = wantReturns;
    }

private:
    QAbstractScrollArea* Area() const { return static_cast<QAbstractScrollArea*>(Widget()); }
    // The editor, or null while it is read-only.
    Memo* Editor() const { return dynamic_cast<Memo*>(Widget()); }
    LargeTextView* View() const { return dynamic_cast<LargeTextView*>(Widget()); }

    QtFormPeer& form_;
    std::unique_ptr<TLines> lines_;
    bool wantReturns_ = true;
};

} // namespace

std::unique_ptr<MemoPeer> QtToolkit::MakeMemo(TMemo&, FormPeer& parent)
{
    return std::make_unique<MemoControl>(ParentWidget(parent), static_cast<QtFormPeer&>(parent));
}

} // namespace tamsel::qt
