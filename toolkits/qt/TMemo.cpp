// The memo peer on Qt: a QPlainTextEdit while it is editable, whose lines
// are the document's blocks. A read-only memo is a TextViewWidget instead,
// which shows texts of any size at once: the toolkit's editor lays out a
// whole paragraph, and the byte listing of a big clipboard is one paragraph
// of tens of megabytes. Either way the lines follow views/TextLines.h, and a
// copy goes through the program's clipboard; so does a paste (the key, the
// middle button's primary selection, the menu), never the toolkit's.

#include "framework/ClipboardText.h"
#include "toolkits/qt/QtPeers.h"

#include "clipboard/Exception.h"
#include "framework/TMemo.h"
#include "toolkits/qt/DocumentLines.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/TextViewWidget.h"
#include "views/TextLines.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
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
    void AddContent(std::unique_ptr<views::TextContent> content) override { core_.AppendContent(std::move(content)); }
    void AddLines(const std::vector<std::string>& lines) override { core_.AppendLines(lines); }
    int Count() const override { return core_.LineCount(); }
    std::string operator[](int index) const override { return core_.Line(index); }

private:
    views::TextViewCore& core_;
};

// From the formats alone: an owner slow to give its text does not hold a
// menu up; one that cannot be reached offers nothing.
bool ClipboardOffersText()
{
    try {
        return Clipboard()->HasText();
    } catch (const Exception&) {
        return false;
    }
}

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
        if (event->matches(QKeySequence::Paste)) {
            PasteText(Selection::Clipboard);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    // The middle button pastes the primary selection where it is released.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton && !isReadOnly()) {
            event->accept();
            return;
        }
        QPlainTextEdit::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton && !isReadOnly()) {
            event->accept();
            setTextCursor(cursorForPosition(event->position().toPoint()));
            PasteText(Selection::Primary);
            return;
        }
        QPlainTextEdit::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!isReadOnly()) {
            EditableMenu(event->globalPos());
            return;
        }
        // The toolkit's menu (which looks at the clipboard only where it
        // offers Paste), with its Copy made ours.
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
    // The toolkit's editor menu, entry by entry, with Paste decided from the
    // formats: its own would ask the toolkit's clipboard for the data.
    void EditableMenu(const QPoint& where)
    {
        const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
        const auto label = [shortcuts](const char* text, QKeySequence::StandardKey key) {
            QString s = QCoreApplication::translate("QWidgetTextControl", text);
            if (shortcuts && !QKeySequence(key).isEmpty())
                s += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
            return s;
        };
        const bool selected = textCursor().hasSelection();
        QMenu menu(this);
        menu.addAction(label("&Undo", QKeySequence::Undo), this, [this] { undo(); })
            ->setEnabled(document()->isUndoAvailable());
        menu.addAction(label("&Redo", QKeySequence::Redo), this, [this] { redo(); })
            ->setEnabled(document()->isRedoAvailable());
        menu.addSeparator();
        menu.addAction(label("Cu&t", QKeySequence::Cut), this, [this] { cutSelection(); })->setEnabled(selected);
        menu.addAction(label("&Copy", QKeySequence::Copy), this, [this] { copySelection(); })->setEnabled(selected);
        menu.addAction(label("&Paste", QKeySequence::Paste), this, [this] { PasteText(Selection::Clipboard); })
            ->setEnabled(ClipboardOffersText());
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Delete"), this,
                       [this] { textCursor().removeSelectedText(); })
            ->setEnabled(selected);
        menu.addSeparator();
        menu.addAction(label("Select All", QKeySequence::SelectAll), this, [this] { selectAll(); })
            ->setEnabled(!document()->isEmpty());
        menu.exec(where);
    }

    // The selection's text as the program reads it, in place of the
    // editor's selection.
    void PasteText(Selection selection)
    {
        if (isReadOnly())
            return;
        const std::optional<std::string> bytes = TextToPaste(selection);
        if (!bytes)
            return;
        textCursor().insertText(ToQString(*bytes));
        ensureCursorVisible();
    }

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

    void SetMenuItem(std::string caption, std::function<void()> onClick) override
    {
        lineHooks_.viewCaption = std::move(caption);
        lineHooks_.viewRun = std::move(onClick);
        if (auto* view = View())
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
