// The large line entry, the widget: painting the characters in view, keys,
// mouse, clipboard, menu and focus; see LargeLineEdit.h.

#include "framework/ClipboardText.h"
#include "toolkits/qt/LargeLineEdit.h"

#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "toolkits/qt/LargeLineEditAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace tamsel::qt {

namespace {

// Most characters laid out for one paint, should a run of zero-width
// characters fill the view.
constexpr qsizetype kMaxWindow = 8192;
// Context given to input methods on each side of the caret.
constexpr qsizetype kSurrounding = 1000;
// Horizontal positions in the model are counted in fractions of a pixel, kUnit to the pixel. Pixel
// values such as hscroll_ are multiplied by it before they go to the position index, and Pixels()
// brings results back.
constexpr std::int64_t kUnit = views::kPositionUnit;

// 64-bit throughout: the far end of a very long line, counted in units, can exceed an int.
std::int64_t Pixels(std::int64_t units)
{
    return views::ToPixels(units);
}

// An int is enough here, as this converts the advance of a single character. Each rounding can be
// off by up to half a unit, and the errors add up along the line, so the index and the real layout
// may differ slightly; window() makes up for that at the caret.
int ToUnits(qreal pixels)
{
    return qRound(pixels * kUnit);
}

// Drawn as a space, as the toolkit's line edit does, to avoid boxes.
bool ShownAsSpace(QChar c)
{
    // The first test takes in tabs and line breaks. U+2028, the line separator, would also end the
    // layout's line early, and window() creates just one line.
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0xFFFC;
}

// Space between the contents rectangle and the text, as in QLineEdit.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

QString FromUtf8(std::string_view text)
{
    // The length is passed along, so a NUL inside the text does not end it.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The lookup goes by context and source text, so the strings given here must match the toolkit's
// own exactly, ampersands included; one that does not match comes back untranslated.
QString Tr(const char* text)
{
    // The toolkit's own translations of its line edit menu.
    return QCoreApplication::translate("QLineEdit", text);
}

} // namespace

LargeLineEdit::LargeLineEdit(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_MacShowFocusRect);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
    // Units() and Bytes() convert between byte positions and UTF-16 units through these offsets,
    // and the public interface counts in those units.
    model_.EnableUtf16Offsets();
    // The model knows nothing of the toolkit, so it is lent the toolkit's idea of one character.
    // The callback holds this, which is sound because model_ is a member and goes with the widget.
    model_.SetCharStep([this](std::string_view text, std::size_t pos, bool forward) {
        return charStep(text, pos, forward);
    });
    measureFont();
    InstallLargeLineEditAccessible();
}

LargeLineEdit::~LargeLineEdit() = default;

std::string LargeLineEdit::text() const
{
    return model_.Text();
}

QString LargeLineEdit::Slice(std::size_t from, std::size_t to) const
{
    // Positions are bytes on character boundaries, with from <= to <= size: substr throws if from
    // is past the end, and a smaller to would wrap the unsigned difference and take the whole rest
    // of the text.
    return FromUtf8(std::string_view(model_.Text()).substr(from, to - from));
}

QString LargeLineEdit::textRange(qsizetype from, qsizetype to) const
{
    // Bytes() clamps both ends to the text. With the ends reversed, say 5 and 3, the second is
    // raised to the first and the result is empty instead of breaking Slice()'s precondition.
    const std::size_t a = Bytes(from);
    return Slice(a, std::max(a, Bytes(to)));
}

void LargeLineEdit::setText(std::string_view text)
{
    model_.SetText(std::string(text));
    textChanged();
}

void LargeLineEdit::clear()
{
    // Like the toolkit's clear(): an edit the user can undo.
    model_.Clear();
    textChanged();
}

void LargeLineEdit::setCursorPosition(qsizetype pos)
{
    // A position outside the text is clamped to its start or end, and any selection is dropped.
    moveCursor(Bytes(pos), false);
}

std::string LargeLineEdit::selectedText() const
{
    return model_.SelectedText();
}

