#include "toolkits/qt/PlainTextLayout.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace tamsel::qt {

namespace {

// Lines of a paragraph as the toolkit's document layout makes them: the
// whole width, leading included, one under the other.
qreal LayOutLines(QTextLayout& layout, const QTextOption& option, qreal width)
{
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// The options a paragraph is laid out with: the document's, in the
// paragraph's own direction, aligned to where that direction starts.
QTextOption ParagraphOption(QTextOption option, Qt::LayoutDirection direction)
{
    option.setTextDirection(direction);
    Qt::Alignment align = option.alignment();
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= Qt::AlignLeft;
    if (!(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            align ^= Qt::AlignLeft | Qt::AlignRight;
        align |= Qt::AlignAbsolute;
    }
    option.setAlignment(align);
    return option;
}

// A paragraph this layout lays out as the toolkit's would: no format of its
// own, no list, and characters without formats (a picture has one).
bool IsPlain(const QTextBlock& block)
{
    if (block.textList() != nullptr || !block.blockFormat().properties().isEmpty())
        return false;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (!it.fragment().charFormat().properties().isEmpty())
            return false;
    return true;
}

bool HasOnlyParagraphs(const QTextDocument* doc)
{
    const QTextFrameFormat root = doc->rootFrame()->frameFormat();
    const qreal margin = doc->documentMargin();
    return doc->rootFrame()->childFrames().isEmpty() && root.border() == 0 && root.padding() == 0 &&
           root.leftMargin() == margin && root.rightMargin() == margin && root.topMargin() == margin &&
           root.bottomMargin() == margin;
}

// The thread that lays out paragraphs: one. Text of many scripts is laid out
// mostly finding and loading the fonts for its characters, which each thread
// does again for itself, under one lock, and keeps (some megabytes a thread);
// only with those fonts at hand would its paragraphs divide among threads.
// Kept for the program's life, with the fonts it has loaded.
QThreadPool& Workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        qAddPostRoutine([] { delete pool; });
        return p;
    }();
    return *pool;
}

const QEvent::Type kLaidOut = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// Where a thread tells it is done: the layout while it lives.
struct PlainTextLayout::Receiver {
    std::mutex mutex;
    QObject* object = nullptr;
};

// Paragraphs to lay out, taken one at a time by whoever comes: the other
// thread from the start, this one when it needs them all.
struct PlainTextLayout::Job {
    int first = 0; // the first paragraph's number
    std::vector<QString> texts;
    std::vector<Qt::LayoutDirection> directions;
    std::vector<qreal> heights;
    QTextOption option;
    qreal width = 0;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable cv;
    bool running = false; // the other thread is taking paragraphs
    bool closed = false;  // this one has taken the rest: the other takes none
    std::shared_ptr<Receiver> receiver;

