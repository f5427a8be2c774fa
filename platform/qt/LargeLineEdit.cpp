// The large line entry, the widget: painting the characters in view, keys,
// mouse, clipboard, menu and focus; see LargeLineEdit.h.

#include "platform/qt/LargeLineEdit.h"

#include "platform/TApplication.h"
#include "platform/TClipboard.h"
#include "platform/qt/LargeLineEditAccessible.h"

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
constexpr std::int64_t kUnit = kPositionUnit;

std::int64_t Pixels(std::int64_t units)
{
    return ToPixels(units);
}

// Space between the contents rectangle and the text, as in QLineEdit.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

bool IsMark(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// Belongs to the character before it, so a layout never starts with it.
bool Continues(QChar c)
{
    return c.isLowSurrogate() || IsMark(c);
}

// Where word moves stop, as in the toolkit's text layout.
bool IsWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';':
    case '-': case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}':
    case '=': case '/': case '+': case '%': case '&': case '^': case '*': case '\'': case '"':
    case '`': case '~': case '|': case '\\':
        return true;
    default:
        return false;
    }
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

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
    measureFont();
    InstallLargeLineEditAccessible();
}

LargeLineEdit::~LargeLineEdit() = default;

std::string LargeLineEdit::text() const
{
    return ToUtf8(text_);
}

void LargeLineEdit::setText(std::string_view text)
{
    text_ = FromUtf8(text);
    cursor_ = anchor_ = text_.size();
    history_.clear();
    reindexFrom(0);
    textChanged();
}

void LargeLineEdit::clear()
{
    // Like the toolkit's clear(): an edit the user can undo.
    selectAll();
    removeSelection();
    textChanged();
}

void LargeLineEdit::setCursorPosition(qsizetype pos)
{
    moveCursor(std::clamp<qsizetype>(pos, 0, text_.size()), false);
}

std::string LargeLineEdit::selectedText() const
{
    return ToUtf8(text_.mid(selectionStart(), selectionEnd() - selectionStart()));
}

void LargeLineEdit::setSelection(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, text_.size());
    anchor_ = start;
    moveCursor(std::clamp<qsizetype>(start + length, 0, text_.size()), true);
}

void LargeLineEdit::selectAll()
{
    anchor_ = 0;
    moveCursor(text_.size(), true);
}

void LargeLineEdit::deselect()
{
    anchor_ = cursor_;
    update();
}

void LargeLineEdit::insert(std::string_view text)
{
    insertText(FromUtf8(text));
    textChanged();
}

void LargeLineEdit::cut()
{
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
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(text_.mid(selectionStart(), selectionEnd() - selectionStart()),
                                              static_cast<QClipboard::Mode>(mode));
}

void LargeLineEdit::paste()
{
    // The clipboard's text as the program reads it (its bytes, not the
    // toolkit's conversion), with the same presentation of a failure. Line
    // breaks stay in the text, as in the toolkit's line edit; they are drawn
    // as spaces.
    std::string bytes;
    bool read = false;
    const auto get = [&] {
        bytes = Clipboard()->GetAsText();
        read = true;
    };
    if (Application != nullptr)
        Application->Protect(get);
    else
        get();
    if (!read)
        return;
    const QString clip = FromUtf8(bytes);
    if (clip.isEmpty() && !hasSelectedText())
        return;
    separate();
    insertText(clip);
    separate();
    textChanged();
}

void LargeLineEdit::undo()
{
    if (!history_.canUndo())
        return;
    EditHistory::Step step = history_.takeUndo();
    for (auto e = step.rbegin(); e != step.rend(); ++e)
        applyEdit(e->pos, e->inserted.size(), e->removed);
    cursor_ = step.front().cursorBefore;
    anchor_ = step.front().anchorBefore;
    history_.undone(std::move(step));
    textChanged();
}

void LargeLineEdit::redo()
{
    if (!history_.canRedo())
        return;
    EditHistory::Step step = history_.takeRedo();
    for (const EditHistory::Edit& e : step)
        applyEdit(e.pos, e.removed.size(), e.inserted);
    cursor_ = anchor_ = step.back().pos + step.back().inserted.size();
    history_.redone(std::move(step));
    textChanged();
}

