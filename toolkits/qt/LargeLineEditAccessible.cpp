// The accessible side of LargeLineEdit; see LargeLineEditAccessible.h.

#include "toolkits/qt/LargeLineEditAccessible.h"

#include "toolkits/qt/AccessibleText.h"
#include "toolkits/qt/LargeLineEdit.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <climits>

namespace tamsel::qt {

namespace {

// Answers accessibility queries and edits for one line-edit widget by forwarding them to it,
// keeping no copy of its text, so each answer reflects the widget at the time of the call. Word
// and line queries hand this object to shared helpers, which read it back through the private text
// source at the bottom. Edits select a range and insert over it. The widget counts in qsizetype
// and the interface in int, so outgoing positions pass through Int, and ranges are clamped before
// text is read or replaced.
class Accessible : public QAccessibleWidget,
                   public QAccessibleTextInterface,
                   public QAccessibleEditableTextInterface,
                   private AccessibleTextSource {
public:
    explicit Accessible(LargeLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Each interface base sits at its own address within the object, and the void pointer
        // loses the type, so the cast to the exact base must happen here.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = false;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return CappedValue(*this);
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        // With everything selected, the insert takes the place of the whole text.
        edit()->selectAll();
        edit()->insert(ToUtf8(text));
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        // There is at most one selection, numbered 0; any other index gets the empty range 0, 0.
        if (index != 0 || !edit()->hasSelectedText()) {
            *start = *end = 0;
            return;
        }
        *start = Int(edit()->selectionStart());
        *end = Int(edit()->selectionEnd());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // The widget takes a start and a length, not an end: 3 to 8 becomes 3 and 5.
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Int(edit()->cursorPosition()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return textRange(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return TextBeforeOffset(*this, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return TextAfterOffset(*this, offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return TextAtOffset(*this, offset, type, start, end);
    }
    int characterCount() const override { return length(); }
    QRect characterRect(int offset) const override
    {
        const QRect r = edit()->characterRect(offset);
        // The widget's rectangle is in its own coordinates and the caller wants screen ones. An
        // empty one stays null instead of being moved to a real place on screen.
        return r.isEmpty() ? QRect() : QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local))
            return -1;
        return Int(edit()->positionAtPoint(local));
    }
    void scrollToSubstring(int start, int) override { edit()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        const qsizetype n = edit()->length();
        const qsizetype a = std::clamp<qsizetype>(start, 0, n);
        // The lower bound is a, so a reversed range becomes empty instead of negative: with length
        // 10, 8 to 3 gives 8 to 8, and 8 to 50 gives 8 to 10.
        const qsizetype b = std::clamp<qsizetype>(end, a, n);
        edit()->setSelection(a, b - a);
        edit()->insert(ToUtf8(text));
    }

private:
    // The cast holds because the constructor accepts nothing but a LargeLineEdit.
    LargeLineEdit* edit() const { return static_cast<LargeLineEdit*>(widget()); }
    // Caps instead of wrapping: 3000000000 becomes 2147483647, not a negative offset.
    static int Int(qsizetype n) { return static_cast<int>(std::min<qsizetype>(n, INT_MAX)); }
    static std::string ToUtf8(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        // The size is passed along so that a zero character within the text does not end the copy.
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // AccessibleTextSource
    int length() const override { return Int(edit()->length()); }
    QString textRange(int begin, int end) const override
    {
        const qsizetype n = edit()->length();
        const qsizetype a = std::clamp<qsizetype>(begin, 0, n);
        const qsizetype b = std::clamp<qsizetype>(end, a, n);
        return edit()->textRange(a, b);
    }
    int caret() const override { return cursorPosition(); }
    // One line, shown in one row.
    std::pair<int, int> rowAt(int) const override { return {0, length()}; }
    std::pair<int, int> lineAt(int) const override { return {0, length()}; }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    // Qt asks for objects of many classes; null leaves the others to other factories. Qt takes
    // ownership of the interface returned.
    if (auto* edit = dynamic_cast<LargeLineEdit*>(object))
        return new Accessible(edit);
    return nullptr;
}

} // namespace

void InstallLargeLineEditAccessible()
{
    // The static's initializer runs once, on the first call, so later calls do not add the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace tamsel::qt
