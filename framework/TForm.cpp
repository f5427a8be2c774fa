// Forms: their controls, the layout scale, placement, focus memory, modal
// showing, the default button and close requests. The window itself is the
// form's peer.

#include "framework/TForm.h"

#include "framework/TApplication.h"
#include "framework/TButton.h"
#include "framework/TLabel.h"
#include "framework/Toolkit.h"

#include <algorithm>
#include <cmath>

namespace tamsel {

namespace {

// The layout was made at 96 pixels per inch with text height 13. The
// font's size in points follows the screen's density; the layout follows
// the font's new text height divided by 13, whatever the face's rendering
// at this density (bitmap faces come in other steps at other densities),
// or the growth of its text width where that is more, so that no caption
// of a substituted face comes out wider than the box laid out for it.
constexpr double kLayoutTextHeight = 13.0;

// Gives screen pixels per layout unit. At 120 dpi an 8-point font is also measured at 8 * 96 / 120
// = 6.4 points, which stands for its width at 96 dpi. With a text height of 16 and a width growth
// of 1.25, the result is the larger of 16 / 13 = 1.23 and 1.25.
double LayoutScale(const TFont& font)
{
    const Toolkit& toolkit = Application->GetToolkit();
    const double dpi = toolkit.ScreenDpi();
    // Near 96 the layout fits as it is, and a density of zero or less cannot be divided by below.
    if (std::abs(dpi - 96.0) < 0.5 || dpi <= 0) {
        return 1.0;
    }
    const TTextMetrics now = toolkit.Measure(font, font.Size);
    const TTextMetrics then = toolkit.Measure(font, font.Size * 96.0 / dpi);
    const double byHeight = now.height > 0 ? std::round(now.height) / kLayoutTextHeight : 1.0;
    const double byWidth = then.sampleWidth > 0 ? now.sampleWidth / then.sampleWidth : 1.0;
    return std::max(byHeight, byWidth);
}

} // namespace

TForm::TForm() : peer_(Application->GetToolkit().MakeForm(*this))
{
    font_.Name = "MS Sans Serif";
    SetColor(TColor::BtnFace);
    SetFont(font_);
}

TForm::~TForm()
{
    // Each control's destructor calls RemoveControl, which takes it out of controls_; that shrinks
    // the list and ends the loop.
    while (!controls_.empty()) {
        delete controls_.back();
    }
}

void TForm::InsertControl(TControl* control)
{
    // Runs from TControl's constructor, before the control has a peer, so loops over controls_
    // check HasPeer before they use one.
    controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Otherwise Show or ActiveControl could later use a destroyed control.
    if (lastFocus_ == control) {
        lastFocus_ = nullptr;
    }
}

int TForm::Scale(int value) const
{
    // Rounds to the nearest pixel, halves away from zero: 10 units at scale 1.25 are 12.5, so 13
    // pixels.
    return static_cast<int>(std::lround(value * scale_));
}

void TForm::ApplyClientSize()
{
    peer_->SetClientSize({Scale(clientWidth_), Scale(clientHeight_)});
}

void TForm::ApplyGeometry(TControl& control)
{
    TRect rect{Scale(control.Left()), Scale(control.Top()), Scale(control.Width()), Scale(control.Height())};
    const auto* label = dynamic_cast<const TLabel*>(&control);
    // An auto-sized label takes the size its peer reports; if that is empty, it keeps the scaled
    // rectangle like other controls.
    if (const TSize own = label != nullptr && label->AutoSize() ? control.Peer().NaturalSize() : TSize{};
        !own.Empty()) {
        rect.width = own.width;
        rect.height = own.height;
    }
    control.Peer().SetBounds(rect);
}

void TForm::ApplyTabOrder()
{
    std::vector<TControl*> stops;
    for (TControl* control : controls_) {
        if (!control->HasPeer()) {
            continue;
        }
        ControlPeer& peer = control->Peer();
        if (!peer.CanFocus()) {
            continue;
        }
        peer.SetTabStop(control->TabOrder() >= 0);
        if (control->TabOrder() >= 0) {
            stops.push_back(control);
        }
    }
    // Stable, so equal orders keep creation order: orders 2, -1, 0, 2 give the third control, then
    // the first, then the fourth.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::vector<ControlPeer*> peers;
    peers.reserve(stops.size());
    for (TControl* control : stops) {
        peers.push_back(&control->Peer());
    }
    peer_->SetTabOrder(peers);
}

TControl* TForm::FirstInTabOrder() const
{
    TControl* first = nullptr;
    for (TControl* control : controls_) {
        // The strict comparison keeps the earliest of equal orders, the same control that
        // ApplyTabOrder puts first.
        if (control->TabOrder() >= 0 && control->HasPeer() && control->Peer().CanFocus() &&
            (first == nullptr || control->TabOrder() < first->TabOrder())) {
            first = control;
        }
    }
    return first;
}

TControl* TForm::ControlOf(const ControlPeer* peer) const
{
    for (TControl* control : controls_) {
        if (peer != nullptr && control->HasPeer() && &control->Peer() == peer) {
            return control;
        }
    }
    return nullptr;
}

void TForm::Relayout()
{
    ApplyClientSize();
    for (TControl* control : controls_) {
        if (control->HasPeer()) {
            ApplyGeometry(*control);
        }
    }
}

void TForm::PlaceFirstTime()
{
    if (position_ == TPosition::Designed) {
        peer_->Move({left_, top_});
        return;
    }
    // Centred frame and all, never above or left of the screen's corner.
    const TSize frame = peer_->FrameSize();
    const TRect screen = peer_->Screen();
    // A 400-pixel frame on a 1920-pixel screen starts 760 pixels in; a frame wider than the screen
    // starts at its left edge.
    peer_->Move({screen.left + std::max(0, (screen.width - frame.width) / 2),
                 screen.top + std::max(0, (screen.height - frame.height) / 2)});
}

void TForm::SetCaption(std::string_view caption)
{
    peer_->SetCaption(caption);
}

std::string TForm::Caption() const
{
    return peer_->Caption();
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    peer_->SetBorderStyle(style);
    ApplyClientSize();
}

void TForm::SetPosition(TPosition position)
{
    position_ = position;
}

void TForm::SetOrigin(int left, int top)
{
    left_ = left;
    top_ = top;
    if (shown_) {
        peer_->Move({left, top});
    }
}

int TForm::Left() const
{
    // Once shown, the window itself is asked, since left_ does not follow a move by the user.
    return shown_ ? peer_->Origin().x : left_;
}

int TForm::Top() const
{
    return shown_ ? peer_->Origin().y : top_;
}

void TForm::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    ApplyClientSize();
}

