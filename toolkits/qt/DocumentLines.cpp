// TLines over a QTextDocument.

#include "toolkits/qt/DocumentLines.h"

#include "toolkits/qt/QtPeers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tamsel::qt {

namespace {

class DocumentLines : public TLines {
public:
    explicit DocumentLines(std::function<QTextDocument*()> document) : document_(std::move(document)) {}

    void Clear() override { document_()->clear(); }

    void Add(std::string_view line) override
    {
        QTextDocument* doc = document_();
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        // The rule of views/TextLines.h in the document's terms: a line break
        // is a block boundary, so a text that does not end in one has a last
        // block that is not empty, and gets one first.
        QString text = ToQString(line);
        text += QLatin1Char('\n');
        if (!doc->lastBlock().text().isEmpty())
            text.prepend(QLatin1Char('\n'));
        cursor.insertText(text);
    }

    int Count() const override
    {
        const QTextDocument* doc = document_();
        return doc->blockCount() - (doc->lastBlock().text().isEmpty() ? 1 : 0);
    }

    std::string operator[](int index) const override
    {
        return FromQString(document_()->findBlockByNumber(index).text());
    }

private:
    std::function<QTextDocument*()> document_;
};

} // namespace

std::unique_ptr<TLines> MakeDocumentLines(std::function<QTextDocument*()> document)
{
    return std::make_unique<DocumentLines>(std::move(document));
}

} // namespace tamsel::qt
