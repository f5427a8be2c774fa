// The accessible side of TextViewWidget; see TextViewAccessible.h.

#include "toolkits/qt/TextViewAccessible.h"

#include "toolkits/qt/TextViewWidget.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace tamsel::qt {

namespace {

using Core = views::TextViewCore;

// Answers the accessibility questions about a text view from the view's core, keeping no copy of
// the text or selection. Factory makes one Accessible for a TextViewWidget; it reaches the core
// through the widget. Incoming offsets count UTF-16 units and go through In or Resolve to become
// byte offsets; results return through Out. A core offset handed out without Out, or a caller's
// offset used without In, would point elsewhere as soon as the text is not ASCII.
Core::Unit UnitOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary: return Core::Unit::Char;
    case QAccessible::WordBoundary: return Core::Unit::Word;
    case QAccessible::LineBoundary: return Core::Unit::Row;
    // The views hold no prose: a sentence is the line.
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: return Core::Unit::Line;
    case QAccessible::NoBoundary:
    default: return Core::Unit::All;
    }
}

class Accessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit Accessible(TextViewWidget* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // The text interface is the second base, so its pointer differs from that of the first. The
    // cast must name it before the result becomes void*, or the caller would read the wrong
    // vtable.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The role given in the constructor is EditableText, so the state has to say that the text can
    // be selected but not typed into.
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
        // The value is cut at the core's limit, so that asking for it on a huge text does not
        // convert all of it.
        if (t == QAccessible::Value)
            return Range(0, std::min(core().Size(), Core::kValueLimit));
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        // There is at most one selection, at index 0; another index, or no selection, gives the
        // empty range 0 to 0.
        if (index != 0 || !core().HasSelection()) {
            *start = *end = 0;
            return;
        }
        *start = Out(core().SelectionStart());
        *end = Out(core().SelectionEnd());
    }
    int selectionCount() const override { return core().HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Setting both ends to the caret drops the selection and leaves the caret where it is.
        if (index == 0)
            core().SetSelection(core().Caret(), core().Caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            core().SetSelection(In(start), In(end));
    }
    int cursorPosition() const override { return Out(core().Caret()); }
    void setCursorPosition(int position) override { core().SetSelection(In(position), In(position)); }
    QString text(int start, int end) const override { return Range(In(start), In(end)); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        Core::Span piece;
        return Answer(core().PieceBefore(Resolve(offset), UnitOf(type), piece), piece, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        Core::Span piece;
        return Answer(core().PieceAfter(Resolve(offset), UnitOf(type), piece), piece, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        Core::Span piece;
        return Answer(core().PieceAt(Resolve(offset), UnitOf(type), piece), piece, start, end);
    }
    int characterCount() const override { return Out(core().Size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = view()->characterRect(In(offset));
        // An empty rectangle is returned before mapping, since moving it to screen coordinates
        // would give it a position that means nothing.
        if (r.isEmpty())
            return {};
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // The core works in viewport coordinates, so the screen point is mapped first; a point
        // outside the viewport belongs to no character and gives -1.
        if (!view()->viewport()->rect().contains(local))
            return -1;
        return Out(core().OffsetAt({local.x(), local.y()}));
    }
    void scrollToSubstring(int start, int) override { core().ScrollTo(static_cast<long long>(core().RowOf(In(start)))); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return {};
    }

private:
    // The cast holds because Factory builds an Accessible only after its dynamic_cast to
    // TextViewWidget succeeded.
    TextViewWidget* view() const { return static_cast<TextViewWidget*>(widget()); }
    Core& core() const { return view()->core(); }

    QString Range(std::size_t begin, std::size_t end) const
    {
        const std::string part = core().TextOf(begin, end);
        return QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    }

    // -1 stands for the end of the text, -2 for the caret.
    std::size_t Resolve(int offset) const
    {
        if (offset == -1)
            return core().Size();
        if (offset == -2)
            return core().Caret();
        return In(offset);
    }

    QString Answer(bool found, Core::Span piece, int* start, int* end) const
    {
        // When nothing is found both offsets are -1, which sets this apart from an empty piece at
        // a real position.
        if (!found) {
            *start = *end = -1;
            return {};
        }
        *start = Out(piece.begin);
        *end = Out(piece.end);
        return Range(piece.begin, piece.end);
    }

    // Offsets of the text interface (UTF-16 units) to the core's (bytes of
    // its UTF-8 text) and back: the same for an ASCII text, counted from the
    // start otherwise.
    std::size_t In(int offset) const
    {
        const std::size_t size = core().Size();
        if (offset <= 0)
            return 0;
        if (core().IsAscii())
            return std::min(static_cast<std::size_t>(offset), size);
        // Walks whole characters until enough units are passed. For "aЖb", 4 bytes long, offset 2
        // steps over one byte, then over two, and returns 3, the byte where "b" starts. The result
        // never exceeds the size.
        std::size_t at = 0;
        for (int units = 0; at < size && units < offset;) {
            const auto lead = static_cast<unsigned char>(core().CharAt(at));
            // The lead byte tells the width; a byte below 0xC0 counts as one, so the loop advances
            // on whatever bytes it meets.
            const std::size_t width = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // A four-byte character is a surrogate pair in UTF-16. An offset between its two
            // halves therefore ends up after the character.
            units += width == 4 ? 2 : 1;
            at = std::min(size, at + width);
        }
        return at;
    }
    int Out(std::size_t offset) const
    {
        if (core().IsAscii())
            return static_cast<int>(std::min<std::size_t>(offset, INT_MAX));
        int units = 0;
        // Counts only bytes that start a character, the reverse of In: in "aЖb" offset 3 passes
        // "a", a lead byte and a continuation byte, which gives 2.
        for (std::size_t at = 0; at < offset && at < core().Size(); ++at) {
            const auto byte = static_cast<unsigned char>(core().CharAt(at));
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        return units;
    }
};

// Qt offers objects of other classes here too; null leaves them to the other factories. The
// returned interface belongs to Qt's accessibility cache, which deletes it.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* view = dynamic_cast<TextViewWidget*>(object))
        return new Accessible(view);
    return nullptr;
}

} // namespace

void InstallTextViewAccessible()
{
    // The static's initialiser runs on the first call only, so each new widget can call this from
    // its constructor.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace tamsel::qt