std::pair<qsizetype, qsizetype> LargeLineEdit::visibleRange() const
{
    const qsizetype first = positionAt(hscroll_ * kUnit);
    const qsizetype last = positionAt((hscroll_ + std::max(1, lineRect().width()) - 1) * kUnit);
    return {first, std::min(text_.size(), last + 1)};
}

QRect LargeLineEdit::characterRect(qsizetype pos) const
{
    pos = std::clamp<qsizetype>(pos, 0, text_.size());
    const QRect line = lineRect();
    const std::int64_t x = Pixels(xOf(pos)) - hscroll_ + line.x();
    const std::int64_t w = pos < text_.size() ? std::max<std::int64_t>(1, Pixels(xOf(nextCharPos(pos))) - Pixels(xOf(pos))) : 1;
    if (x + w < line.left() || x > line.right())
        return {};
    return QRect(static_cast<int>(x), line.y(), static_cast<int>(w), line.height());
}

// --- Looks -----------------------------------------------------------------

void LargeLineEdit::initStyleOption(QStyleOptionFrame* option) const
{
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
    const QRect line = lineRect();
    const qsizetype n = text_.size();
    Window w;
    w.begin = positionAt(hscroll_ * kUnit);
    while (w.begin > 0 && w.begin < n && Continues(text_[w.begin]))
        --w.begin;
    const std::int64_t left = xOf(w.begin);
    // A little beyond the right edge: the layout's kerning may pull
    // characters in.
    const std::int64_t right = (hscroll_ + line.width() + line.width() / 4 + 16) * kUnit;
    std::int64_t x = left;
    w.end = w.begin;
    while (w.end < n && x <= right && w.end - w.begin < kMaxWindow)
        x += advanceAt(w.end++);
    while (w.end < n && Continues(text_[w.end]))
        ++w.end;

    QString shown = text_.mid(w.begin, w.end - w.begin);
    for (QChar& c : shown)
        if (ShownAsSpace(c))
            c = u' ';
    w.layout = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    w.layout->setTextOption(option);
    w.layout->setCacheEnabled(true);
    w.layout->beginLayout();
    const QTextLine textLine = w.layout->createLine();
    w.layout->endLayout();

    w.x = line.x() + static_cast<int>(Pixels(left) - hscroll_);
    // The baseline stays put when a fallback font makes the line taller.
    w.y = line.y() - (qRound(textLine.ascent()) - QFontMetrics(font()).ascent());
    // The index rounds advances to pixels, the layout does not: keep the
    // caret inside the line as drawn.
    if (cursor_ >= w.begin && cursor_ <= w.end) {
        const int cx = w.x + qRound(textLine.cursorToX(static_cast<int>(cursor_ - w.begin)));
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
    int x = line.x();
    if (cursor_ >= w.begin && cursor_ <= w.end)
        x = w.x + qRound(w.layout->lineAt(0).cursorToX(static_cast<int>(cursor_ - w.begin)));
    return QRect(x - 2, line.y() - 1, cursorWidth() + 4, line.height() + 2);
}

void LargeLineEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    painter.setClipRect(contents);

    const Window w = window();
    const QPalette& pal = palette();
    painter.setPen(pal.text().color());
    QList<QTextLayout::FormatRange> selections;
    const qsizetype selBegin = std::clamp(selectionStart(), w.begin, w.end);
    const qsizetype selEnd = std::clamp(selectionEnd(), w.begin, w.end);
    if (selBegin < selEnd) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(selBegin - w.begin);
        range.length = static_cast<int>(selEnd - selBegin);
        range.format.setBackground(pal.brush(QPalette::Highlight));
        range.format.setForeground(pal.brush(QPalette::HighlightedText));
        selections.append(range);
    }
    const QPointF origin(w.x, w.y);
    w.layout->draw(&painter, origin, selections, contents);
    if (hasFocus() && caretOn_ && cursor_ >= w.begin && cursor_ <= w.end)
        w.layout->drawCursor(&painter, origin, static_cast<int>(cursor_ - w.begin), cursorWidth());
}