void TForm::SetColor(TColor color)
{
    peer_->SetColor(color);
}

void TForm::SetFont(const TFont& font)
{
    font_ = font;
    const TFont installed = InstalledFont(font);
    peer_->SetFont(installed);
    // Measured on the face really used, and set before Relayout, which scales by it.
    scale_ = LayoutScale(installed);
    Relayout();
}

void TForm::SetWindowState(TWindowState state)
{
    peer_->SetWindowState(state);
}

void TForm::ScreenDensityChanged()
{
    // The form goes first: RefreshFont places a control again and needs the new scale.
    SetFont(font_);
    for (TControl* control : controls_) {
        if (control->HasPeer()) {
            control->RefreshFont();
        }
    }
}

void TForm::Show()
{
    // The first showing focuses the first tab stop; later ones return to the control Hide
    // remembered.
    TControl* focus = lastFocus_;
    if (!shown_) {
        PlaceFirstTime();
        focus = FirstInTabOrder();
    }
    peer_->Show();
    shown_ = true;
    if (focus != nullptr) {
        focus->SetFocus();
    }
}

void TForm::Hide()
{
    // Read before hiding, which may take the focus away.
    if (TControl* focus = ControlOf(peer_->FocusedControl())) {
        lastFocus_ = focus;
    }
    peer_->Hide();
    if (modal_) {
        peer_->EndModalLoop();
    }
}

void TForm::Close()
{
    CloseRequested();
}

void TForm::AddCtrlShortcut(char letter, TNotifyEvent handler)
{
    peer_->AddCtrlShortcut(letter, [this, handler = std::move(handler)] {
        Application->Protect([&] { handler(this); });
    });
}

bool TForm::Visible() const
{
    return peer_->Visible();
}

TModalResult TForm::ShowModal()
{
    // Cleared so that a result from an earlier showing is not returned. modal_ must be set before
    // Show, or SetModalResult would not hide the form.
    modalResult_ = TModalResult::None;
    modal_ = true;
    peer_->SetModal(true);
    Show();
    // A handler run while showing may already have set a result and hidden the form; the loop
    // would then start after the call meant to end it.
    if (Visible()) {
        peer_->RunModalLoop();
    }
    modal_ = false;
    peer_->SetModal(false);
    return modalResult_;
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (result != TModalResult::None && modal_) {
        Hide();
    }
}

TControl* TForm::ActiveControl() const
{
    if (TControl* focus = ControlOf(peer_->FocusedControl())) {
        return focus;
    }
    return lastFocus_;
}

void TForm::DoCreate()
{
    // A failing OnCreate is shown and goes no further, so CreateForm still keeps the form and can
    // make it the main one.
    Application->Protect([this] {
        if (OnCreate) {
            OnCreate(this);
        }
    });
}

void TForm::CloseRequested()
{
    // OnClose cannot keep the form open: whether it returns or fails, the closing below follows.
    if (OnClose)
        Application->Protect([this] { OnClose(this); });
    if (Application != nullptr && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
    } else if (modal_) {
        // Replaces a result set before, even by OnClose, so ShowModal returns Cancel.
        SetModalResult(TModalResult::Cancel);
    } else {
        Hide();
    }
}

void TForm::Activated()
{
    if (OnActivate)
        Application->Protect([this] { OnActivate(this); });
}

bool TForm::EscapePressed()
{
    if (!closeOnEscape_)
        return false;
    CloseRequested();
    return true;
}

bool TForm::EnterPressed()
{
    // The first default button in creation order wins, and Enter counts as handled even if its
    // handler fails.
    for (TControl* control : controls_) {
        auto* button = dynamic_cast<TButton*>(control);
        if (button != nullptr && button->Default()) {
            button->Pressed();
            return true;
        }
    }
    return false;
}

} // namespace tamsel
