// The application object on Win32: the Toolkit. Its hidden window carries
// the application's title, stands for the program on the taskbar and owns
// every form; the message loop gives the forms dialog navigation (Tab, Enter
// for the default button, Esc closing nothing); the failure box is the
// system's message box, owned by that window and modal to the whole program.
// Its windows and the loop are Unicode, so that titles, captions and typed
// text are not narrowed to the ANSI code page on the way.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TApplication.h"

#include <commctrl.h>

#include <cmath>
#include <string>

namespace tamsel::win32 {

class Win32Toolkit;

namespace {

bool busy = false;
Win32Toolkit* toolkit = nullptr;

// Carries an action of Toolkit::Post in its LPARAM.
constexpr UINT kPostedAction = WM_APP + 1;

LRESULT CALLBACK ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        // The taskbar's Close closes the main form, which ends the program.
        if (Application != nullptr && Application->MainForm() != nullptr)
            Application->MainForm()->Close();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case kPostedAction: {
        // Toolkit::Post from another thread: the action made there.
        std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lParam));
        if (action && *action)
            (*action)();
        return 0;
    }
    case WM_ACTIVATE:
        // The window has no area: pass activation on to the form in front.
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND front = GetLastActivePopup(hwnd);
            if (front != hwnd && IsWindowVisible(front) && IsWindowEnabled(front))
                SetActiveWindow(front);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The form window that `hwnd` lies in, if it is one of ours.
HWND FormOf(HWND hwnd)
{
    HWND root = hwnd != nullptr ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (root == nullptr)
        return nullptr;
    wchar_t name[32] = {};
    GetClassNameW(root, name, 32);
    return std::wstring_view(name) == kFormClass ? root : nullptr;
}

} // namespace

HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

class Win32Toolkit : public Win32PeerMaker {
public:
    Win32Toolkit()
    {
        WNDCLASSEXW app{};
        app.cbSize = sizeof app;
        app.lpfnWndProc = ApplicationProc;
        app.hInstance = Instance();
        app.hIcon = LoadIconA(Instance(), "MAINICON");
        app.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        app.lpszClassName = kApplicationClass;
        RegisterClassExW(&app);

        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = Win32FormPeer::Proc;
        form.hInstance = Instance();
        form.hIcon = app.hIcon;
        form.hCursor = app.hCursor;
        form.lpszClassName = kFormClass;
        RegisterClassExW(&form);

        // The title follows later (SetTitle): it is the application's.
        // No area of its own, so nothing of it shows but its taskbar button.
        window_ = CreateWindowExW(0, kApplicationClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                  nullptr, nullptr, Instance(), nullptr);
    }

    ~Win32Toolkit() override
    {
        if (window_ != nullptr)
            DestroyWindow(window_);
        if (toolkit == this)
            toolkit = nullptr;
    }

    HWND Window() const { return window_; }

    void SetTitle(std::string_view title) { SetUiWindowText(window_, title); }

    // Shown with the first form: from then on it stands on the taskbar.
    void ShowOnTaskbar()
    {
        if (!IsWindowVisible(window_))
            ShowWindow(window_, SW_SHOWNOACTIVATE);
    }

