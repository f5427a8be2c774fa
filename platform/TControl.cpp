// Controls: ownership by their form, geometry in layout units, focus order
// and fonts. The toolkit's side is the control's peer.

#include "platform/TControl.h"

#include "platform/TApplication.h"
#include "platform/TForm.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tamsel {

namespace {

// Each control registers with its form for its whole lifetime, keeps the requested state in its
// own fields and passes it on to its peer or its form. Fonts take an extra step: the peer gets an
// installed substitute, looked up in the table here. Names, fonts and focus go straight through
// the peer, so it must be set first.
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

} // namespace

// Needs a live Application. Only the face name is ever replaced; a font with no table entry comes
// back unchanged.
TFont InstalledFont(const TFont& font)
{
    const Toolkit& toolkit = Application->GetToolkit();
    const bool cyrillic = font.Charset == TFontCharset::Russian;
    if (toolkit.HasFace(font.Name, cyrillic)) {
        return font;
    }
    const auto it = std::find_if(kSubstitutes.begin(), kSubstitutes.end(),
                                 [&](const Substitutes& s) { return s.family == font.Name; });
    if (it == kSubstitutes.end()) {
        return font;
    }
    TFont installed = font;
    const char* firstInstalled = nullptr;
    for (const char* face : it->faces) {
        if (!toolkit.HasFace(face, false)) {
            continue;
        }
        if (firstInstalled == nullptr) {
            firstInstalled = face;
        }
        // For Russian text, if Liberation Mono is installed without Cyrillic and Cousine has it,
        // "Courier New" becomes Cousine.
        if (!cyrillic || toolkit.HasFace(face, true)) {
            installed.Name = face;
            return installed;
        }
    }
    // No listed face covers Cyrillic, so the best installed one is used.
    if (firstInstalled != nullptr) {
        installed.Name = firstInstalled;
    } else if (toolkit.HasFace(font.Name, false)) {
        installed.Name = font.Name;
    }
    return installed;
}

TControl::TControl(TForm* owner) : owner_(owner)
{
    owner_->InsertControl(this);
}

// The form must outlive its controls, because this calls back into it.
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

// Stores the font as requested, not the substitute, so that RefreshFont can repeat the lookup from
// the original name.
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
