// Boundary queries from a window of the text; see AccessibleText.h.

#include "toolkits/qt/AccessibleText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tamsel::qt {

namespace {

// Characters looked at on each side of the offset for word and sentence
// boundaries: a word or sentence longer than this is cut at the window.
constexpr int kWindow = 4096;
// Characters of the text given as the accessible value.
constexpr int kValueLimit = 65536;

// Positions inside the finder count from the window's start, so `from` is taken off going in and
// added back to the result. With offset 5000 in a text of 20000, the window is 904 to 9096 and the
// finder starts at 4096; a word found at 4090 to 4100 comes back as 4994 to 5004.
std::pair<int, int> FinderSpan(const AccessibleTextSource& source, int offset, QTextBoundaryFinder::BoundaryType type)
{
    const int n = source.length();
    const int from = std::max(0, offset - kWindow);
    const int to = std::min(n, offset + kWindow);
    const QString window = source.textRange(from, to);
    QTextBoundaryFinder finder(type, window);
    const int at = offset - from;
    finder.setPosition(at);
    int begin = at;
    // An offset already on a boundary begins its own piece; stepping back from there would take in
    // the piece before it.
    if (!finder.isAtBoundary()) {
        begin = static_cast<int>(finder.toPreviousBoundary());
        if (begin < 0)
            begin = 0;
    }
    finder.setPosition(at);
    int end = static_cast<int>(finder.toNextBoundary());
    // The finder gives -1 when no boundary follows, as at the window's end.
    if (end < 0)
        end = static_cast<int>(window.size());
    return {from + begin, from + end};
}

std::pair<int, int> Span(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type)
{
    const int n = source.length();
    switch (type) {
    case QAccessible::CharBoundary: {
        if (offset >= n)
            return {n, n};
        const QString two = source.textRange(offset, std::min(n, offset + 2));
        // A surrogate pair counts as one character of width 2, but only when the offset is on its
        // first half.
        const int width = two.size() == 2 && two[0].isHighSurrogate() && two[1].isLowSurrogate() ? 2 : 1;
        return {offset, offset + width};
    }
    case QAccessible::WordBoundary:
        return FinderSpan(source, offset, QTextBoundaryFinder::Word);
    case QAccessible::SentenceBoundary:
        return FinderSpan(source, offset, QTextBoundaryFinder::Sentence);
    case QAccessible::LineBoundary:
        return source.rowAt(offset);
    case QAccessible::ParagraphBoundary:
        return source.lineAt(offset);
    // The whole text, whatever the offset. NoBoundary itself arrives only from TextAtOffset; the
    // other two queries answer it earlier.
    case QAccessible::NoBoundary:
    default:
        return {0, n};
    }
}

int Resolve(const AccessibleTextSource& source, int offset)
{
    // -1 stands for the end of the text, -2 for the caret.
    if (offset == -1)
        return source.length();
    if (offset == -2)
        return source.caret();
    return std::clamp(offset, 0, source.length());
}

QString Answer(const AccessibleTextSource& source, std::pair<int, int> span, int* start, int* end)
{
    *start = span.first;
    *end = span.second;
    return source.textRange(span.first, span.second);
}

// Offsets of -1 tell "no such piece" from an empty span at the end of the text, which has real
// offsets.
QString Nothing(int* start, int* end)
{
    *start = *end = -1;
    return {};
}

} // namespace

QString TextAtOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                     int* start, int* end)
{
    offset = Resolve(source, offset);
    // In "ab cd", offset 5 becomes 4, so the word is 3 to 5. A character query keeps the end
    // offset and gets an empty span.
    if (type != QAccessible::NoBoundary && offset == source.length() && offset > 0 &&
        type != QAccessible::CharBoundary)
        offset -= 1; // at the end: the last piece
    return Answer(source, Span(source, offset, type), start, end);
}

QString TextBeforeOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                         int* start, int* end)
{
    offset = Resolve(source, offset);
    if (type == QAccessible::NoBoundary)
        return Nothing(start, end);
    const int here = Span(source, std::min(offset, std::max(0, source.length() - 1)), type).first;
    const int before = std::min(here, offset);
    if (before <= 0)
        return Nothing(start, end);
    return Answer(source, Span(source, before - 1, type), start, end);
}

QString TextAfterOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                        int* start, int* end)
{
    offset = Resolve(source, offset);
    if (type == QAccessible::NoBoundary || offset >= source.length())
        return Nothing(start, end);
    // The span's end is exclusive, so it is also where the next piece starts. For words in "ab
    // cd", offset 0 gives 2, and the answer is the space at 2 to 3.
    const int after = Span(source, offset, type).second;
    if (after >= source.length())
        return Nothing(start, end);
    return Answer(source, Span(source, after, type), start, end);
}

QString CappedValue(const AccessibleTextSource& source)
{
    // The limit bounds the range asked for, so a long text is not fetched whole and then cut.
    return source.textRange(0, std::min(source.length(), kValueLimit));
}

} // namespace tamsel::qt
