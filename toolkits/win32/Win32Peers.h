#pragma once
// What the Win32 peers share, for the files of this folder only: the window
// classes, the form's view of its controls, fonts, and the two kinds of text
// the neutral API speaks (TControl.h): the program's own text in UTF-8,
// which reaches the screen through the W functions, and the clipboard's
// bytes in the ANSI code page, which the A functions take as they are.

#include "framework/Toolkit.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::win32 {

class Win32FormPeer;

// A window's whole text, through the A functions: clipboard data.
std::string WindowText(HWND hwnd);
void SetWindowTextBytes(HWND hwnd, std::string_view text);

// The program's own text (UTF-8) and the wide text of the W functions.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// Between that text and the ANSI code page's bytes; what the code page
// lacks becomes its default character.
std::string Utf8FromAnsi(std::string_view bytes);
std::string AnsiFromUtf8(std::string_view text);

// A window's whole text through the W functions: the program's own text.
std::wstring WideWindowText(HWND hwnd);
std::string UiWindowText(HWND hwnd);
void SetUiWindowText(HWND hwnd, std::string_view text);

// A GDI font for `font` at the screen's density; the caller owns it.
HFONT MakeFont(const TFont& font);
// The screen's density, pixels per inch: the system's, or the monitor's
// that a form was last moved to (WM_DPICHANGED, SetScreenDpi).
int ScreenDpiNow();
void SetScreenDpi(int dpi);

// The instance the program's window classes are registered with.
HINSTANCE Instance();

// What each control peer lets its form do with it.
class Win32Control {
public:
    virtual ~Win32Control() = default;
    // The window that takes the focus and the form's tab order.
    virtual HWND Window() const = 0;
    // WM_COMMAND from the control's window; true when handled.
    virtual bool Command(WORD /*notification*/) { return false; }
    // WM_NOTIFY from the control's window; true when handled (`result` is
    // then the answer).
    virtual bool Notify(const NMHDR& /*header*/, LRESULT& /*result*/) { return false; }
    // Windowless controls draw on the form's client area.
    virtual void PaintOnForm(HDC) {}
    // A caption drawn on the form (windowless).
    virtual bool IsLabel() const { return false; }
    // A push button: Enter while it has the focus presses it.
    virtual bool PressIfButton() { return false; }
    // The font the form gives to controls with none of their own.
    virtual void FormFontChanged(HFONT) {}
    // The caption of the label that names this control (TLabel::SetFocusControl),
    // for controls that tell screen readers their name themselves.
    virtual void NameFromLabel(std::string_view) {}
    virtual ControlPeer& Peer() = 0;
    // In the form's client area.
    virtual TRect Bounds() const = 0;
    virtual HFONT FontHandle() const { return Window() != nullptr ? reinterpret_cast<HFONT>(SendMessageA(Window(), WM_GETFONT, 0, 0)) : nullptr; }
};

// The common part of a control peer with a window of its own.
template <class Base>
class WindowedPeer : public Base, public Win32Control {
public:
    WindowedPeer(Win32FormPeer& form, HWND hwnd);
    ~WindowedPeer() override;

    HWND Window() const override { return hwnd_; }
    ControlPeer& Peer() override { return *this; }

    void SetBounds(const TRect& pixels) override;
    void SetFont(const TFont& font) override;
    void SetName(std::string_view name) override { name_ = name; }
    void SetTabStop(bool tabStop) override;
    void SetFocus() override;
    bool Focused() const override;
    void FormFontChanged(HFONT font) override;
    TRect Bounds() const override { return bounds_; }

protected:
    // Puts `next` in place of the present window (same bounds, font, tab
    // stop, place in the stacking order, and focus), then destroys the old.
    void Replace(HWND next);

    Win32FormPeer& form_;
    HWND hwnd_;
    HFONT ownFont_ = nullptr;
    std::string name_;
    TRect bounds_;
};

class Win32FormPeer : public FormPeer {
public:
    explicit Win32FormPeer(TForm& form);
    ~Win32FormPeer() override;

    void SetCaption(std::string_view caption) override;
    std::string Caption() const override;
    void SetBorderStyle(TBorderStyle style) override;
    void SetClientSize(TSize pixels) override;
    void SetColor(TColor color) override;
    void SetFont(const TFont& font) override;
    void Move(TPoint origin) override;
    TPoint Origin() const override;
    TSize FrameSize() const override;
    TRect Screen() const override;
    void Show() override;
    void SetWindowState(TWindowState state) override;
    void Hide() override;
    bool Visible() const override;
    void SetModal(bool modal) override;
    void RunModalLoop() override;
    void EndModalLoop() override;
    ControlPeer* FocusedControl() const override;
    void SetTabOrder(const std::vector<ControlPeer*>& stops) override;
    void AddCtrlShortcut(char letter, std::function<void()> action) override;
    // A key message for one of the form's shortcuts runs it: true then.
    bool TakeShortcut(const MSG& msg);