void LargeLineEdit::setSelection(qsizetype start, qsizetype length)
{
    // A negative length selects leftwards: start 5 and length -2 put the anchor at unit 5 and the
    // caret at unit 3.
    const std::size_t anchor = Bytes(start);
    model_.SetSelection(anchor, Bytes(start + length));
    // The caret is already there. The call is made for its other work (scroll, blink, repaint,
    // notifications), and mark = true keeps the selection just made. selectAll() and
    // selectWordAt() do the same.
    moveCursor(model_.Cursor(), true);
}

void LargeLineEdit::selectAll()
{
    model_.SelectAll();
    moveCursor(model_.Cursor(), true);
}

void LargeLineEdit::deselect()
{
    model_.Deselect();
    update();
}

void LargeLineEdit::insert(std::string_view text)
{
    model_.Insert(text);
    textChanged();
}

void LargeLineEdit::cut()
{
    // Without this test del() would act as the Delete key does and remove the character after the
    // caret.
    if (!hasSelectedText())
        return;
    copy();
    del();
    textChanged();
}

void LargeLineEdit::copy() const
{
    // Through the program's clipboard, as Set! writes it: served by the
    // program's own owner, and kept when the program ends.
    if (hasSelectedText())
        CopyToClipboard(selectedText());
}

void LargeLineEdit::copyTo(int mode) const
{
    // Goes through the toolkit's clipboard, unlike copy(), since the mode may name the primary
    // selection. With nothing selected the clipboard keeps what it had.
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(FromUtf8(selectedText()), static_cast<QClipboard::Mode>(mode));
}

