// Controls on Qt: each kind is a QWidget child of its form's window.

#include "platform/qt/QtImpl.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace tamsel {

// Converts text and fonts between the neutral API and Qt, and carries out what all controls have
// in common. A control enters its form's list in the constructor, but gets its widget only through
// SetImpl, which must run before any setter and before the next control of the form is made.
// Geometry and tab order are left to the form, which knows the scale and the other controls.
QString ToQString(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

struct Substitutes {
    std::string_view family;
    std::array<const char*, 4> faces; // best first
};

// Faces with the metrics of the classic Windows ones come first, so that
// layouts made for those keep their proportions.
constexpr std::array kSubstitutes{
    Substitutes{"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}},
    Substitutes{"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"}},
};

QString InstalledFace(const TFont& font)
{
    const QString own = ToQString(font.Name);
    if (QFontDatabase::hasFamily(own)) {
        return own;
    }
    // Only a family that is not installed gets here. For "MS Sans Serif" with Liberation Sans and
    // Arial installed, Liberation Sans wins as the earlier entry; with the Russian charset it must
    // also support Cyrillic, else Arial is tried. If no installed face does, the first installed
    // one is taken.
    const auto it = std::find_if(kSubstitutes.begin(), kSubstitutes.end(),
                                 [&](const Substitutes& s) { return s.family == font.Name; });
    if (it == kSubstitutes.end()) {
        return own;
    }
    QString firstInstalled;
    for (const char* face : it->faces) {
        const QString name = QString::fromLatin1(face);
        if (!QFontDatabase::hasFamily(name)) {
            continue;
        }
        if (firstInstalled.isEmpty()) {
            firstInstalled = name;
        }
        if (font.Charset != TFontCharset::Russian ||
            QFontDatabase::writingSystems(name).contains(QFontDatabase::Cyrillic)) {
            return name;
        }
    }
    return firstInstalled.isEmpty() ? own : firstInstalled;
}

} // namespace

QFont ToQFont(const TFont& font)
{
    QFont qfont(InstalledFace(font));
    qfont.setPointSize(font.Size);
    qfont.setStyleHint(QFont::AnyStyle, QFont::PreferDefault);
    return qfont;
}

TControl::TControl(TForm* owner) : owner_(owner)
{
    owner_->InsertControl(this);
}

TControl::~TControl()
{
    // Leaves the list first, so that the form never walks over a control whose widget is gone.
    owner_->RemoveControl(this);
    if (impl_) {
        delete impl_->widget;
    }
}

void TControl::SetImpl(std::unique_ptr<Impl> impl)
{
    impl_ = std::move(impl);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    impl_->widget->show();
    owner_->GetImpl().ApplyTabOrder();
}

void TControl::SetName(std::string_view name)
{
    name_ = name;
    impl_->widget->setObjectName(ToQString(name));
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    owner_->GetImpl().ApplyGeometry(*this);
}

void TControl::SetTabOrder(int order)
{
    tabOrder_ = order;
    owner_->GetImpl().ApplyTabOrder();
}

void TControl::SetFont(const TFont& font)
{
    impl_->widget->setFont(ToQFont(font));
    // A kind that sizes itself through AutoSize may need another size with the new font.
    owner_->GetImpl().ApplyGeometry(*this);
}

void TControl::SetFocus()
{
    impl_->widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const
{
    return impl_->widget->hasFocus();
}

} // namespace tamsel