    HWND Window() const { return hwnd_; }
    HFONT Font() const { return font_; }
    void Add(Win32Control* control);
    void Remove(Win32Control* control);
    // Repaints the part of the client area a windowless control covers.
    void InvalidateArea(const TRect& area);

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void ApplyFrame();
    Win32Control* ControlWithFocus() const;

    TForm& form_;
    HWND hwnd_ = nullptr;
    DWORD style_ = WS_OVERLAPPEDWINDOW;
    DWORD exStyle_ = 0;
    TSize client_;
    HBRUSH background_ = nullptr; // a system brush, not owned
    HFONT font_ = nullptr;
    std::vector<Win32Control*> controls_;
    TWindowState state_ = TWindowState::Normal;
    bool modal_ = false;
    bool inModalLoop_ = false;
    std::vector<HWND> disabled_;
    HWND previousActive_ = nullptr;
    Win32Control* lastFocus_ = nullptr;
    std::vector<std::pair<char, std::function<void()>>> shortcuts_;
};

// The application's side: its hidden window (which owns every form and
// stands on the taskbar from the first form shown on), and the busy state.
class Win32Toolkit;
Win32Toolkit* TheToolkit();
// The toolkit of the application object; one at a time.
std::unique_ptr<Toolkit> MakeWin32Toolkit();
HWND ApplicationWindow();
void ShowApplicationOnTaskbar();
bool ProgramBusy();

// Disables every other enabled top-level window of the program (returns
// them), and gives them back.
std::vector<HWND> DisableOtherWindows(HWND except);
void EnableWindows(const std::vector<HWND>& windows);

// Handles messages until `done` (the loop of the program, and the nested
// loops of modal forms): dialog navigation for the forms' windows.
void RunMessageLoop(const std::function<bool()>& done);
// What the loops do first with a message: a form's Ctrl shortcut runs; true
// when the message was one.
bool TranslateFormShortcut(const MSG& msg);

// The dialog manager moves the default frame only when Tab moves the focus;
// a click moves the focus without it. A control that takes the focus tells
// its form (EN_SETFOCUS, as the system's edits do), and the form calls this:
// no push button keeps the frame but the form's default one
// (MarkFormDefault), as after Tab into a control that is no button.
void DefaultFrameToForm(HWND form);
// Whether `button` is its form's default push button.
void MarkFormDefault(HWND button, bool isDefault);
// What an edit of the program's own tells its form when it takes or loses
// the focus (EN_SETFOCUS, EN_KILLFOCUS).
void NotifyFocus(HWND control, WORD notification);

// For multi-line edits on a form: Tab and Esc stay the form's (Tab moves the
// focus, Esc closes nothing), Enter too unless `keys->wantReturns`; Ctrl+A
// selects all. `keys` must outlive the window.
struct DialogKeys {
    bool wantReturns = true;
};
void KeepDialogKeys(HWND edit, DialogKeys* keys);

// The toolkit's making of each kind of peer, defined in the kind's own file
// (TForm.cpp, TButton.cpp, ...); the toolkit itself is in TApplication.cpp.
class Win32PeerMaker : public Toolkit {
public:
    std::unique_ptr<FormPeer> MakeForm(TForm& form) override;
    std::unique_ptr<ButtonPeer> MakeButton(TButton& button, FormPeer& parent) override;
    std::unique_ptr<EditPeer> MakeEdit(TEdit& edit, FormPeer& parent) override;
    std::unique_ptr<MemoPeer> MakeMemo(TMemo& memo, FormPeer& parent) override;
    std::unique_ptr<RichEditPeer> MakeRichEdit(TRichEdit& richEdit, FormPeer& parent) override;
    std::unique_ptr<LabelPeer> MakeLabel(TLabel& label, FormPeer& parent) override;
    std::unique_ptr<BevelPeer> MakeBevel(TBevel& bevel, FormPeer& parent) override;
    std::unique_ptr<ComboBoxPeer> MakeComboBox(TComboBox& box, FormPeer& parent) override;
    std::unique_ptr<CheckBoxPeer> MakeCheckBox(TCheckBox& box, FormPeer& parent) override;
    std::unique_ptr<ListViewPeer> MakeListView(TListView& list, FormPeer& parent) override;
    std::optional<std::string> AskSaveFileName(FormPeer& owner, std::string_view title,
                                               std::string_view suggestedName) override;
};

// A child window of `form`'s client area, with an identifier of its own: a
// Unicode window for the program's own text (shown whatever the code page),
// an ANSI one for the clipboard's.
HWND MakeChild(Win32FormPeer& form, const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
HWND MakeChild(Win32FormPeer& form, const char* windowClass, DWORD style, DWORD exStyle = 0);
int NextControlId();

// The process's window class names.
// Unicode windows: their titles are the program's own text.
inline constexpr const wchar_t* kFormClass = L"TamselForm";
inline constexpr const wchar_t* kApplicationClass = L"TamselApplication";

} // namespace tamsel::win32

#include "toolkits/win32/WindowedPeer.inl"