namespace {

bool ClipboardOffersText()
{
    // From the formats alone, so that an owner that is slow to give its text
    // does not hold the menu up; one that cannot be reached offers nothing.
    try {
        return Clipboard()->HasText();
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

void LargeLineEdit::paste()
{
    // The clipboard's text as the program reads it (its bytes, not the
    // toolkit's conversion), with the same presentation of a failure. Line
    // breaks stay in the text, as in the toolkit's line edit; they are drawn
    // as spaces.
    const std::optional<std::string> bytes = TextToPaste();
    // With nothing to paste, the text, the selection and the undo history stay untouched.
    if (!bytes)
        return;
    model_.Paste(*bytes);
    textChanged();
}

void LargeLineEdit::undo()
{
    if (!model_.CanUndo())
        return;
    model_.Undo();
    textChanged();
}

void LargeLineEdit::redo()
{
    if (!model_.CanRedo())
        return;
    model_.Redo();
    textChanged();
}

std::pair<qsizetype, qsizetype> LargeLineEdit::visibleRange() const
{
    const views::LinePositions& positions = model_.Positions();
    // The first and last pixel columns in view: scrolled by 100 with a field 50 wide, these are
    // columns 100 and 149. The max keeps the last from falling before the first when the field is
    // too narrow to have any width.
    const std::size_t first = positions.PositionAt(hscroll_ * kUnit);
    const std::size_t last = positions.PositionAt((hscroll_ + std::max(1, lineRect().width()) - 1) * kUnit);
    // PositionAt gives the start of the last character in view; stepping over it makes the range
    // half-open.
    return {Units(first), Units(model_.NextCharPos(last))};
}

QRect LargeLineEdit::characterRect(qsizetype unit) const
{
    const std::size_t pos = Bytes(unit);
    const views::LinePositions& positions = model_.Positions();
    const QRect line = lineRect();
    // From text coordinates to widget coordinates: a character 130 pixels into the text, with 100
    // scrolled off and the line starting at 4, is at 34. The width below is the difference of two
    // rounded edges, so neighbours meet without gaps, and is at least 1, which gives marks and the
    // end of the text a rectangle too.
    const std::int64_t x = Pixels(positions.XOf(pos)) - hscroll_ + line.x();
    const std::int64_t w = pos < model_.Text().size()
                               ? std::max<std::int64_t>(1, Pixels(positions.XOf(model_.NextCharPos(pos))) - Pixels(positions.XOf(pos)))
                               : 1;
    // Tested while still 64-bit: a character far out of view could have an x that does not fit an
    // int, so the casts below come after this.
    if (x + w < line.left() || x > line.right())
        return {};
    return QRect(static_cast<int>(x), line.y(), static_cast<int>(w), line.height());
}

// --- Looks -----------------------------------------------------------------

void LargeLineEdit::initStyleOption(QStyleOptionFrame* option) const
{
    // The one description of the frame, used for painting, for the text rectangle and for both
    // size hints, so that these agree with each other.
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect LargeLineEdit::lineRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int height = QFontMetrics(font()).height();
    // The text line is centred in the contents. The + 1 puts an odd spare pixel above the text: 25
    // pixels of room for a line of 20 leave 3 above and 2 below. In a very narrow field the width
    // can come out zero or negative.
    return QRect(r.x() + kHorizontalMargin, r.y() + (r.height() - height + 1) / 2,
                 r.width() - 2 * kHorizontalMargin, height);
}

int LargeLineEdit::cursorWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
}

LargeLineEdit::Window LargeLineEdit::window() const
{
    // The window is built afresh for each paint, hit test and caret rectangle from the current
    // scroll offset, text, font and caret, so no stored layout has to be invalidated when one of
    // them changes.
    const QRect line = lineRect();
    const views::LinePositions& positions = model_.Positions();
    const std::string& text = model_.Text();
    const std::size_t n = text.size();
    Window w;
    // Never from inside a character or at a mark, which belongs to the
    // character before it: both take no room of their own.
    w.begin = positions.PositionAt(hscroll_ * kUnit);
    // Continuation bytes and marks have no advance. For an "e" at byte 0 followed by a two-byte
    // accent, a start at byte 2 walks back to 0. The test against n keeps AdvanceAt within the
    // text.
    while (w.begin > 0 && w.begin < n && positions.AdvanceAt(w.begin) == 0)
        --w.begin;
    const std::int64_t left = positions.XOf(w.begin);
    // A little beyond the right edge: the layout's kerning may pull
    // characters in.
    const std::int64_t right = (hscroll_ + line.width() + line.width() / 4 + 16) * kUnit;
    // Adds up advances from the window's start. For a field 200 wide, the limit is 200 + 50 + 16 =
    // 266 pixels past the scroll offset.
    std::int64_t x = left;
    w.end = w.begin;
    while (w.end < n && x <= right && w.end - w.begin < static_cast<std::size_t>(kMaxWindow))
        x += positions.AdvanceAt(w.end++);
    // Takes in what has no advance of its own, so that the slice neither cuts a character in the
    // middle of its bytes nor parts it from its marks, even when the loop above stopped at
    // kMaxWindow.
    while (w.end < n && positions.AdvanceAt(w.end) == 0)
        ++w.end;
    w.units = model_.Utf16Offset(w.begin);

    QString shown = Slice(w.begin, w.end);
    // One unit is replaced by one unit. The length must not change, as index() maps byte positions
    // to layout positions by counting UTF-16 units.
    for (QChar& c : shown)
        if (ShownAsSpace(c))
            c = u' ';
    w.layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    // Without this, spaces at the end would not count in the line's natural width, which xToPos()
    // uses to tell whether a click lies on the text.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    w.layout->setTextOption(option);
    // Keeps the shaped text after endLayout(), as callers go on to draw it and to ask it for
    // cursor positions.
    w.layout->setCacheEnabled(true);
    w.layout->beginLayout();
    // No line width is set, so this one line takes the whole window and never wraps.
    const QTextLine textLine = w.layout->createLine();
    w.layout->endLayout();

    // Mostly at or a little left of the line's edge: a window starting at pixel 95 with 100
    // scrolled off and the line at 4 gets x = -1. The difference is taken before the cast, so
    // large offsets cancel out first.
    w.x = line.x() + static_cast<int>(Pixels(left) - hscroll_);
    // The baseline stays put when a fallback font makes the line taller.
    w.y = line.y() - (qRound(textLine.ascent()) - QFontMetrics(font()).ascent());
    // The index rounds advances to pixels, the layout does not: keep the
    // caret inside the line as drawn.
    const std::size_t cursor = model_.Cursor();
    // If the layout puts the caret at 205 where the line ends at 203, the whole window moves 2
    // pixels left. The shift is kept in w.x, which painting, hit testing and caretRect() all start
    // from, so they stay in step.
    if (cursor >= w.begin && cursor <= w.end) {
        const int cx = w.x + qRound(textLine.cursorToX(w.index(model_, cursor)));
        if (cx > line.right())
            w.x -= cx - line.right();
        else if (cx < line.left())
            w.x += line.left() - cx;
    }
    return w;
}

QRect LargeLineEdit::caretRect() const
{
    const Window w = window();
    const QRect line = lineRect();
    const std::size_t cursor = model_.Cursor();
    // With the caret outside the window the rectangle stays at the line's left edge.
    int x = line.x();
    if (cursor >= w.begin && cursor <= w.end)
        x = w.x + qRound(w.layout->lineAt(0).cursorToX(w.index(model_, cursor)));
    // Two pixels more on either side and one above and below, so that a caret drawn slightly off
    // the computed x is still covered by the repaint.
    return QRect(x - 2, line.y() - 1, cursorWidth() + 4, line.height() + 2);
}

void LargeLineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // Set after the panel is drawn, which needs the whole widget. From here on, characters partly
    // in view and those beyond the right edge cannot paint over the frame.
    painter.setClipRect(contents);

    const Window w = window();
    const QPalette& pal = palette();
    painter.setPen(pal.text().color());
    QList<QTextLayout::FormatRange> selections;
    // Both ends are brought into the window, so selecting megabytes still gives a range within the
    // layout. A selection wholly to one side has both ends clamped to the same place and draws
    // nothing.
    const std::size_t selBegin = std::clamp(model_.SelectionStart(), w.begin, w.end);
    const std::size_t selEnd = std::clamp(model_.SelectionEnd(), w.begin, w.end);
    if (selBegin < selEnd) {
        QTextLayout::FormatRange range;
        // The layout counts UTF-16 units from the window's start, not bytes of the text.
        range.start = w.index(model_, selBegin);
        range.length = w.index(model_, selEnd) - range.start;
        range.format.setBackground(pal.brush(QPalette::Highlight));
        range.format.setForeground(pal.brush(QPalette::HighlightedText));
        selections.append(range);
    }
    const QPointF origin(w.x, w.y);
    w.layout->draw(&painter, origin, selections, contents);
    const std::size_t cursor = model_.Cursor();
    if (hasFocus() && caretOn_ && cursor >= w.begin && cursor <= w.end)
        w.layout->drawCursor(&painter, origin, w.index(model_, cursor), cursorWidth());
}

QSize LargeLineEdit::sizeHint() const
{
    // The toolkit's line edit's figures.
    ensurePolished();
    const QFontMetrics fm(font());
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // The text height, but no less than 14 or the small icon less 2: a font 13 high with 16-pixel
    // icons gives 14, plus 2 of margins, 16.
    const int h = std::max(fm.height(), std::max(14, iconSize - 2)) + 2 * kVerticalMargin;
    // Room for seventeen "x"; the text itself has no part in the hint, so the field does not grow
    // with it.
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LargeLineEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const int h = fm.height() + std::max(2 * kVerticalMargin, fm.leading());
    // Room for one character of the font's widest.
    const int w = fm.maxWidth() + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// --- Positions ---------------------------------------------------------------

void LargeLineEdit::measureFont()
{
    // The advance of each character as the toolkit's layout has it, once
    // per character and font: control characters as the spaces they are
    // drawn as, marks none.
    const QFontMetricsF fm(font());
    // The metrics are captured by value because the model keeps this function after measureFont()
    // returns. It therefore stays with the old font until measureFont() is called again, as
    // changeEvent() does.
    model_.Positions().SetMeasure([fm](std::string_view bytes) {
        const QString c = FromUtf8(bytes);
        if (c.isEmpty())
            return 0;
        if (c.size() == 1 && ShownAsSpace(c[0]))
            return ToUnits(fm.horizontalAdvance(u' '));
        const QChar::Category cat = c[0].category();
        // Only characters of one UTF-16 unit are tested for being marks, since c[0] of a surrogate
        // pair is just half a character; pairs go to the font metrics below.
        if (c.size() == 1 && (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing))
            return 0;
        return ToUnits(fm.horizontalAdvance(c));
    });
    // Positions already indexed were summed from the former advances, so all of them are computed
    // again.
    model_.Positions().ReindexFrom(0);
}

void LargeLineEdit::adjustScroll()
{
    // As the toolkit's line edit scrolls: only as far as needed to show the
    // caret, and no empty room on the right once the text is wider than the
    // field.
    hscroll_ = model_.ScrollFor(hscroll_, lineRect().width());
}

std::size_t LargeLineEdit::xToPos(int x) const
{
    // On the drawn text the layout decides, as it knows the real glyph positions. The index it
    // returns counts from the window's start: index 12 in a window starting at unit 1000 is unit
    // 1012 of the text.
    const Window w = window();
    const QTextLine line = w.layout->lineAt(0);
    if (x >= w.x && x <= w.x + line.naturalTextWidth() && w.end > w.begin) {
        const int index = line.xToCursor(x - w.x, QTextLine::CursorBetweenCharacters);
        return model_.PositionOfUtf16(w.units + static_cast<std::size_t>(std::max(0, index)));
    }
    // Off the drawn text, as when dragging past an edge, the position index answers instead and
    // can give a place out of view. With 100 scrolled off and the line at 4, x = -10 means pixel
    // 86 of the text.
    return model_.NearestPosition((hscroll_ + x - lineRect().x()) * kUnit);
}

// --- Caret movement ----------------------------------------------------------

std::size_t LargeLineEdit::charStep(std::string_view text, std::size_t pos, bool forward) const
{
    // What the toolkit draws as one character (a letter with its marks, a
    // surrogate pair), found in a few characters around pos.
    const std::size_t n = text.size();
    // At most 32 code points are converted and searched, whatever the size of the text. For "e"
    // and a combining acute the boundary comes after 2 units, which are 3 bytes in UTF-8, so the
    // step is 3.
    if (forward) {
        std::size_t end = pos;
        for (int k = 0; k < 32 && end < n; ++k)
            end += views::CharLength(text, end, views::TextEncoding::Utf8);
        const QString window = FromUtf8(text.substr(pos, end - pos));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        const qsizetype next = finder.toNextBoundary();
        // No boundary found: step over a single code point.
        if (next <= 0)
            return pos + views::CharLength(text, pos, views::TextEncoding::Utf8);
        return pos + ToUtf8(window.left(next)).size();
    }
    // Going back, the window ends at pos and begins up to 32 code points before it, each found by
    // skipping continuation bytes. For "a", "e" and a two-byte accent with pos 4, the last
    // boundary before the end is at unit 1, so the result is byte 1.
    std::size_t begin = pos;
    for (int k = 0; k < 32 && begin > 0; ++k) {
        --begin;
        while (begin > 0 && views::IsContinuation(static_cast<unsigned char>(text[begin])))
            --begin;
    }
    const QString window = FromUtf8(text.substr(begin, pos - begin));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.toEnd();
    const qsizetype prev = finder.toPreviousBoundary();
    if (prev < 0)
        return pos - 1;
    return begin + ToUtf8(window.left(prev)).size();
}

void LargeLineEdit::moveCursor(std::size_t pos, bool mark)
{
    // mark = true leaves the anchor and extends the selection; false drops it. The scroll follows
    // at once, because the rectangle given to input methods by updateMicroFocus() depends on both.
    // There is no early return for an unmoved caret: selectAll() and others rely on the rest being
    // done.
    model_.MoveCursor(pos, mark);
    adjustScroll();
    resetBlink();
    update();
    updateMicroFocus();
    notifyAccessible();
}

void LargeLineEdit::selectWordAt(std::size_t pos)
{
    model_.SelectWordAt(pos);
    moveCursor(model_.Cursor(), true);
}

// --- Editing -------------------------------------------------------------------

void LargeLineEdit::insertText(const QString& text)
{
    // Changes the model alone; the caller must follow it with textChanged().
    model_.Insert(ToUtf8(text));
}

// Like insertText(), leaves textChanged() to the caller, so that a key press can end in one common
// call.
void LargeLineEdit::del()
{
    model_.Delete();
}

void LargeLineEdit::textChanged()
{
    // First, since the caret rectangle and the next paint depend on the scroll offset.
    adjustScroll();
    resetBlink();
    update();
    updateMicroFocus();
    notifyAccessible();
}

void LargeLineEdit::notifyAccessible()
{
    if (!QAccessible::isActive())
        return;
    // The caret and the selection; readers ask for the text they want, a big
    // one is not sent along.
    QAccessibleTextCursorEvent caret(this, static_cast<int>(cursorPosition()));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, static_cast<int>(selectionStart()),
                                            static_cast<int>(selectionEnd()));
    // The event takes the caret to be at the selection's end, which is wrong after selecting
    // leftwards.
    selection.setCursorPosition(static_cast<int>(cursorPosition()));
    QAccessible::updateAccessibility(&selection);
}

void LargeLineEdit::resetBlink()
{
    // The caret shows at once after a key or click instead of waiting out a dark phase. The flash
    // time covers on and off, so 1000 ms toggles every 500. Zero means no blinking and leaves the
    // caret lit; the test for 2 also avoids a timer with interval 0.
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void LargeLineEdit::updateCaret()
{
    // A blink repaints only the caret's surroundings.
    update(caretRect());
}

// --- Events ----------------------------------------------------------------------

bool LargeLineEdit::event(QEvent* event)
{
    // The toolkit asks this before it looks for shortcuts; an accepted key then arrives as an
    // ordinary key press.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys this field handles win over the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (key == QKeySequence::Copy || key == QKeySequence::Paste || key == QKeySequence::Cut ||
            key == QKeySequence::Redo || key == QKeySequence::Undo ||
            key == QKeySequence::MoveToNextWord || key == QKeySequence::MoveToPreviousWord ||
            key == QKeySequence::MoveToStartOfDocument || key == QKeySequence::MoveToEndOfDocument ||
            key == QKeySequence::SelectNextWord || key == QKeySequence::SelectPreviousWord ||
            key == QKeySequence::SelectStartOfLine || key == QKeySequence::SelectEndOfLine ||
            key == QKeySequence::SelectStartOfBlock || key == QKeySequence::SelectEndOfBlock ||
            key == QKeySequence::SelectStartOfDocument || key == QKeySequence::SelectEndOfDocument ||
            key == QKeySequence::SelectAll || key == QKeySequence::DeleteStartOfWord ||
            key == QKeySequence::DeleteEndOfWord || key == QKeySequence::DeleteEndOfLine) {
            key->accept();
        } else if (mods == Qt::NoModifier || mods == Qt::ShiftModifier || mods == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Delete: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Backspace:
            case Qt::Key_Left: case Qt::Key_Right:
                key->accept();
                break;
            default:
                // Key codes below Key_Escape are those of characters, so a plain or shifted letter
                // is typed here even if the window uses it as a shortcut.
                if (key->key() < Qt::Key_Escape)
                    key->accept();
                break;
            }
        }
    }
    return QWidget::event(event);
}