QSize LargeLineEdit::sizeHint() const
{
    // The toolkit's line edit's figures.
    ensurePolished();
    const QFontMetrics fm(font());
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int h = std::max(fm.height(), std::max(14, iconSize - 2)) + 2 * kVerticalMargin;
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
    const int w = fm.maxWidth() + 2 * kHorizontalMargin;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

// --- Positions ---------------------------------------------------------------

void LargeLineEdit::measureFont()
{
    positions_.setFont(font());
}

qsizetype LargeLineEdit::nearestPosition(std::int64_t x) const
{
    const qsizetype i = positionAt(x);
    if (i >= text_.size())
        return text_.size();
    const std::int64_t left = xOf(i);
    return x - left < (advanceAt(i) + 1) / 2 ? i : nextCharPos(i);
}

void LargeLineEdit::adjustScroll()
{
    // As the toolkit's line edit scrolls: only as far as needed to show the
    // caret, and no empty room on the right once the text is wider than the
    // field.
    const int width = lineRect().width();
    const std::int64_t used = Pixels(textWidth()) + 1;
    const std::int64_t cx = Pixels(xOf(cursor_));
    if (used <= width)
        hscroll_ = 0;
    else if (cx - hscroll_ >= width)
        hscroll_ = cx - width + 1;
    else if (cx - hscroll_ < 0 && hscroll_ < used)
        hscroll_ = cx;
    else if (used - hscroll_ < width)
        hscroll_ = used - width + 1;
    else
        hscroll_ = std::max<std::int64_t>(0, hscroll_);
}

qsizetype LargeLineEdit::xToPos(int x) const
{
    const Window w = window();
    const QTextLine line = w.layout->lineAt(0);
    if (x >= w.x && x <= w.x + line.naturalTextWidth() && w.end > w.begin)
        return w.begin + line.xToCursor(x - w.x, QTextLine::CursorBetweenCharacters);
    return nearestPosition((hscroll_ + x - lineRect().x()) * kUnit);
}

// --- Caret movement ----------------------------------------------------------

qsizetype LargeLineEdit::nextCharPos(qsizetype pos) const
{
    if (pos >= text_.size())
        return text_.size();
    const qsizetype len = std::min<qsizetype>(text_.size() - pos, 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text_).mid(pos, len));
    const qsizetype next = finder.toNextBoundary();
    return next <= 0 ? pos + 1 : pos + next;
}

qsizetype LargeLineEdit::prevCharPos(qsizetype pos) const
{
    if (pos <= 0)
        return 0;
    const qsizetype begin = std::max<qsizetype>(0, pos - 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text_).mid(begin, pos - begin));
    finder.toEnd();
    const qsizetype prev = finder.toPreviousBoundary();
    return prev < 0 ? pos - 1 : begin + prev;
}

qsizetype LargeLineEdit::nextWordPos(qsizetype pos) const
{
    const qsizetype n = text_.size();
    if (pos >= n)
        return n;
    if (IsWordSeparator(text_[pos])) {
        ++pos;
        while (pos < n && IsWordSeparator(text_[pos]))
            ++pos;
    } else {
        while (pos < n && !text_[pos].isSpace() && !IsWordSeparator(text_[pos]))
            ++pos;
    }
    while (pos < n && text_[pos].isSpace())
        ++pos;
    return pos;
}

qsizetype LargeLineEdit::prevWordPos(qsizetype pos) const
{
    while (pos > 0 && text_[pos - 1].isSpace())
        --pos;
    if (pos > 0 && IsWordSeparator(text_[pos - 1])) {
        --pos;
        while (pos > 0 && IsWordSeparator(text_[pos - 1]))
            --pos;
    } else {
        while (pos > 0 && !text_[pos - 1].isSpace() && !IsWordSeparator(text_[pos - 1]))
            --pos;
    }
    return pos;
}