    // The program's own text (UTF-8), whatever the path's characters.
    std::string ExecutablePath() const override
    {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (n < path.size()) {
                path.resize(n);
                return Utf8FromWide(path);
            }
            path.resize(path.size() * 2);
        }
    }

    std::string_view PathSeparators() const override { return "\\/"; }

    std::string LowerCase(std::string_view text) const override
    {
        std::wstring wide = WideFromUtf8(text);
        if (wide.empty())
            return std::string(text);
        // The first character may take two UTF-16 units.
        const std::size_t first = IS_HIGH_SURROGATE(wide[0]) && wide.size() > 1 ? 2 : 1;
        if (first < wide.size())
            CharLowerBuffW(wide.data() + first, static_cast<DWORD>(wide.size() - first));
        return Utf8FromWide(wide);
    }

    std::string Version() const override
    {
        HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)); // RT_VERSION
        HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
        const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (data == nullptr)
            return {};
        // VerQueryValue wants a copy it may write into.
        std::string copy(static_cast<const char*>(data), SizeofResource(nullptr, found));
        VS_FIXEDFILEINFO* info = nullptr;
        UINT size = 0;
        if (!VerQueryValueA(copy.data(), "\\", reinterpret_cast<void**>(&info), &size) || info == nullptr)
            return {};
        return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) +
               "." + std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
    }

    void RunLoop() override
    {
        quit_ = false;
        RunMessageLoop([this] { return quit_; });
    }

    void Quit() override
    {
        quit_ = true;
        PostMessageA(nullptr, WM_NULL, 0, 0);
    }

    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        // A failure of what the user gave up by closing a window is not
        // reported: the box would only stand before the close, which waits
        // in the queue.
        MSG closing;
        if (PeekMessageW(&closing, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD))
            return;
        HWND active = GetActiveWindow();
        // Modal to the whole program: every window of it, the forms included
        // (owned windows are not disabled with their owner).
        const std::vector<HWND> disabled = DisableOtherWindows(window_);
        MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                    MB_ICONSTOP | MB_OK | MB_TASKMODAL);
        EnableWindows(disabled);
        if (active != nullptr && IsWindowVisible(active))
            SetActiveWindow(active);
    }

    void SetBusy(bool on) override
    {
        busy = on;
        SetCursor(LoadCursorA(nullptr, on ? IDC_WAIT : IDC_ARROW));
    }

    WindowHandle ClipboardOwner() const override { return reinterpret_cast<WindowHandle>(window_); }

    void Post(std::function<void()> action) override
    {
        // The application window's queue, read by every loop of the thread.
        auto* posted = new std::function<void()>(std::move(action));
        if (!PostMessageW(window_, kPostedAction, 0, reinterpret_cast<LPARAM>(posted)))
            delete posted;
    }

    bool HasFace(std::string_view face, bool cyrillic) const override
    {
        LOGFONTA want{};
        want.lfCharSet = static_cast<BYTE>(cyrillic ? RUSSIAN_CHARSET : DEFAULT_CHARSET);
        const std::string name(face.substr(0, LF_FACESIZE - 1));
        std::copy(name.begin(), name.end(), want.lfFaceName);
        bool found = false;
        HDC dc = GetDC(nullptr);
        EnumFontFamiliesExA(
            dc, &want,
            [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM param) -> int {
                *reinterpret_cast<bool*>(param) = true;
                return 0;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, dc);
        return found;
    }

    TTextMetrics Measure(const TFont& font, double points) const override
    {
        TFont at = font;
        LOGFONTA lf{};
        lf.lfHeight = -static_cast<LONG>(std::lround(points * ScreenDpiNow() / 72.0));
        lf.lfCharSet = static_cast<BYTE>(font.Charset == TFontCharset::Russian ? RUSSIAN_CHARSET : DEFAULT_CHARSET);
        const std::string name = font.Name.substr(0, LF_FACESIZE - 1);
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        HFONT hfont = CreateFontIndirectA(&lf);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, hfont);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        static constexpr char kSample[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        SIZE extent{};
        GetTextExtentPoint32A(dc, kSample, static_cast<int>(sizeof kSample - 1), &extent);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(hfont);
        return {static_cast<double>(tm.tmHeight), static_cast<double>(extent.cx)};
    }

    double ScreenDpi() const override { return ScreenDpiNow(); }

    TWindowState StartupWindowState() const override
    {
        // What the starter asked (start /min, start /max, a shortcut's
        // "Run" setting): the show state it gave the process.
        STARTUPINFOA info{};
        info.cb = sizeof info;
        GetStartupInfoA(&info);
        if ((info.dwFlags & STARTF_USESHOWWINDOW) == 0)
            return TWindowState::Normal;
        switch (info.wShowWindow) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return TWindowState::Minimized;
        case SW_SHOWMAXIMIZED:
            return TWindowState::Maximized;
        default:
            return TWindowState::Normal;
        }
    }


    static bool Busy() { return busy; }

private:
    HWND window_ = nullptr;
    bool quit_ = false;
};

std::unique_ptr<Toolkit> MakeWin32Toolkit()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    auto made = std::make_unique<Win32Toolkit>();
    toolkit = made.get();
    return made;
}

Win32Toolkit* TheToolkit()
{
    return toolkit;
}

HWND ApplicationWindow()
{
    return toolkit != nullptr ? toolkit->Window() : nullptr;
}

void ShowApplicationOnTaskbar()
{
    if (toolkit != nullptr)
        toolkit->ShowOnTaskbar();
}

bool ProgramBusy()
{
    return busy;
}

std::vector<HWND> DisableOtherWindows(HWND except)
{
    struct Walk {
        HWND except;
        std::vector<HWND> disabled;
    } walk{except, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(param);
            if (hwnd != w->except && IsWindowEnabled(hwnd)) {
                EnableWindow(hwnd, FALSE);
                w->disabled.push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.disabled;
}

void EnableWindows(const std::vector<HWND>& windows)
{
    for (HWND hwnd : windows)
        if (IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
}

void RunMessageLoop(const std::function<bool()>& done)
{
    MSG msg;
    while (!done()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT: hand it on to the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got < 0)
            return;
        if (TranslateFormShortcut(msg))
            continue;
        if (HWND form = FormOf(msg.hwnd); form != nullptr && IsDialogMessageW(form, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace tamsel::win32

namespace tamsel {

// Windows hands a program no arguments the toolkit needs.
TApplication::TApplication(int&, char**) : TApplication(win32::MakeWin32Toolkit())
{
    // The hidden window carries the application's title, on the taskbar too.
    if (win32::Win32Toolkit* toolkit = win32::TheToolkit())
        toolkit->SetTitle(Title());
}

} // namespace tamsel