    void LayOutWith(const QFont& font)
    {
        for (std::size_t i; (i = next.fetch_add(1)) < texts.size();) {
            QTextLayout layout(texts[i], font);
            heights[i] = LayOutParagraph(layout, option, directions[i], width);
        }
    }
    // On the other thread, when it comes to it (maybe only after this one
    // has done it all).
    void Run(const QFont& font)
    {
        {
            const std::lock_guard lock(mutex);
            if (closed)
                return;
            running = true;
        }
        LayOutWith(font);
        {
            const std::lock_guard lock(mutex);
            running = false;
        }
        cv.notify_all();
    }
    bool Done()
    {
        const std::lock_guard lock(mutex);
        return !running && next.load() >= texts.size();
    }
    // What is left, on this thread, then the other's last paragraph.
    void Finish(const QFont& font)
    {
        LayOutWith(font);
        std::unique_lock lock(mutex);
        closed = true;
        cv.wait(lock, [this] { return !running; });
    }
    // Nothing more to lay out: the layout is gone.
    void Drop() { next.store(texts.size()); }
};

bool PlainTextLayout::Settings::operator==(const Settings& other) const
{
    return width == other.width && margin == other.margin && font == other.font &&
           option.wrapMode() == other.option.wrapMode() && option.alignment() == other.option.alignment() &&
           option.flags() == other.option.flags() && option.tabStopDistance() == other.option.tabStopDistance() &&
           option.textDirection() == other.option.textDirection() && option.tabs() == other.option.tabs() &&
           option.useDesignMetrics() == other.option.useDesignMetrics();
}

PlainTextLayout::PlainTextLayout(QTextDocument* doc, std::function<void(QAbstractTextDocumentLayout*)> installed)
    : QAbstractTextDocumentLayout(doc), installed_(std::move(installed))
{
    heights_.assign(static_cast<std::size_t>(std::max(1, doc->blockCount())), -1);
    receiver_ = std::make_shared<Receiver>();
    receiver_->object = this;
    if (installed_)
        installed_(this);
}

PlainTextLayout::~PlainTextLayout()
{
    if (job_)
        job_->Drop();
    // A thread may still be about to tell it.
    const std::lock_guard lock(receiver_->mutex);
    receiver_->object = nullptr;
}

void PlainTextLayout::UseToolkitLayout(QTextDocument* doc)
{
    auto* plain = dynamic_cast<PlainTextLayout*>(doc->documentLayout());
    if (plain == nullptr)
        return;
    auto installed = plain->installed_;
    plain->leaving_ = true;
    // The toolkit's layout lays out nothing without a page: its handlers go
    // in before it does (its own for pictures would read the files named).
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    doc->setDocumentLayout(nullptr); // deletes this one; the next call makes the toolkit's
    QAbstractTextDocumentLayout* stock = doc->documentLayout();
    if (installed)
        installed(stock);
    doc->setPageSize(page);
}

qreal PlainTextLayout::LayOutParagraph(QTextLayout& layout, const QTextOption& option, Qt::LayoutDirection direction,
                                       qreal width)
{
    return LayOutLines(layout, ParagraphOption(option, direction), width);
}

PlainTextLayout::Settings PlainTextLayout::Current() const
{
    const QTextDocument* doc = document();
    Settings s;
    s.margin = doc->documentMargin();
    const qreal page = doc->pageSize().width();
    // No page width: lines as long as their text (as far as the toolkit can
    // place them).
    s.width = page > 0 ? std::max<qreal>(0, page - 2 * s.margin) : qreal(1 << 24);
    s.font = doc->defaultFont();
    s.option = doc->defaultTextOption();
    return s;
}

qreal PlainTextLayout::LayOut(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    qreal height = 0;
    if (layout->lineCount() == 0) {
        height = LayOutParagraph(*layout, settings_.option, block.textDirection(), settings_.width);
    } else {
        for (int i = 0; i < layout->lineCount(); ++i)
            height += layout->lineAt(i).height();
    }
    if (const auto number = static_cast<std::size_t>(block.blockNumber());
        number < heights_.size() && heights_[number] != height) {
        heights_[number] = height;
        topsValid_ = false;
    }
    return height;
}

void PlainTextLayout::Settle(bool tell) const
{
    if (!job_)
        return;
    job_->Finish(settings_.font);
    std::copy(job_->heights.begin(), job_->heights.end(), heights_.begin() + job_->first);
    job_.reset();
    topsValid_ = false;
    if (tell)
        EmitSize();
}

void PlainTextLayout::Tops() const
{
    if (topsValid_)
        return;
    // A paragraph laid out neither here nor there yet: here, now.
    QTextBlock block = document()->begin();
    for (std::size_t i = 0; i < heights_.size() && block.isValid(); ++i, block = block.next())
        if (heights_[i] < 0)
            LayOut(block);
    tops_.resize(heights_.size() + 1);
    qreal y = settings_.margin;
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        tops_[i] = y;
        y += heights_[i];
    }
    tops_.back() = y;
    topsValid_ = true;
}

qreal PlainTextLayout::Top(int block) const
{
    // Above the paragraphs still being laid out, nothing waits for them.
    if (job_ && block <= job_->first) {
        qreal y = settings_.margin;
        QTextBlock b = document()->begin();
        for (int i = 0; i < block && b.isValid(); ++i, b = b.next())
            y += heights_[static_cast<std::size_t>(i)] >= 0 ? heights_[static_cast<std::size_t>(i)] : LayOut(b);
        return y;
    }
    Settle();
    Tops();
    return tops_[static_cast<std::size_t>(std::clamp<int>(block, 0, static_cast<int>(heights_.size())))];
}

