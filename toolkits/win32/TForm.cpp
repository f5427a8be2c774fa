// Forms on Win32: a top-level window owned by the application's window.
// The tool-window border is WS_EX_TOOLWINDOW with a close box only, the
// dialog border a modal frame with a close box only; the size set is the
// client area's, the frame added by AdjustWindowRectEx. Bevels have no
// window: the form draws them under its controls.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TForm.h"

#include <algorithm>

namespace tamsel::win32 {

namespace {

// Controls' identifiers start above the dialog manager's IDOK and IDCANCEL.
int nextControlId = 100;

} // namespace

int NextControlId()
{
    return nextControlId++;
}

Win32FormPeer::Win32FormPeer(TForm& form) : form_(form)
{
    background_ = GetSysColorBrush(COLOR_BTNFACE);
    hwnd_ = CreateWindowExW(exStyle_ | WS_EX_CONTROLPARENT, kFormClass, L"", style_ | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, ApplicationWindow(), nullptr, Instance(),
                            nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32FormPeer::~Win32FormPeer()
{
    if (modal_)
        SetModal(false);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    if (font_ != nullptr)
        DeleteObject(font_);
}

void Win32FormPeer::SetCaption(std::string_view caption)
{
    SetUiWindowText(hwnd_, caption);
}

std::string Win32FormPeer::Caption() const
{
    return UiWindowText(hwnd_);
}

void Win32FormPeer::SetBorderStyle(TBorderStyle style)
{
    switch (style) {
    case TBorderStyle::Sizeable:
        style_ = WS_OVERLAPPEDWINDOW;
        exStyle_ = 0;
        break;
    case TBorderStyle::Dialog:
        style_ = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        exStyle_ = WS_EX_DLGMODALFRAME;
        break;
    case TBorderStyle::ToolWindow:
        style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        exStyle_ = WS_EX_TOOLWINDOW;
        break;
    }
    ApplyFrame();
}

void Win32FormPeer::ApplyFrame()
{
    const LONG_PTR visible = GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrA(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style_ | WS_CLIPCHILDREN) | visible);
    SetWindowLongPtrA(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle_ | WS_EX_CONTROLPARENT));
    if (style_ == WS_OVERLAPPEDWINDOW) {
        // The close box only where there is no other.
    } else {
        // No Maximize, Size or Minimize in the window menu either.
        HMENU menu = GetSystemMenu(hwnd_, FALSE);
        if (menu != nullptr) {
            DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
        }
    }
    SetClientSize(client_);
}

void Win32FormPeer::SetClientSize(TSize pixels)
{
    client_ = pixels;
    RECT rect{0, 0, pixels.width, pixels.height};
    AdjustWindowRectEx(&rect, style_, FALSE, exStyle_);
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32FormPeer::SetColor(TColor color)
{
    background_ = GetSysColorBrush(color == TColor::BtnFace ? COLOR_BTNFACE : COLOR_WINDOW);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32FormPeer::SetFont(const TFont& font)
{
    HFONT next = MakeFont(font);
    for (Win32Control* control : controls_)
        control->FormFontChanged(next);
    if (font_ != nullptr)
        DeleteObject(font_);
    font_ = next;
}

void Win32FormPeer::Move(TPoint origin)
{
    SetWindowPos(hwnd_, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TPoint Win32FormPeer::Origin() const
{
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    return {rect.left, rect.top};
}

TSize Win32FormPeer::FrameSize() const
{
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

TRect Win32FormPeer::Screen() const
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
            info.rcMonitor.bottom - info.rcMonitor.top};
}

void Win32FormPeer::SetWindowState(TWindowState state)
{
    state_ = state;
    if (IsWindowVisible(hwnd_))
        Show();
}

void Win32FormPeer::Show()
{
    ShowApplicationOnTaskbar();
    if (state_ == TWindowState::Minimized) {
        ShowWindow(hwnd_, SW_SHOWMINIMIZED);
        return;
    }
    ShowWindow(hwnd_, state_ == TWindowState::Maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
}

void Win32FormPeer::Hide()
{
    if (Win32Control* control = ControlWithFocus())
        lastFocus_ = control;
    ShowWindow(hwnd_, SW_HIDE);
}

bool Win32FormPeer::Visible() const
{
    return IsWindowVisible(hwnd_) != FALSE;
}

void Win32FormPeer::SetModal(bool modal)
{
    if (modal == modal_)
        return;
    modal_ = modal;
    if (modal) {
        previousActive_ = GetActiveWindow();
        disabled_ = DisableOtherWindows(hwnd_);
        EnableWindow(hwnd_, TRUE);
    } else {
        // The others first, so that the system does not activate a window of
        // another program meanwhile.
        EnableWindows(disabled_);
        disabled_.clear();
        if (previousActive_ != nullptr && IsWindowVisible(previousActive_))
            SetActiveWindow(previousActive_);
        previousActive_ = nullptr;
    }
}

void Win32FormPeer::RunModalLoop()
{
    inModalLoop_ = true;
    RunMessageLoop([this] { return !inModalLoop_; });
    inModalLoop_ = false;
}

void Win32FormPeer::EndModalLoop()
{
    inModalLoop_ = false;
    PostMessageA(hwnd_, WM_NULL, 0, 0);
}

Win32Control* Win32FormPeer::ControlWithFocus() const
{
    HWND focus = GetFocus();
    if (focus == nullptr)
        return nullptr;
    for (Win32Control* control : controls_)
        if (HWND w = control->Window(); w != nullptr && (w == focus || IsChild(w, focus)))
            return control;
    return nullptr;
}

ControlPeer* Win32FormPeer::FocusedControl() const
{
    // While the form is not active, the one that had the focus last.
    Win32Control* control = ControlWithFocus();
    if (control == nullptr && std::find(controls_.begin(), controls_.end(), lastFocus_) != controls_.end())
        control = lastFocus_;
    return control != nullptr ? &control->Peer() : nullptr;
}

void Win32FormPeer::AddCtrlShortcut(char letter, std::function<void()> action)
{
    shortcuts_.emplace_back(letter, std::move(action));
}

bool Win32FormPeer::TakeShortcut(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || (GetKeyState(VK_CONTROL) & 0x8000) == 0 ||
        (GetKeyState(VK_MENU) & 0x8000) != 0)
        return false;
    for (const auto& [letter, action] : shortcuts_)
        if (msg.wParam == static_cast<WPARAM>(letter)) {
            action();
            return true;
        }
    return false;
}

bool TranslateFormShortcut(const MSG& msg)
{
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root == nullptr || msg.message != WM_KEYDOWN)
        return false;
    wchar_t name[32] = {};
    GetClassNameW(root, name, 32);
    if (std::wstring_view(name) != kFormClass)
        return false;
    auto* peer = reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrA(root, GWLP_USERDATA));
    return peer != nullptr && IsWindowEnabled(root) && peer->TakeShortcut(msg);
}

void Win32FormPeer::SetTabOrder(const std::vector<ControlPeer*>& stops)
{
    // The dialog manager follows the stacking order: each stop goes right
    // after the one before it.
    HWND previous = nullptr;
    for (ControlPeer* stop : stops) {
        const auto it = std::find_if(controls_.begin(), controls_.end(),
                                     [&](Win32Control* c) { return &c->Peer() == stop; });
        if (it == controls_.end() || (*it)->Window() == nullptr)
            continue;
        HWND w = (*it)->Window();
        if (previous != nullptr)
            SetWindowPos(w, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = w;
    }
}

void Win32FormPeer::Add(Win32Control* control)
{
    controls_.push_back(control);
}

void Win32FormPeer::Remove(Win32Control* control)
{
    if (lastFocus_ == control)
        lastFocus_ = nullptr;
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void Win32FormPeer::InvalidateArea(const TRect& area)
{
    RECT rect{area.left, area.top, area.left + area.width, area.top + area.height};
    InvalidateRect(hwnd_, &rect, TRUE);
}

LRESULT CALLBACK Win32FormPeer::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* peer = reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (peer == nullptr)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return peer->Handle(msg, wParam, lParam);
}

// Posted on activation: the form is told once the activation is through,
// so that its handler may take its time and open windows of its own.
constexpr UINT kActivated = WM_APP + 16;

LRESULT Win32FormPeer::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        form_.CloseRequested();
        return 0;
    case kActivated:
        form_.Activated();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(hwnd_, kActivated, 0, 0);
        // The focus leaves with the form and comes back to the same control,
        // as in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (Win32Control* control = ControlWithFocus())
                lastFocus_ = control;
        } else if (lastFocus_ != nullptr && lastFocus_->Window() != nullptr && IsWindowVisible(hwnd_)) {
            SetFocus(lastFocus_->Window());
            return 0;
        }
        break;
    case WM_NEXTDLGCTL:
        // From controls that move the focus themselves.
        if (LOWORD(lParam) == 0) {
            if (HWND next = GetNextDlgTabItem(hwnd_, GetFocus(), wParam != 0))
                SetFocus(next);
        } else {
            SetFocus(reinterpret_cast<HWND>(wParam));
        }
        return 0;
    case WM_ERASEBKGND: {
        RECT rect{};
        GetClientRect(hwnd_, &rect);
        FillRect(reinterpret_cast<HDC>(wParam), &rect, background_);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        for (Win32Control* control : controls_)
            control->PaintOnForm(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case DM_GETDEFID:
        // No default push button for the dialog manager: Enter comes as IDOK
        // and the form decides.
        return 0;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (lParam == 0 && id == IDOK) {
            // Enter: a focused button takes it, else the form's default.
            for (Win32Control* control : controls_)
                if (control->Window() == GetFocus() && control->PressIfButton())
                    return 0;
            (void)form_.EnterPressed();
            return 0;
        }
        if (lParam == 0 && id == IDCANCEL) {
            // Esc: no cancel button; only a form that asks for it closes.
            (void)form_.EscapePressed();
            return 0;
        }
        if (lParam != 0 && HIWORD(wParam) == EN_SETFOCUS)
            DefaultFrameToForm(hwnd_);
        for (Win32Control* control : controls_)
            if (control->Window() == reinterpret_cast<HWND>(lParam) && control->Command(HIWORD(wParam)))
                return 0;
        break;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        LRESULT result = 0;
        for (Win32Control* control : controls_)
            if (header != nullptr && control->Window() == header->hwndFrom && control->Notify(*header, result))
                return result;
        break;
    }
    case WM_SETCURSOR:
        if (ProgramBusy()) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        // Another monitor's density: the place the system suggests, then
        // fonts and layout made again by the rule (which sets the size).
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetScreenDpi(HIWORD(wParam));
        form_.ScreenDensityChanged();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_MAXIMIZE ||
            (wParam & 0xFFF0) == SC_SIZE) {
            if (style_ != WS_OVERLAPPEDWINDOW)
                return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

std::unique_ptr<FormPeer> Win32PeerMaker::MakeForm(TForm& form)
{
    return std::make_unique<Win32FormPeer>(form);
}

} // namespace tamsel::win32