void LargeLineEdit::moveCursor(qsizetype pos, bool mark)
{
    if (pos != cursor_)
        separate();
    cursor_ = pos;
    if (!mark)
        anchor_ = pos;
    adjustScroll();
    resetBlink();
    update();
    updateMicroFocus();
    notifyAccessible();
}

void LargeLineEdit::selectWordAt(qsizetype pos)
{
    // As the toolkit does it: the word around pos, without the spaces after.
    const qsizetype begin = prevWordPos(nextWordPos(pos));
    qsizetype end = nextWordPos(begin);
    while (end > pos && text_[end - 1].isSpace())
        --end;
    moveCursor(begin, false);
    moveCursor(end, true);
}

// --- Editing -------------------------------------------------------------------

void LargeLineEdit::applyEdit(qsizetype pos, qsizetype removedLength, const QString& inserted)
{
    text_.replace(pos, removedLength, inserted);
    reindexFrom(pos);
}

void LargeLineEdit::replace(qsizetype from, qsizetype to, const QString& with)
{
    history_.record({from, text_.mid(from, to - from), with, cursor_, anchor_});
    applyEdit(from, to - from, with);
    cursor_ = anchor_ = from + with.size();
}

void LargeLineEdit::insertText(const QString& text)
{
    if (hasSelectedText()) {
        separate();
        replace(selectionStart(), selectionEnd(), text);
    } else {
        replace(cursor_, cursor_, text);
    }
}

void LargeLineEdit::removeSelection()
{
    if (!hasSelectedText())
        return;
    separate();
    replace(selectionStart(), selectionEnd(), {});
}

void LargeLineEdit::backspace()
{
    if (hasSelectedText()) {
        removeSelection();
        return;
    }
    if (cursor_ == 0)
        return;
    // One character, not a whole cluster, as the toolkit does; a surrogate
    // pair goes as one.
    qsizetype from = cursor_ - 1;
    if (from > 0 && text_[from].isLowSurrogate() && text_[from - 1].isHighSurrogate())
        --from;
    replace(from, cursor_, {});
}

void LargeLineEdit::del()
{
    if (hasSelectedText())
        removeSelection();
    else if (cursor_ < text_.size())
        replace(cursor_, nextCharPos(cursor_), {});
}

void LargeLineEdit::textChanged()
{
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
    QAccessibleTextCursorEvent caret(this, static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selection(this, static_cast<int>(selectionStart()),
                                            static_cast<int>(selectionEnd()));
    selection.setCursorPosition(static_cast<int>(cursor_));
    QAccessible::updateAccessibility(&selection);
}

void LargeLineEdit::resetBlink()
{
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void LargeLineEdit::updateCaret()
{
    update(caretRect());
}

// --- Events ----------------------------------------------------------------------

bool LargeLineEdit::event(QEvent* event)
{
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
        setSelection(cursor_, text_.size() - cursor_);
        copy();
        del();
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::MoveToStartOfBlock) ||
               is(QKeySequence::MoveToStartOfDocument)) {
        moveCursor(0, false);
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::MoveToEndOfBlock) ||
               is(QKeySequence::MoveToEndOfDocument)) {
        moveCursor(text_.size(), false);
    } else if (is(QKeySequence::SelectStartOfLine) || is(QKeySequence::SelectStartOfBlock) ||
               is(QKeySequence::SelectStartOfDocument)) {
        moveCursor(0, true);
    } else if (is(QKeySequence::SelectEndOfLine) || is(QKeySequence::SelectEndOfBlock) ||
               is(QKeySequence::SelectEndOfDocument)) {
        moveCursor(text_.size(), true);
    } else if (is(QKeySequence::MoveToNextChar)) {
        moveCursor(nextCharPos(cursor_), false);
    } else if (is(QKeySequence::SelectNextChar)) {
        moveCursor(nextCharPos(cursor_), true);
    } else if (is(QKeySequence::MoveToPreviousChar)) {
        moveCursor(prevCharPos(cursor_), false);
    } else if (is(QKeySequence::SelectPreviousChar)) {
        moveCursor(prevCharPos(cursor_), true);
    } else if (is(QKeySequence::MoveToNextWord)) {
        moveCursor(nextWordPos(cursor_), false);
    } else if (is(QKeySequence::SelectNextWord)) {
        moveCursor(nextWordPos(cursor_), true);
    } else if (is(QKeySequence::MoveToPreviousWord)) {
        moveCursor(prevWordPos(cursor_), false);
    } else if (is(QKeySequence::SelectPreviousWord)) {
        moveCursor(prevWordPos(cursor_), true);
    } else if (is(QKeySequence::Delete)) {
        del();
    } else if (is(QKeySequence::DeleteStartOfWord)) {
        if (!hasSelectedText())
            moveCursor(prevWordPos(cursor_), true);
        del();
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        if (!hasSelectedText())
            moveCursor(nextWordPos(cursor_), true);
        del();
    } else if (key == Qt::Key_Backspace && !ctrl) {
        backspace();
    } else {
        // Printable text, but not Ctrl+letter (AltGr, which is Ctrl+Alt, is).
        const QString text = event->text();
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        bool acceptable = false;
        if (!text.isEmpty()) {
            const QChar c = text.front();
            if (c.category() == QChar::Other_Format)
                acceptable = true;
            else if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
                acceptable = false;
            else
                acceptable = c.isPrint() || c.category() == QChar::Other_PrivateUse ||
                             (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
        }
        if (!acceptable) {
            event->ignore();
            return;
        }
        insertText(text);
    }
    textChanged();
    event->accept();
}

void LargeLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Commits only: text being composed is not shown in the field.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const qsizetype from =
                std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
            const qsizetype to = std::min<qsizetype>(from + event->replacementLength(), text_.size());
            replace(from, to, event->commitString());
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
    const qsizetype begin = std::max<qsizetype>(0, cursor_ - kSurrounding);
    const qsizetype end = std::min(text_.size(), cursor_ + kSurrounding);
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return caretRect();
    case Qt::ImFont:
        return font();
    case Qt::ImAbsolutePosition:
        return QVariant::fromValue(cursor_);
    case Qt::ImCursorPosition:
        return static_cast<int>(cursor_ - begin);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor_, begin, end) - begin);
    case Qt::ImSurroundingText:
        return text_.mid(begin, end - begin);
    case Qt::ImCurrentSelection: {
        const qsizetype a = std::clamp(selectionStart(), begin, end);
        const qsizetype b = std::clamp(selectionEnd(), begin, end);
        return text_.mid(a, b - a);
    }
    case Qt::ImTextBeforeCursor:
        return text_.mid(begin, cursor_ - begin);
    case Qt::ImTextAfterCursor:
        return text_.mid(cursor_, end - cursor_);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LargeLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (tripleClick_.isActive() &&
        (pos - tripleClickPos_).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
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
    if (!clipboard->supportsSelection())
        return;
    if (event->button() == Qt::LeftButton) {
        copyTo(QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton) {
        deselect();
        insertText(clipboard->text(QClipboard::Selection));
        textChanged();
    }
}

void LargeLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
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
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addAction(Tr("Delete"), this, [this] {
            del();
            textChanged();
        })
        ->setEnabled(hasSelectedText());
    menu.addSeparator();
    menu.addAction(label("Select All", QKeySequence::SelectAll), this, [this] { selectAll(); })
        ->setEnabled(!text_.isEmpty() && !(selectionStart() == 0 && selectionEnd() == text_.size()));
    menu.exec(event->globalPos());
}

void LargeLineEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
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
        tripleClick_.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

void LargeLineEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    adjustScroll();
}

void LargeLineEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        measureFont();
        reindexFrom(0);
        adjustScroll();
        update();
        break;
    case QEvent::StyleChange:
        adjustScroll();
        update();
        break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        update();
        break;
    default:
        break;
    }
}

} // namespace tamsel::qt
