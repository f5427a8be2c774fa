// The check box on Qt: a QCheckBox.

#include "toolkits/qt/QtPeers.h"

#include "framework/TCheckBox.h"

#include <QCheckBox>

namespace tamsel::qt {

namespace {

// A check box whose state lives in the QCheckBox alone: SetChecked and Checked go straight to it,
// and a user's click calls TCheckBox::Toggled once the state has changed, so Checked already gives
// the new value there.
class CheckBox : public WidgetPeer<CheckBoxPeer> {
public:
    CheckBox(TCheckBox& box, QWidget* parent) : WidgetPeer(new QCheckBox(parent), Qt::StrongFocus)
    {
        // clicked comes from the user only, not from setChecked.
        QObject::connect(Box(), &QCheckBox::clicked, Box(), [&box] { box.Toggled(); });
    }

    void SetCaption(std::string_view caption) override { Box()->setText(ToQString(caption)); }
    std::string Caption() const override { return FromQString(Box()->text()); }
    void SetChecked(bool checked) override { Box()->setChecked(checked); }
    bool Checked() const override { return Box()->isChecked(); }

private:
    // The cast holds because the constructor makes a QCheckBox and this class never replaces it.
    QCheckBox* Box() const { return static_cast<QCheckBox*>(Widget()); }
};

} // namespace

std::unique_ptr<CheckBoxPeer> QtToolkit::MakeCheckBox(TCheckBox& box, FormPeer& parent)
{
    return std::make_unique<CheckBox>(box, ParentWidget(parent));
}

} // namespace tamsel::qt
