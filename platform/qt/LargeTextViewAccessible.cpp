// The accessible side of LargeTextView; see LargeTextViewAccessible.h.

#include "platform/qt/LargeTextViewAccessible.h"

#include "platform/qt/AccessibleText.h"
#include "platform/qt/LargeTextView.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

namespace tamsel::qt {

namespace {

// Answers a screen reader's questions about a LargeTextView by translating each one into a call on
// the view, and holds no text or caret of its own. Offsets arrive as UTF-16 units and pass through
// In() to become the view's byte offsets; results go back through Out(). Questions about words,
// lines and other boundaries go to shared helpers, which read the text through the private
// AccessibleTextSource side (length, textRange, caret, rowAt, lineAt).
// InstallLargeTextViewAccessible must have run before Qt can create these objects through Factory.
class Accessible : public QAccessibleWidget, public QAccessibleTextInterface, private AccessibleTextSource {
public:
    explicit Accessible(LargeTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result is a void pointer: with several base classes, the
        // text interface lies at a different address from the start of the object, and a plain
        // `this` would be read as the wrong type.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The EditableText role given to the constructor suggests a field that can be typed in, so
        // the state has to say otherwise.
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return CappedValue(*this);
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        // There is at most one selection, index 0; any other index, or a bare caret, gives the
        // empty range 0 to 0.
        if (index != 0 || view()->selectionStart() == view()->selectionEnd()) {
            *start = *end = 0;
            return;
        }
        *start = Out(view()->selectionStart());
        *end = Out(view()->selectionEnd());
    }
    int selectionCount() const override { return view()->selectionStart() != view()->selectionEnd() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Collapses the selection onto the caret, which therefore stays where it is.
        if (index == 0)
            view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        // `start` becomes the anchor and `end` the caret, so 9 and 4 leave the caret at 4, while
        // selection() still reports 4 to 9.
        if (index == 0)
            view()->setSelection(In(start), In(end));
    }
    int cursorPosition() const override { return Out(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setSelection(In(position), In(position)); }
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
        const QRect r = view()->characterRect(In(offset));
        // A character out of view has no rectangle; mapping the empty one would turn it into a
        // real place on the screen.
        if (r.isEmpty())
            return {};
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return Out(view()->offsetAt(local));
    }
    void scrollToSubstring(int start, int) override
    {
        // The row index is used directly as the scroll value, so this depends on the scroll bar
        // counting in rows.
        view()->verticalScrollBar()->setValue(static_cast<int>(view()->rowOf(In(start))));
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

private:
    LargeTextView* view() const { return static_cast<LargeTextView*>(widget()); }
    static int Int(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }
    static std::size_t Size(int n) { return n < 0 ? 0 : static_cast<std::size_t>(n); }

    // AccessibleTextSource
    int length() const override { return Out(view()->size()); }
    QString textRange(int begin, int end) const override
    {
        const std::string part = view()->textOf(In(begin), In(end));
        return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    }
    int caret() const override { return cursorPosition(); }
    std::pair<int, int> rowAt(int offset) const override
    {
        const std::size_t row = view()->rowOf(In(offset));
        // Runs to the start of the next row rather than to rowEnd(), so a line break belongs to
        // the row it ends and neighbouring ranges meet without gaps: in "ab\r\ncd", offset 1 gives
        // 0 to 4 and offset 5 gives 4 to 6.
        const std::size_t end = row + 1 < view()->rowCount() ? view()->rowStart(row + 1) : view()->size();
        return {Out(view()->rowStart(row)), Out(end)};
    }
    std::pair<int, int> lineAt(int offset) const override
    {
        return {Out(view()->lineStart(In(offset))), Out(view()->nextLineStart(In(offset)))};
    }

    // Offsets of the text interface (UTF-16 units) to the view's (bytes of
    // its UTF-8 text) and back: the same for an ASCII text, counted from the
    // start otherwise.
    std::size_t In(int offset) const
    {
        if (view()->isAscii())
            return std::min(Size(offset), view()->size());
        std::size_t at = 0;
        // Steps over whole characters, so an offset inside a surrogate pair lands after the pair.
        // With "a", a two-byte and a four-byte character, offset 2 gives byte 3, and offset 3
        // gives byte 7.
        for (int units = 0; at < view()->size() && units < offset;) {
            const auto lead = static_cast<unsigned char>(view()->charAt(at));
            const std::size_t width = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            units += width == 4 ? 2 : 1;
            // The clamp keeps a character cut short at the end of the text from carrying the
            // offset past it.
            at = std::min(view()->size(), at + width);
        }
        return at;
    }
    int Out(std::size_t offset) const
    {
        if (view()->isAscii())
            return Int(offset);
        int units = 0;
        for (std::size_t at = 0; at < offset && at < view()->size(); ++at) {
            const auto byte = static_cast<unsigned char>(view()->charAt(at));
            // Counts lead bytes only, skipping continuation bytes; a four-byte character counts as
            // two units, matching In().
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        return units;
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    // The type is tested on the object itself, since LargeTextView declares no Q_OBJECT and the
    // class name passed in would be a base's. Null leaves the object to Qt's other factories.
    if (auto* view = dynamic_cast<LargeTextView*>(object))
        return new Accessible(view);
    return nullptr;
}

} // namespace

void InstallLargeTextViewAccessible()
{
    // The static initialiser runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace tamsel::qt