void LargeLineEdit::keyPressEvent(QKeyEvent* event)
{
    const auto is = [event](QKeySequence::StandardKey key) { return event == key; };
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Checked first, before any text the key carries can be considered.
    if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Escape) {
        event->ignore(); // the window's
        return;
    }
    if (is(QKeySequence::Undo)) {
        undo();
    } else if (is(QKeySequence::Redo)) {
        redo();
    } else if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (is(QKeySequence::Copy)) {
        copy();
    } else if (is(QKeySequence::Paste)) {
        paste();
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::DeleteEndOfLine)) {
        // Selects from the caret to the end and cuts it. At the end of the text the selection is
        // empty, so the clipboard is kept and nothing is deleted.
        model_.SetSelection(model_.Cursor(), model_.Text().size());
        copy();
        del();
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock) ||
               is(QKeySequence::MoveToStartOfDocument)) {
        // With a single line, the starts of line, block and document are the same place; so are
        // the ends below.
        moveCursor(0, false);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock) ||
               is(QKeySequence::MoveToEndOfDocument)) {
        moveCursor(model_.Text().size(), false);
    } else if (is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock) ||
               is(QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock) ||
               is(QKeySequence::SelectEndOfDocument)) {
        moveCursor(model_.Text().size(), true);
    } else if (is(QKeySequence::MoveToNextChar)) {
        moveCursor(model_.NextCharPos(model_.Cursor()), false);
    } else if (is(QKeySequence::SelectNextChar)) {
        moveCursor(model_.NextCharPos(model_.Cursor()), true);
    } else if (is(QKeySequence::MoveToPreviousChar)) {
        moveCursor(model_.PrevCharPos(model_.Cursor()), false);
    } else if (is(QKeySequence::SelectPreviousChar)) {
        moveCursor(model_.PrevCharPos(model_.Cursor()), true);
    } else if (is(QKeySequence::MoveToNextWord)) {
        moveCursor(model_.NextWordPos(model_.Cursor()), false);
    } else if (is(QKeySequence::SelectNextWord)) {
        moveCursor(model_.NextWordPos(model_.Cursor()), true);
    } else if (is(QKeySequence::MoveToPreviousWord)) {
        moveCursor(model_.PrevWordPos(model_.Cursor()), false);
    } else if (is(QKeySequence::SelectPreviousWord)) {
        moveCursor(model_.PrevWordPos(model_.Cursor()), true);
    } else if (is(QKeySequence::Delete)) {
        del();
    } else if (is(QKeySequence::DeleteStartOfWord)) {
        // Extends a selection over the word and deletes that; a selection already there is deleted
        // alone.
        if (!hasSelectedText())
            moveCursor(model_.PrevWordPos(model_.Cursor()), true);
        del();
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        if (!hasSelectedText())
            moveCursor(model_.NextWordPos(model_.Cursor()), true);
        del();
    } else if (key == Qt::Key_Backspace && !ctrl) {
        model_.Backspace();
    } else {
        // Printable text, but not Ctrl+letter (AltGr, which is Ctrl+Alt, is).
        const QString text = event->text();
        // Without the keypad flag removed, Ctrl with a keypad digit would not equal
        // ControlModifier below and could be typed as text.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        bool acceptable = false;
        if (!text.isEmpty()) {
            const QChar c = text.front();
            // Format characters such as the zero-width joiner do not count as printable, so they
            // are let in here, ahead of the test for Ctrl.
            if (c.category() == QChar::Other_Format)
                acceptable = true;
            else if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
                acceptable = false;
            else
                acceptable = c.isPrint() || c.category() == QChar::Other_PrivateUse ||
                             (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
        }
        // Left to the parent widget, and returned before textChanged(), as nothing was changed.
        if (!acceptable) {
            event->ignore();
            return;
        }
        insertText(text);
    }
    // Needed by the branches that only touch the model, such as del(), Backspace() and
    // insertText(). Those that already did this work repeat it with the same state.
    textChanged();
    event->accept();
}

void LargeLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Commits only: text being composed is not shown in the field.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The start is relative to the caret, in UTF-16 units: with the caret at 10, start -3
            // and length 3 replace units 7 to 10. An empty commit string makes this a plain
            // deletion.
            const qsizetype from = std::clamp<qsizetype>(cursorPosition() + event->replacementStart(), 0, length());
            const qsizetype to = std::min<qsizetype>(from + event->replacementLength(), length());
            model_.Replace(Bytes(from), Bytes(to), ToUtf8(event->commitString()));
        } else {
            insertText(event->commitString());
        }
        textChanged();
    }
    event->accept();
}

QVariant LargeLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Input methods get the text near the caret only, not megabytes.
    const qsizetype cursor = cursorPosition();
    const qsizetype anchor = Units(model_.Anchor());
    const qsizetype begin = std::max<qsizetype>(0, cursor - kSurrounding);
    const qsizetype end = std::min(length(), cursor + kSurrounding);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return QVariant::fromValue(cursor);
    case Qt::ImCursorPosition:
        // Relative to the text given for ImSurroundingText, not to the whole: with the caret at
        // unit 5000 that text begins at 4000 and the answer is 1000. The anchor below is clamped
        // so that it also falls within that text.
        return static_cast<int>(cursor - begin);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor, begin, end) - begin);
    case Qt::ImSurroundingText:
        return textRange(begin, end);
    case Qt::ImCurrentSelection: {
        const qsizetype a = std::clamp(selectionStart(), begin, end);
        const qsizetype b = std::clamp(selectionEnd(), begin, end);
        return textRange(a, b);
    }
    case Qt::ImTextBeforeCursor:
        return textRange(begin, cursor);
    case Qt::ImTextAfterCursor:
        return textRange(cursor, end);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LargeLineEdit::mousePressEvent(QMouseEvent* event)
{
    // The caret and the selection stay as they are for the context menu.
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The third press of a triple click: the timer was started by the double click, and the
    // pointer must still be near it.
    if (tripleClick_.isActive() &&
        (pos - tripleClickPos_).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    // A middle press comes here too, which puts the caret where its release will paste.
    moveCursor(xToPos(pos.x()), event->modifiers() & Qt::ShiftModifier);
}

void LargeLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    // Past the edges the position lies beyond the view, which scrolls to it.
    if (event->buttons() & Qt::LeftButton)
        moveCursor(xToPos(event->position().toPoint().x()), true);
}

void LargeLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only some platforms have a primary selection; on the others releasing a button does nothing.
    if (!clipboard->supportsSelection())
        return;
    if (event->button() == Qt::LeftButton) {
        copyTo(QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton) {
        // The primary selection's text as the program reads it, bounded as
        // the clipboard's is.
        const std::optional<std::string> bytes = TextToPaste(Selection::Primary);
        if (!bytes)
            return;
        // The text has been read by now. Dropping the selection makes the paste insert at the
        // caret instead of replacing what is selected.
        deselect();
        model_.Paste(*bytes);
        textChanged();
    }
}

void LargeLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // This event stands in for the second press. The position and the timer set below let
    // mousePressEvent() recognise a third.
    selectWordAt(xToPos(pos.x()));
    tripleClickPos_ = pos;
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
}

void LargeLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The toolkit's line edit menu, entry by entry.
    const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    const auto label = [shortcuts](const char* text, QKeySequence::StandardKey key) {
        QString s = Tr(text);
        // A menu shows what follows the tab in its shortcut column.
        if (shortcuts && !QKeySequence(key).isEmpty())
            s += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        return s;
    };
    QMenu menu(this);
    menu.addAction(label("&Undo", QKeySequence::Undo), this, [this] { undo(); })
        ->setEnabled(isUndoAvailable());
    menu.addAction(label("&Redo", QKeySequence::Redo), this, [this] { redo(); })
        ->setEnabled(isRedoAvailable());
    menu.addSeparator();
    menu.addAction(label("Cu&t", QKeySequence::Cut), this, [this] { cut(); })
        ->setEnabled(hasSelectedText());
    menu.addAction(label("&Copy", QKeySequence::Copy), this, [this] { copy(); })
        ->setEnabled(hasSelectedText());
    menu.addAction(label("&Paste", QKeySequence::Paste), this, [this] { paste(); })
        ->setEnabled(ClipboardOffersText());
    menu.addAction(Tr("Delete"), this, [this] {
            del();
            textChanged();
        })
        ->setEnabled(hasSelectedText());
    menu.addSeparator();
    // Nothing to do when the field is empty or all of it is selected already.
    menu.addAction(label("Select All", QKeySequence::SelectAll), this, [this] { selectAll(); })
        ->setEnabled(!model_.Text().empty() && !(selectionStart() == 0 && selectionEnd() == length()));
    // Runs until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void LargeLineEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // Reaching the field by keyboard selects its text, unless a selection was kept from before. A
    // mouse click does not, as the press places the caret.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText())
        selectAll();
    resetBlink();
    update();
    QWidget::focusInEvent(event);
}

void LargeLineEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // The selection outlives a switch to another window and the opening of a popup; without the
    // latter, the context menu's Cut and Copy would find nothing selected.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    blink_.stop();
    caretOn_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void LargeLineEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        updateCaret();
    } else if (event->timerId() == tripleClick_.timerId()) {
        // Stopped at its first tick, so it works as a single shot: after this a press is an
        // ordinary click again.
        tripleClick_.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

void LargeLineEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A narrower field may have hidden the caret, and a wider one may have empty room on the
    // right.
    adjustScroll();
}

void LargeLineEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // Before adjustScroll(), which works from the positions measured here.
        measureFont();
        adjustScroll();
        update();
        break;
    case QEvent::StyleChange:
        // A new style can change the frame and so the width for the text, but not the advances, so
        // the index is kept.
        adjustScroll();
        update();
        break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        // Neither positions nor scroll depend on these; colours and text direction are read again
        // at the next paint.
        update();
        break;
    default:
        break;
    }
}

} // namespace tamsel::qt
