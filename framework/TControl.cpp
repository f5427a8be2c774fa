// Controls: ownership by their form, geometry in layout units, focus order
// and fonts. The toolkit's side is the control's peer.

#include "framework/TControl.h"

#include "framework/TApplication.h"
#include "framework/TForm.h"
#include "framework/Toolkit.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>

namespace tamsel {

namespace {

struct Substitutes {
    std::string_view family;
    std::array<const char*, 4> faces; // best first
};

// Faces with the metrics of the classic Windows ones come first, so that
// layouts made for those keep their proportions where they are missing.
constexpr std::array kSubstitutes{
    Substitutes{"MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"}},
    Substitutes{"Courier New", {"Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"}},
};

std::string InstalledFace(const TFont& font)
{
    const Toolkit& toolkit = Application->GetToolkit();
    const bool cyrillic = font.Charset == TFontCharset::Russian;
    if (toolkit.HasFace(font.Name, cyrillic)) {
        return font.Name;
    }
    const auto it = std::find_if(kSubstitutes.begin(), kSubstitutes.end(),
                                 [&](const Substitutes& s) { return s.family == font.Name; });
    if (it == kSubstitutes.end()) {
        return font.Name;
    }
    const char* firstInstalled = nullptr;
    for (const char* face : it->faces) {
        if (!toolkit.HasFace(face, false)) {
            continue;
        }
        if (firstInstalled == nullptr) {
            firstInstalled = face;
        }
        if (!cyrillic || toolkit.HasFace(face, true)) {
            return face;
        }
    }
    return firstInstalled != nullptr ? firstInstalled : font.Name;
}

} // namespace

TFont InstalledFont(const TFont& font)
{
    // Asked for every form and control that sets a font, of a few faces:
    // each answer is a search of the system's fonts, a fraction of a
    // millisecond, so one per face and character set.
    static std::map<std::pair<std::string, TFontCharset>, std::string> known;
    const auto key = std::make_pair(font.Name, font.Charset);
    auto it = known.find(key);
    if (it == known.end())
        it = known.emplace(key, InstalledFace(font)).first;
    TFont installed = font;
    installed.Name = it->second;
    return installed;
}

TControl::TControl(TForm* owner) : owner_(owner)
{
    owner_->InsertControl(this);
}

TControl::~TControl()
{
    owner_->RemoveControl(this);
}

void TControl::SetPeer(std::unique_ptr<ControlPeer> peer)
{
    peer_ = std::move(peer);
    owner_->ApplyTabOrder();
}

void TControl::SetName(std::string_view name)
{
    name_ = name;
    peer_->SetName(name);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    owner_->ApplyGeometry(*this);
}

void TControl::SetTabOrder(int order)
{
    tabOrder_ = order;
    owner_->ApplyTabOrder();
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    peer_->SetFont(InstalledFont(font));
    owner_->ApplyGeometry(*this);
}

void TControl::RefreshFont()
{
    if (font_) {
        SetFont(*font_);
    }
}

void TControl::SetFocus()
{
    peer_->SetFocus();
}

bool TControl::Focused() const
{
    return peer_->Focused();
}

} // namespace tamsel
