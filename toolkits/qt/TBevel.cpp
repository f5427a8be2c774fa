// The bevel peer on Qt: a QFrame that draws nothing but its frame.

#include "toolkits/qt/QtPeers.h"

#include "framework/TBevel.h"

#include <QFrame>

namespace tamsel::qt {

namespace {

class Bevel : public WidgetPeer<BevelPeer> {
public:
    explicit Bevel(QWidget* parent) : WidgetPeer(new QFrame(parent), Qt::NoFocus)
    {
        Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void SetShape(TBevelShape shape, TBevelStyle style) override
    {
        auto* frame = static_cast<QFrame*>(Widget());
        // An etched line pair for a frame, a single sunken or raised edge for a box.
        frame->setFrameShape(shape == TBevelShape::Frame ? QFrame::Box : QFrame::Panel);
        frame->setFrameShadow(style == TBevelStyle::Lowered ? QFrame::Sunken : QFrame::Raised);
        frame->setLineWidth(1);
        frame->setMidLineWidth(0);
    }

};

} // namespace

std::unique_ptr<BevelPeer> QtToolkit::MakeBevel(TBevel&, FormPeer& parent)
{
    return std::make_unique<Bevel>(ParentWidget(parent));
}

} // namespace tamsel::qt
