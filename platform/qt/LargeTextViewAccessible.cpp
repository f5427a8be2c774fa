// The accessible side of LargeTextView; see LargeTextViewAccessible.h.

#include "platform/qt/LargeTextViewAccessible.h"

#include "platform/qt/AccessibleText.h"
#include "platform/qt/LargeTextView.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

namespace tamsel::qt {

namespace {

class Accessible : public QAccessibleWidget, public QAccessibleTextInterface, private AccessibleTextSource {
public:
    explicit Accessible(LargeTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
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
        if (index != 0 || view()->selectionStart() == view()->selectionEnd()) {
            *start = *end = 0;
            return;
        }
        *start = Int(view()->selectionStart());
        *end = Int(view()->selectionEnd());
    }
    int selectionCount() const override { return view()->selectionStart() != view()->selectionEnd() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            view()->setSelection(Size(start), Size(end));
    }
    int cursorPosition() const override { return Int(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->setSelection(Size(position), Size(position)); }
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
        const QRect r = view()->characterRect(Size(offset));
        if (r.isEmpty())
            return {};
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return Int(view()->offsetAt(local));
    }
    void scrollToSubstring(int start, int) override
    {
        view()->verticalScrollBar()->setValue(static_cast<int>(view()->rowOf(Size(start))));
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
    int length() const override { return Int(view()->size()); }
    QString textRange(int begin, int end) const override
    {
        const std::string part = view()->textOf(Size(begin), Size(end));
        return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    }
    int caret() const override { return cursorPosition(); }
    std::pair<int, int> rowAt(int offset) const override
    {
        const std::size_t row = view()->rowOf(Size(offset));
        const std::size_t end = row + 1 < view()->rowCount() ? view()->rowStart(row + 1) : view()->size();
        return {Int(view()->rowStart(row)), Int(end)};
    }
    std::pair<int, int> lineAt(int offset) const override
    {
        return {Int(view()->lineStart(Size(offset))), Int(view()->nextLineStart(Size(offset)))};
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<LargeTextView*>(object))
        return new Accessible(view);
    return nullptr;
}

} // namespace

void InstallLargeTextViewAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace tamsel::qt
