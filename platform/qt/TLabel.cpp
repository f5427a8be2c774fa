// The label peer on Qt: a QLabel of plain text.

#include "platform/qt/QtPeers.h"

#include "platform/TLabel.h"

#include <QLabel>

namespace tamsel::qt {

namespace {

// Puts a QLabel behind the neutral label interface, converting captions on the way in and out.
// MakeLabel creates it as a child of the parent form's widget.
class Label : public WidgetPeer<LabelPeer> {
public:
    explicit Label(QWidget* parent) : WidgetPeer(new QLabel(parent), Qt::NoFocus)
    {
        // Without this Qt guesses the format, and a caption that looks like HTML would be shown as
        // markup.
        Text()->setTextFormat(Qt::PlainText);
        Text()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    TSize NaturalSize() const override
    {
        // Follows the current text and font, so it has to be asked again after either changes.
        const QSize size = Widget()->sizeHint();
        return {size.width(), size.height()};
    }
    void SetCaption(std::string_view caption) override { Text()->setText(ToQString(caption)); }
    std::string Caption() const override { return FromQString(Text()->text()); }

    // Labels take no focus.
    void SetTabStop(bool) override {}
    void SetFocus() override {}

private:
    QLabel* Text() const { return static_cast<QLabel*>(Widget()); }
};

} // namespace

std::unique_ptr<LabelPeer> QtToolkit::MakeLabel(TLabel&, FormPeer& parent)
{
    return std::make_unique<Label>(ParentWidget(parent));
}

} // namespace tamsel::qt
