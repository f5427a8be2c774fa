#pragma once
// A top-level window holding controls. Forms are made by
// TApplication::CreateForm, which runs the creation handler OnCreate after
// construction, and are owned by the application until it ends. Closing a
// form hides it; it is never destroyed before the application.
//
// Layout: the form is laid out at 96 pixels per inch. On a screen of another
// density the font keeps its size in points, and the client size and every
// control's position and size are scaled by the ratio of the font's text
// height on that screen to its text height at 96 pixels per inch, or by that
// of its text width where the width grew more, so that captions still fit.
// The screen position is not scaled.

#include "framework/TControl.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel {

class FormPeer;

enum class TBorderStyle {
    Sizeable,   // the platform's ordinary resizable window
    Dialog,     // fixed size, title bar with a close box only
    ToolWindow, // fixed size, small title bar with a close box only
};

enum class TPosition {
    Designed,     // at SetOrigin's position
    ScreenCenter, // centred on the screen the first time it is shown
};

enum class TModalResult { None, Ok, Cancel };
// How a window is shown: as laid out, as an icon, or filling the screen.
enum class TWindowState { Normal, Minimized, Maximized };

enum class TColor { BtnFace, Window };

class TForm : public TObject {
public:
    TForm();
    ~TForm() override;

    void SetCaption(std::string_view caption);
    std::string Caption() const;

    void SetBorderStyle(TBorderStyle style);
    void SetPosition(TPosition position);
    // The window's screen position, in pixels, frame included.
    void SetOrigin(int left, int top);
    int Left() const;
    int Top() const;

    // In layout units.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    void SetColor(TColor color);
    // The default is "MS Sans Serif", 8 points.
    void SetFont(const TFont& font);
    // The screen's density changed under the form (another monitor): its
    // fonts are made again for it and the layout is scaled again.
    void ScreenDensityChanged();
    const TFont& Font() const { return font_; }

    // Runs once, in the creation step after construction.
    TNotifyEvent OnCreate;
    // Runs when the user closes the form (the close box, Esc where it
    // closes, Close), before it is hidden.
    TNotifyEvent OnClose;
    // Runs each time the form becomes the active window (gets the focus),
    // once the activation itself is done.
    TNotifyEvent OnActivate;

    // Ctrl and `letter` (A to Z) pressed anywhere in the form runs `handler`
    // under the application's default error presentation, before the
    // focused control sees it.
    void AddCtrlShortcut(char letter, TNotifyEvent handler);

    // Esc closes the form (off by default: forms have no cancel button).
    void SetCloseOnEscape(bool close) { closeOnEscape_ = close; }

    void Show();
    void SetWindowState(TWindowState state);
    void Hide();
    // The close box does the same: hides the form; a modal form ends with
    // TModalResult::Cancel; the main form ends the application's event loop.
    void Close();
    bool Visible() const;

    // Shows the form with every other window of the program disabled and
    // returns when it is hidden again. The first showing focuses the control
    // first in tab order, every later one the control focused when it was
    // last hidden.
    TModalResult ShowModal();
    // A result other than None ends ShowModal.
    void SetModalResult(TModalResult result);
    TModalResult ModalResult() const { return modalResult_; }

    // Layout units to the screen's pixels, for what a control lays out
    // itself (a table's columns).
    int ScaleToScreen(int value) const { return Scale(value); }

    // The control that has, or last had, the focus within the form.
    TControl* ActiveControl() const;

    // In the order they were made.
    const std::vector<TControl*>& Controls() const { return controls_; }

    // The creation step: OnCreate under the application's default error
    // presentation. TApplication::CreateForm calls it.
    void DoCreate();

    // From the toolkit: the user asked to close the window (the close box,
    // the window menu), or pressed Enter where no focused control takes it
    // (answers whether a default button took it).
    void CloseRequested();
    // From the toolkit, after the form became the active window.
    void Activated();
    bool EnterPressed();
    // Esc pressed where no focused control takes it (answers whether the
    // form took it).
    bool EscapePressed();

    FormPeer& Peer() const { return *peer_; }

private:
    // Layout units to pixels.
    int Scale(int value) const;
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ApplyGeometry(TControl& control);
    void ApplyTabOrder();
    void ApplyClientSize();
    void Relayout();
    void PlaceFirstTime();
    TControl* FirstInTabOrder() const;
    TControl* ControlOf(const ControlPeer* peer) const;

    std::vector<TControl*> controls_; // owned
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TFont font_;
    TPosition position_ = TPosition::Designed;
    int left_ = 0;
    int top_ = 0;
    bool shown_ = false;
    bool modal_ = false;
    bool closeOnEscape_ = false;
    double scale_ = 1.0;
    TControl* lastFocus_ = nullptr;
    TModalResult modalResult_ = TModalResult::None;
    std::unique_ptr<FormPeer> peer_;
};

} // namespace tamsel
