#pragma once
// The text interface's boundary queries (the character, word, sentence, line
// or paragraph at, before or after an offset) for widgets whose text is too
// big to hand over whole: each answer is found from a window of the text
// around the offset, and only what is asked for is made. The toolkit's own
// answers take the whole text on every call.

#include <QAccessible>
#include <QString>

#include <utility>

namespace tamsel::qt {

// What the queries need to know of a widget's text. Offsets are those of
// the text interface.
class AccessibleTextSource {
public:
    virtual ~AccessibleTextSource() = default;
    virtual int length() const = 0;
    virtual QString textRange(int begin, int end) const = 0;
    virtual int caret() const = 0;
    // The row as shown around `offset`, and its line (up to the line break).
    virtual std::pair<int, int> rowAt(int offset) const = 0;
    virtual std::pair<int, int> lineAt(int offset) const = 0;
};

QString TextAtOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                     int* start, int* end);
QString TextBeforeOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                         int* start, int* end);
QString TextAfterOffset(const AccessibleTextSource& source, int offset, QAccessible::TextBoundaryType type,
                        int* start, int* end);

// The accessible value of a text control: its text, up to a size a reader
// would take as a value; readers read beyond that through the text interface.
QString CappedValue(const AccessibleTextSource& source);

} // namespace tamsel::qt
