// The drop-down choice on Qt: a QComboBox that cannot be typed into.

#include "toolkits/qt/QtPeers.h"

#include "framework/TComboBox.h"

#include <QComboBox>

namespace tamsel::qt {

namespace {

class ComboBox : public WidgetPeer<ComboBoxPeer> {
public:
    ComboBox(TComboBox& box, QWidget* parent) : WidgetPeer(new QComboBox(parent), Qt::StrongFocus)
    {
        Box()->setEditable(false);
        // Only the user's choices: activated is not sent for setCurrentIndex.
        QObject::connect(Box(), &QComboBox::activated, Box(), [&box, this](int index) {
            if (index != last_) {
                last_ = index;
                box.Changed();
            }
        });
    }

    void SetItems(const std::vector<std::string>& items) override
    {
        Box()->clear();
        for (const std::string& item : items)
            Box()->addItem(ToQString(item));
        last_ = Box()->currentIndex();
    }
    void SetItemIndex(int index) override
    {
        Box()->setCurrentIndex(index);
        last_ = index;
    }
    int ItemIndex() const override { return Box()->currentIndex(); }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(Widget()); }
    int last_ = -1;
};

} // namespace

std::unique_ptr<ComboBoxPeer> QtToolkit::MakeComboBox(TComboBox& box, FormPeer& parent)
{
    return std::make_unique<ComboBox>(box, ParentWidget(parent));
}

} // namespace tamsel::qt
