// The layout that lays out plain text on a thread of its own, beside the
// toolkit's own in two editors alike: the same text must come out the same,
// pixel for pixel, with the same positions under the mouse and the same
// caret, before and after edits; and a document given more than plain text
// goes back to the toolkit's layout.

#include "toolkits/qt/PlainTextLayout.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace tamsel::qt {
namespace {

QString RandomBytesAsText(std::size_t size)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(1, 255);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(rng));
    return QString::fromUtf8(bytes);
}

QString Repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class PlainTextLayoutTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        for (auto* edit : {&stock_, &plain_}) {
            *edit = std::make_unique<QTextEdit>();
            (*edit)->resize(425, 89);
            (*edit)->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
            (*edit)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            (*edit)->show();
        }
        auto* doc = new QTextDocument(plain_.get());
        doc->setDefaultFont(stock_->document()->defaultFont());
        doc->setDocumentLayout(new PlainTextLayout(doc, nullptr));
        plain_->setDocument(doc);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plain_.get()));
    }

    // Both editors given the same edit.
    template <typename Edit>
    void Both(Edit edit)
    {
        for (QTextEdit* e : {stock_.get(), plain_.get()}) {
            QTextCursor cursor(e->document());
            edit(cursor);
            e->setTextCursor(cursor);
            e->ensureCursorVisible();
        }
    }

    // Everything the user meets, compared at the caret (where the editor
    // scrolled to) and at the top.
    void ExpectAlike(const char* when)
    {
        SCOPED_TRACE(when);
        // The toolkit's layout goes on laying out a whole text from a timer,
        // its scroll bar estimated meanwhile; asked its size, it finishes,
        // and its editor takes the size from the next events.
        stock_->document()->documentLayout()->documentSize();
        for (int same = 0, last = -1; same < 3; QTest::qWait(20)) {
            same = stock_->verticalScrollBar()->maximum() == last ? same + 1 : 0;
            last = stock_->verticalScrollBar()->maximum();
        }
        ASSERT_EQ(stock_->document()->documentLayout()->documentSize(),
                  plain_->document()->documentLayout()->documentSize());
        // Each paragraph where the toolkit's has it, broken into the same lines.
        const QAbstractTextDocumentLayout* stockLayout = stock_->document()->documentLayout();
        const QAbstractTextDocumentLayout* plainLayout = plain_->document()->documentLayout();
        ASSERT_EQ(stock_->document()->blockCount(), plain_->document()->blockCount());
        for (QTextBlock s = stock_->document()->begin(), p = plain_->document()->begin(); s.isValid();
             s = s.next(), p = p.next()) {
            ASSERT_EQ(stockLayout->blockBoundingRect(s), plainLayout->blockBoundingRect(p))
                << "paragraph " << s.blockNumber();
            ASSERT_EQ(s.layout()->lineCount(), p.layout()->lineCount()) << "paragraph " << s.blockNumber();
            for (int i = 0; i < s.layout()->lineCount(); ++i)
                ASSERT_EQ(s.layout()->lineAt(i).naturalTextRect(), p.layout()->lineAt(i).naturalTextRect())
                    << "paragraph " << s.blockNumber() << ", line " << i;
        }
        for (int scroll : {-1, 0}) {
            for (QTextEdit* e : {stock_.get(), plain_.get()}) {
                if (scroll >= 0)
                    e->verticalScrollBar()->setValue(scroll);
                e->viewport()->repaint();
            }
            EXPECT_EQ(stock_->verticalScrollBar()->maximum(), plain_->verticalScrollBar()->maximum());
            EXPECT_EQ(stock_->verticalScrollBar()->value(), plain_->verticalScrollBar()->value());
            EXPECT_EQ(stock_->cursorRect(), plain_->cursorRect());
            EXPECT_TRUE(stock_->viewport()->grab().toImage() == plain_->viewport()->grab().toImage())
                << "drawn differently, scrolled to " << scroll;
            for (int y = -5; y < 100; y += 7)
                for (int x = -3; x < 430; x += 37)
                    ASSERT_EQ(stock_->cursorForPosition({x, y}).position(),
                              plain_->cursorForPosition({x, y}).position())
                        << "at " << x << ", " << y;
        }
    }

    std::unique_ptr<QTextEdit> stock_, plain_;
};

const QString& Text(int which)
{
    static const QString texts[] = {
        // Random bytes as UTF-8: every script a byte can start, replacement
        // characters, control characters, all kinds of line breaks.
        RandomBytesAsText(96 * 1024).left(64 * 1024),
        // Prose with tabs, empty lines, CR LF, a lone CR, right-to-left text.
        Repeated(QString::fromUtf8("Lorem ipsum\tdolor sit amet,\r\nconsectetur \xd7\x90\xd7\x91\xd7\x92 adipiscing "
                                   "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a elit\n\n\r\xd7\x90 sed do eiusmod tempor "),
                 300),
        // One paragraph longer than the view, with no place to break.
        Repeated(QStringLiteral("0123456789"), 3000),
        // A few short lines, laid out on this thread only.
        QStringLiteral("Hi!\r\nthere\n"),
    };
    return texts[which];
}

INSTANTIATE_TEST_SUITE_P(Texts, PlainTextLayoutTest, ::testing::Range(0, 4));

TEST_P(PlainTextLayoutTest, LaysOutDrawsAndHitsAsTheToolkitsLayout)
{
    Both([](QTextCursor& c) { c.insertText(Text(GetParam())); });
    // A whole text pasted is laid out on the layout thread: the editor's
    // thread lays out only what it shows (here the end).
    const QTextDocument* doc = plain_->document();
    if (doc->blockCount() > 100) {
        EXPECT_EQ(doc->findBlockByNumber(doc->blockCount() / 2).layout()->lineCount(), 0);
    }
    ExpectAlike("pasted");

    Both([](QTextCursor& c) {
        c.setPosition(c.document()->characterCount() / 3);
        c.insertText(QStringLiteral("inserted\nin two lines "));
    });
    ExpectAlike("after an insertion");

    Both([](QTextCursor& c) {
        c.setPosition(c.document()->characterCount() / 4);
        c.setPosition(c.document()->characterCount() / 2, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
    ExpectAlike("after a removal");

    Both([](QTextCursor& c) {
        c.setPosition(1);
        c.setPosition(c.document()->characterCount() - 1, QTextCursor::KeepAnchor);
    });
    ExpectAlike("all selected");

    for (QTextEdit* e : {stock_.get(), plain_.get()})
        e->resize(300, 120);
    ExpectAlike("at another width");
}

TEST_F(PlainTextLayoutTest, ATableHandsTheDocumentToTheToolkitsLayout)
{
    Both([](QTextCursor& c) { c.insertText(Text(1)); });
    ASSERT_NE(dynamic_cast<PlainTextLayout*>(plain_->document()->documentLayout()), nullptr);
    Both([](QTextCursor& c) {
        c.setPosition(10);
        c.insertTable(2, 2);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(dynamic_cast<PlainTextLayout*>(plain_->document()->documentLayout()), nullptr);
    // Handed over after the edit, which scrolled as the paragraphs' layout
    // had it; compared from the top.
    for (QTextEdit* e : {stock_.get(), plain_.get()})
        e->verticalScrollBar()->setValue(0);
    ExpectAlike("with a table");
}

} // namespace
} // namespace tamsel::qt

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setCursorFlashTime(0); // the caret always drawn, in both
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
