// The memo peer on Qt: a QPlainTextEdit while it is editable, whose lines
// are the document's blocks. A read-only memo is a TextViewWidget instead,
// which shows texts of any size at once: the toolkit's editor lays out a
// whole paragraph, and the byte listing of a big clipboard is one paragraph
// of tens of megabytes. Either way the lines follow views/TextLines.h, and a
// copy goes through the program's clipboard.

#include "platform/qt/QtPeers.h"

#include "platform/TMemo.h"
#include "platform/qt/DocumentLines.h"
#include "platform/TClipboard.h"
#include "platform/qt/TextViewWidget.h"
#include "views/TextLines.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace tamsel::qt {

namespace {

// The lines of a read-only memo: the core's.
class ViewLines : public TLines {
public:
    explicit ViewLines(TextViewWidget* view) : core_(view->core()) {}

    using TLines::Add;
    void Clear() override { core_.Clear(); }
    void Add(std::string_view line) override { core_.AppendLine(std::string(line)); }
    void Add(std::string&& line) override { core_.AppendLine(std::move(line)); }
    void AddListing(std::string bytes) override { core_.AppendListing(std::move(bytes)); }
    void AddLines(const std::vector<std::string>& lines) override { core_.AppendLines(lines); }
    int Count() const override { return core_.LineCount(); }
    std::string operator[](int index) const override { return core_.Line(index); }

private:
    views::TextViewCore& core_;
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
        if (event->matches(QKeySequence::Copy)) {
            copySelection();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            cutSelection();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The toolkit's menu, with its Copy and Cut made ours.
        std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-copy")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { copySelection(); });
            } else if (action->objectName() == QLatin1String("edit-cut")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { cutSelection(); });
            }
        }
        menu->exec(event->globalPos());
    }

private:
    void copySelection()
    {
        const QTextCursor cursor = textCursor();
        if (!cursor.hasSelection())
            return;
        // The document separates its blocks with U+2029; a memo's lines end
        // in the line break of views/TextLines.h.
        QString text = cursor.selectedText();
        text.replace(QChar(QChar::ParagraphSeparator), QString::fromLatin1(views::kLineBreak.data(), 2));
        CopyToClipboard(FromQString(text));
    }

    void cutSelection()
    {
        if (isReadOnly())
            return;
        copySelection();
        textCursor().removeSelectedText();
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
    // Which widget it is becomes known with the first use: a form's layout
    // makes a memo read-only right after making it, and an editor made only
    // to be replaced cost some milliseconds of every start. Until then it is
    // a bare widget that holds the geometry, font and name for the one made.
    MemoControl(QWidget* parent, QtFormPeer& form) : WidgetPeer(new QWidget(parent), Qt::StrongFocus), form_(form)
    {
    }

    // Asked for from outside, it is an editor unless told otherwise.
    QWidget* Widget() const override
    {
        if (Area() == nullptr)
            const_cast<MemoControl*>(this)->Make(false, {});
        return Current();
    }

    TLines& Lines() override
    {
        if (Area() == nullptr)
            Make(false, {});
        return *lines_;
    }

    std::string Text() const override
    {
        if (const TextViewWidget* view = View())
            return view->core().Text();
        if (const Memo* memo = Editor())
            // Each line ends in the classic control's line break, as in the view.
            return FromQString(memo->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
        return {};
    }

    void SetReadOnly(bool readOnly) override
    {
        if (Area() != nullptr && readOnly == (View() != nullptr))
            return;
        // The other kind of widget takes the place of the present one, with
        // its text, geometry, font, scroll bar and place in the tab and
        // stacking order.
        Make(readOnly, Text());
    }

    void SetScrollBars(TScrollStyle scrollBars) override
    {
        scrollBar_ = scrollBars == TScrollStyle::Vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (QAbstractScrollArea* area = Area())
            area->setVerticalScrollBarPolicy(scrollBar_);
    }

    void SetWordWrap(bool wordWrap) override
    {
        // A read-only memo always wraps.
        wordWrap_ = wordWrap;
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

    void SetLineMenuItem(std::function<std::string(int)> caption, std::function<void(int)> onClick) override
    {
        lineHooks_.menuCaption = std::move(caption);
        lineHooks_.menuRun = std::move(onClick);
        if (TextViewWidget* view = View())
            view->core().SetLineHooks(lineHooks_);
    }

    void SetLineHint(std::function<std::string(int)> hint) override
    {
        lineHooks_.hint = std::move(hint);
        if (TextViewWidget* view = View())
            view->core().SetLineHooks(lineHooks_);
    }

private:
    // The widget of either kind, or null while none is made.
    QAbstractScrollArea* Area() const { return dynamic_cast<QAbstractScrollArea*>(Current()); }
    // The editor, or null while it is read-only.
    Memo* Editor() const { return dynamic_cast<Memo*>(Current()); }
    TextViewWidget* View() const { return dynamic_cast<TextViewWidget*>(Current()); }

    // The widget of the kind asked for, with `text`, in place of the one
    // there.
    void Make(bool readOnly, const std::string& text)
    {
        QWidget* parent = Current()->parentWidget();
        QAbstractScrollArea* next = nullptr;
        if (readOnly) {
            auto* view = new TextViewWidget(parent);
            view->core().SetText(text);
            next = view;
        } else {
            Memo* memo = NewEditor(parent);
            memo->setPlainText(ToQString(text));
            memo->wantReturns = wantReturns_;
            memo->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            next = memo;
        }
        next->setVerticalScrollBarPolicy(scrollBar_);
        ReplaceWidget(next);
        if (readOnly) {
            lines_ = std::make_unique<ViewLines>(View());
            View()->core().SetLineHooks(lineHooks_);
        } else {
            lines_ = MakeDocumentLines([this] { return Editor()->document(); });
        }
        form_.ReapplyTabOrder();
    }

    QtFormPeer& form_;
    std::unique_ptr<TLines> lines_;
    Qt::ScrollBarPolicy scrollBar_ = Qt::ScrollBarAlwaysOff;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    views::LineHooks lineHooks_;
};

} // namespace

std::unique_ptr<MemoPeer> QtToolkit::MakeMemo(TMemo&, FormPeer& parent)
{
    return std::make_unique<MemoControl>(ParentWidget(parent), static_cast<QtFormPeer&>(parent));
}

} // namespace tamsel::qt
