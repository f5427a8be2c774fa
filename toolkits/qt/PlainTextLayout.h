#pragma once
// A document layout for plain text in the toolkit's rich-text editor. The
// toolkit's own layout runs on the window's thread and lays out a text of
// every script at a microsecond or more a character; this one finds the
// height of each paragraph on a thread of its own, so that a paste can be
// laid out while the rest of a refresh goes on, and lays out on the window's
// thread only the paragraphs it draws or is asked about. Lines, heights and
// positions come out as the toolkit's layout places them.
//
// Lines wrap at the page's width (the editor's own width). It lays out
// paragraphs of plain text only: once the document holds anything else (a
// table, a list, a picture, a paragraph or character format of its own),
// the toolkit's layout takes over.

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextOption>

#include <functional>
#include <memory>
#include <vector>

class QTextLayout;

namespace tamsel::qt {

class PlainTextLayout : public QAbstractTextDocumentLayout {
public:
    // `installed` is called with each layout the document is given from
    // now on (this one, the toolkit's one after it), to register handlers.
    PlainTextLayout(QTextDocument* doc, std::function<void(QAbstractTextDocumentLayout*)> installed);
    ~PlainTextLayout() override;

    // Gives the document the toolkit's layout, if it has this one.
    static void UseToolkitLayout(QTextDocument* doc);
    // Lays out one paragraph's `layout` as this layout does: in the
    // document's `option`, the paragraph's own `direction`, lines `width`
    // wide. Returns its height.
    static qreal LayOutParagraph(QTextLayout& layout, const QTextOption& option, Qt::LayoutDirection direction,
                                 qreal width);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void customEvent(QEvent* event) override;

private:
    struct Job;
    struct Receiver;
    struct Settings {
        qreal width = 0; // of a line
        qreal margin = 0;
        QFont font;
        QTextOption option;
        bool operator==(const Settings& other) const;
    };

    Settings Current() const;
    // Lays out `block` on this thread, if it is not; returns its height.
    qreal LayOut(const QTextBlock& block) const;
    // Takes in the heights, laying out here those the layout thread has not
    // come to and waiting for the one it is on; `tell`: and tells the editor
    // of the new size.
    void Settle(bool tell = true) const;
    void Tops() const;
    qreal Top(int block) const;
    QTextBlock BlockAt(qreal y) const;
    void EmitSize() const;
    void HandOver() const;

    std::function<void(QAbstractTextDocumentLayout*)> installed_;
    Settings settings_;
    bool settled_ = false; // settings_ are those laid out with
    mutable std::vector<qreal> heights_; // each paragraph's, by number
    mutable std::vector<qreal> tops_; // of each paragraph, and the end
    mutable bool topsValid_ = false;
    mutable std::shared_ptr<Job> job_; // the paragraphs being laid out on the layout thread
    std::shared_ptr<Receiver> receiver_;
    mutable QSizeF reported_;
    mutable bool handOverAsked_ = false;
    bool leaving_ = false; // for the toolkit's layout
};

} // namespace tamsel::qt