QTextBlock PlainTextLayout::BlockAt(qreal y) const
{
    // The first paragraph reaching down to `y`: its last line takes a point
    // on the line between it and the next.
    Settle();
    Tops();
    const auto reaching = std::lower_bound(tops_.begin() + 1, tops_.end(), y);
    const int number = static_cast<int>(
        std::min<std::ptrdiff_t>(reaching - tops_.begin() - 1, static_cast<std::ptrdiff_t>(heights_.size()) - 1));
    return document()->findBlockByNumber(number);
}

void PlainTextLayout::EmitSize() const
{
    const QSizeF size = documentSize();
    if (size != reported_) {
        reported_ = size;
        emit const_cast<PlainTextLayout*>(this)->documentSizeChanged(size);
    }
}

QSizeF PlainTextLayout::documentSize() const
{
    const qreal end = Top(static_cast<int>(heights_.size()));
    return {settings_.width + 2 * settings_.margin, end + settings_.margin};
}

QRectF PlainTextLayout::frameBoundingRect(QTextFrame* frame) const
{
    if (frame != document()->rootFrame())
        return {};
    return {QPointF(0, 0), documentSize()};
}

QRectF PlainTextLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || block.document() != document())
        return {};
    const qreal top = Top(block.blockNumber());
    const qreal height = LayOut(block);
    block.layout()->setPosition(QPointF(settings_.margin, top));
    return {settings_.margin, top, settings_.width, height};
}

int PlainTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    const QTextBlock block = BlockAt(point.y());
    if (!block.isValid())
        return -1;
    const QRectF rect = blockBoundingRect(block);
    const int last = document()->characterCount() - 1;
    // Above the first paragraph, its start; below the last, the end.
    if (point.y() < rect.top())
        return accuracy == Qt::ExactHit ? -1 : block.position();
    if (point.y() > rect.bottom())
        return accuracy == Qt::ExactHit ? -1 : std::min(last, block.position() + block.length());
    const QPointF at = point - rect.topLeft();
    const QTextLayout* layout = block.layout();
    int offset = 0;
    bool onText = false;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF text = line.naturalTextRect();
        if (text.bottom() <= at.y()) {
            offset = std::max(offset, line.textStart() + line.textLength()); // a line above
        } else if (text.top() <= at.y()) {
            onText = text.left() <= at.x() && at.x() <= text.right();
            // An exact hit names the character under the point, not the
            // nearer edge between two.
            offset = line.xToCursor(at.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                      : QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    if (accuracy == Qt::ExactHit && !onText)
        return -1;
    return std::min(last, block.position() + offset);
}

void PlainTextLayout::draw(QPainter* painter, const PaintContext& context)
{
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, 1e9, 1e9);
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    for (QTextBlock block = BlockAt(clip.top()); block.isValid(); block = block.next()) {
        const QRectF rect = blockBoundingRect(block);
        if (rect.top() > clip.bottom())
            break;
        QList<QTextLayout::FormatRange> selections;
        const int start = block.position();
        const int end = start + block.length();
        // Ranges that reach outside the paragraph are handed on as they are:
        // the toolkit marks a selected line break by them.
        for (const Selection& selection : context.selections) {
            const int from = selection.cursor.selectionStart() - start;
            const int to = selection.cursor.selectionEnd() - start;
            if (from < block.length() && to > 0 && to > from)
                selections.append({from, to - from, selection.format});
        }
        QTextLayout* layout = block.layout();
        // Marks past the paragraph's lines (a selected line break at the
        // edge) are cut off, as the toolkit's layout cuts them.
        layout->draw(painter, QPointF(0, 0), selections, clip & layout->boundingRect().translated(layout->position()));
        // The caret; while an input method composes, the editor names it
        // within the text composed (below -1).
        int caret = -1;
        if (context.cursorPosition >= start && context.cursorPosition < end)
            caret = context.cursorPosition - start;
        else if (context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty())
            caret = layout->preeditAreaPosition() - (context.cursorPosition + 2);
        if (caret >= 0) {
            bool ok = false;
            const int width = property("cursorWidth").toInt(&ok);
            layout->drawCursor(painter, QPointF(0, 0), caret, ok ? width : 1);
        }
    }
    painter->restore();
}

void PlainTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const Settings now = Current();
    const bool relayout = charsRemoved == 0 && from == 0 && charsAdded == doc->characterCount();
    if (leaving_ || (relayout && settled_ && now == settings_))
        return; // the same paragraphs, at the same width
    Settle(false); // what it found is for the paragraphs as they were
    const auto count = static_cast<std::size_t>(doc->blockCount());
    std::size_t first = 0;
    std::size_t changed = count; // paragraphs to lay out from `first`
    if (relayout || !settled_ || !(now == settings_)) {
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            block.clearLayout();
        heights_.assign(count, -1);
    } else {
        first = static_cast<std::size_t>(doc->findBlock(from).blockNumber());
        // The paragraph the change ends in (the last one when it runs to
        // the end).
        const int end = std::min(from + charsAdded, doc->characterCount() - 1);
        const auto last = static_cast<std::size_t>(doc->findBlock(end).blockNumber());
        changed = last - first + 1;
        const std::size_t gone = changed + heights_.size() - count; // of the paragraphs before
        heights_.erase(heights_.begin() + static_cast<std::ptrdiff_t>(first),
                       heights_.begin() + static_cast<std::ptrdiff_t>(std::min(first + gone, heights_.size())));
        heights_.insert(heights_.begin() + static_cast<std::ptrdiff_t>(first), changed, -1);
        heights_.resize(count, -1);
    }
    settings_ = now;
    settled_ = true;
    topsValid_ = false;

    if (!HasOnlyParagraphs(doc)) {
        HandOver();
        return;
    }
    std::vector<QString> texts;
    std::vector<Qt::LayoutDirection> directions;
    texts.reserve(changed);
    directions.reserve(changed);
    qsizetype chars = 0;
    QTextBlock block = doc->findBlockByNumber(static_cast<int>(first));
    for (std::size_t i = 0; i < changed && block.isValid(); ++i, block = block.next()) {
        block.clearLayout(); // the document keeps a changed paragraph's old lines
        if (!IsPlain(block)) {
            HandOver();
            return;
        }
        texts.push_back(block.text());
        directions.push_back(block.textDirection());
        chars += texts.back().size();
    }

    // A few paragraphs are laid out when first drawn or asked about; a text
    // pasted whole goes to the layout thread.
    constexpr qsizetype kAlone = 8192;
    if (chars >= kAlone) {
        auto job = std::make_shared<Job>();
        job->first = static_cast<int>(first);
        job->heights.assign(texts.size(), 0);
        job->texts = std::move(texts);
        job->directions = std::move(directions);
        job->receiver = receiver_;
        job->option = settings_.option;
        job->width = settings_.width;
        // The thread's own copy: the toolkit keeps what it found for a font
        // in the font, which this thread goes on using.
        QFont font = settings_.font;
        font.setKerning(!font.kerning());
        font.setKerning(settings_.font.kerning());
        Workers().start([job, font] {
            job->Run(font);
            // What the layouts took goes back to the system: the thread's own
            // heap would keep it for the next paste.
#ifdef __GLIBC__
            malloc_trim(0);
#endif
            const std::lock_guard told(job->receiver->mutex);
            if (job->receiver->object != nullptr)
                QCoreApplication::postEvent(job->receiver->object, new QEvent(kLaidOut));
        });
        job_ = std::move(job);
        // The paragraph the change ends in is laid out here at once: a cursor
        // that has just inserted asks for it, and would wait for the rest.
        if (const QTextBlock last = doc->findBlockByNumber(static_cast<int>(first + changed - 1)); last.isValid())
            LayOut(last);
    } else {
        EmitSize();
    }
    emit update(QRectF(0, 0, 1e9, 1e9));
}

void PlainTextLayout::customEvent(QEvent* event)
{
    if (event->type() == kLaidOut && job_ && job_->Done()) {
        Settle();
        emit update(QRectF(0, 0, 1e9, 1e9));
    }
}

void PlainTextLayout::HandOver() const
{
    // Not from inside the document's call to this layout, which it deletes.
    if (std::exchange(handOverAsked_, true))
        return;
    QTextDocument* doc = document();
    QMetaObject::invokeMethod(doc, [doc] { UseToolkitLayout(doc); }, Qt::QueuedConnection);
}

} // namespace tamsel::qt
