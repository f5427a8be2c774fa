// The test driver on Win32: input goes through SendInput, as a user's does,
// and what only a real window shows is read back from the system (window
// rectangles, the active window, message boxes found among the thread's
// windows by their dialog class).

#include "tests/support/UiDriver.h"

#include "framework/TButton.h"
#include "framework/TLabel.h"
#include "toolkits/win32/Win32Peers.h"

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <map>
#include <string>

namespace tamsel::testing {

namespace {

using win32::Win32Control;

// Throws std::bad_cast when the control's peer isn't a Win32Control, so a wrong peer fails at once
// instead of yielding a bad window handle.
Win32Control& ControlOf(const TControl& control)
{
    return dynamic_cast<Win32Control&>(control.Peer());
}

HWND WindowOf(const TControl& control)
{
    return ControlOf(control).Window();
}

// Unlike the overload for controls, this cast is unchecked: the form's peer has to be a
// Win32FormPeer.
HWND WindowOf(const TForm& form)
{
    return static_cast<win32::Win32FormPeer&>(form.Peer()).Window();
}

bool IsFormWindow(HWND hwnd)
{
    wchar_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    return std::wstring_view(name) == win32::kFormClass;
}

// One message, as the program's loop handles it.
void Handle(MSG& msg)
{
    // The form's shortcuts get the message first, since IsDialogMessageW may consume a key and
    // leave nothing to translate.
    if (win32::TranslateFormShortcut(msg))
        return;
    // Messages of the thread itself have no window, as with the WM_TIMER of a timer set without
    // one; they skip the dialog step and reach their timer procedure through DispatchMessageW.
    HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && IsFormWindow(root) && IsDialogMessageW(root, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void PumpOnce()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        Handle(msg);
}

// The actions given to Later that have not run yet, keyed by the id of the thread timer that will
// run each.
std::map<UINT_PTR, std::function<void()>>& Pending()
{
    static std::map<UINT_PTR, std::function<void()>> pending;
    return pending;
}

void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed, and the action may run a message loop of its own, so the timer
    // has to go before the action starts.
    KillTimer(nullptr, id);
    auto& pending = Pending();
    const auto it = pending.find(id);
    if (it == pending.end())
        return;
    // The action is moved out and its entry erased before the call: it may itself call Later, and
    // a new timer that got the same id would otherwise lose its entry to a late erase.
    std::function<void()> action = std::move(it->second);
    pending.erase(it);
    action();
}

void SendKey(WORD vk, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// Converts in two passes, the first only to learn the length. Lengths are passed explicitly, so no
// terminator is counted: the two bytes of "é" give n = 1. Empty text returns early because
// MultiByteToWideChar treats a length of 0 as an error.
std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

} // namespace

// Injected input reaches the queue a little after SendInput returns, so one drain could miss it.
// Five rounds with 5 ms sleeps give it at least 25 ms, and the last drain takes what came during
// the final sleep.
void Pump()
{
    for (int round = 0; round < 5; ++round) {
        PumpOnce();
        Sleep(5);
    }
    PumpOnce();
}

void Wait(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Wakes as soon as a message arrives, and after 10 ms at the latest, so that the deadline
        // is looked at even when the queue stays quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpOnce();
    }
}

// Messages are handled and the condition tested before the deadline is checked, so even with ms =
// 0 the condition gets one try.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        PumpOnce();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void Later(std::function<void()> action)
{
    // A thread timer's procedure runs from whichever loop is handling
    // messages, the nested ones of modal forms and message boxes included.
    const UINT_PTR id = SetTimer(nullptr, 0, 0, RunPending);
    // The id is known only once the timer exists. Storing the action afterwards loses nothing,
    // because the timer's procedure can run only when this thread handles messages.
    Pending()[id] = std::move(action);
}

// Clicks the middle of the control's window on the screen. The click goes to whatever window lies
// at that point, so the control must be uncovered and on the primary screen.
void Click(const TControl& control)
{
    HWND hwnd = WindowOf(control);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    const int x = (rect.left + rect.right) / 2;
    const int y = (rect.top + rect.bottom) / 2;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        // Absolute mouse input counts from 0 to 65535 across the primary screen, whatever its
        // size: at a width of 1920, x = 0 gives 0 and x = 1919 gives 65535.
        input.mi.dx = MulDiv(x, 65535, width - 1);
        input.mi.dy = MulDiv(y, 65535, height - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, inputs, sizeof(INPUT));
    Pump();
}

// Sends each UTF-16 unit as a Unicode key press and release, so the result doesn't depend on the
// keyboard layout; a character outside the basic plane goes as its two surrogates. Focus is set
// and pumped first, since keys go to the focused window.
void Type(const TControl& control, std::string_view text)
{
    SetFocus(WindowOf(control));
    Pump();
    for (wchar_t c : Widen(text)) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = static_cast<WORD>(c);
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
    Pump();
}

// Home goes to the first entry, whatever was selected before, and each Down moves one further:
// index 2 is Home, Down, Down. The entries in between are passed through on the way.
void Choose(const TComboBox& box, int index)
{
    SetFocus(WindowOf(box));
    Pump();
    SendKey(VK_HOME, false);
    SendKey(VK_HOME, true);
    for (int i = 0; i < index; ++i) {
        SendKey(VK_DOWN, false);
        SendKey(VK_DOWN, true);
    }
    Pump();
}

void Toggle(const TCheckBox& box)
{
    SetFocus(WindowOf(box));
    Pump();
    SendKey(VK_SPACE, false);
    SendKey(VK_SPACE, true);
    Pump();
}

void ActivateRow(const TListView& list, int row)
{
    HWND hwnd = WindowOf(list);
    RECT item{};
    // LVM_GETITEMRECT reads in the left field which part of the row is wanted, and then overwrites
    // the structure with the rectangle.
    item.left = LVIR_BOUNDS;
    // On failure, as for a row that doesn't exist, the assertion records it and leaves this
    // function before any input is sent; the caller goes on.
    ASSERT_TRUE(SendMessageW(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(hwnd, &at);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // One move and two pairs of press and release make a double click. Sent in a single call, they
    // come close enough together to count as one.
    INPUT inputs[5] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(at.x, 65535, width - 1);
        input.mi.dy = MulDiv(at.y, 65535, height - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = inputs[3].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = inputs[4].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(5, inputs, sizeof(INPUT));
    Pump();
}

namespace {
// What the next save dialog is to be told: a path to save under, or no path to cancel it. The
// timer is nonzero just while a dialog is being looked for.
struct SaveAnswer {
    std::optional<std::string> path;
    bool answered = false;
    UINT_PTR timer = 0;
};
SaveAnswer& Answer()
{
    static SaveAnswer answer;
    return answer;
}

// Runs every 20 ms from whichever loop handles messages, the save dialog's own included. The
// dialog is told from a message box, which has the same class, by its box for the name. Until one
// is found the timer stays and the next tick looks again.
void CALLBACK LookForSaveDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            char name[16] = {};
            GetClassNameA(hwnd, name, sizeof name);
            if (std::string_view(name) == "#32770" && IsWindowVisible(hwnd) &&
                (GetDlgItem(hwnd, 0x47c) != nullptr || GetDlgItem(hwnd, 0x480) != nullptr)) {
                *reinterpret_cast<HWND*>(param) = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (found == nullptr)
        return;
    SaveAnswer& answer = Answer();
    // Each call of AnswerSaveDialog answers one dialog; with the timer back at 0, the next call
    // starts a new search.
    KillTimer(nullptr, answer.timer);
    answer.timer = 0;
    answer.answered = true;
    if (!answer.path) {
        // Posted, not sent, so that the dialog handles the button from its own loop after this
        // timer procedure has returned.
        PostMessageW(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    // The name's box: an edit (edt1) or a combo box (cmb13), as the dialog has it.
    const std::wstring path = Widen(*answer.path);
    for (int id : {0x47c, 0x480})
        if (GetDlgItem(found, id) != nullptr)
            SetDlgItemTextW(found, id, path.c_str());
    PostMessageW(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(found, IDOK)));
}
} // namespace

void AnswerSaveDialog(std::optional<std::string> path)
{
    SaveAnswer& answer = Answer();
    answer.path = std::move(path);
    answer.answered = false;
    // While a search is still running, a new call only replaces the answer; a second timer would
    // overwrite the id of the first, which could then no longer be killed.
    if (answer.timer == 0)
        answer.timer = SetTimer(nullptr, 0, 20, LookForSaveDialog);
}

bool SaveDialogAnswered()
{
    return Answer().answered;
}

// Sets no focus, unlike Type and Toggle: the key goes to whatever window has it.
void Press(Key key)
{
    WORD vk = VK_TAB;
    switch (key) {
    case Key::Tab: vk = VK_TAB; break;
    case Key::Return: vk = VK_RETURN; break;
    case Key::Space: vk = VK_SPACE; break;
    case Key::Escape: vk = VK_ESCAPE; break;
    }
    SendKey(vk, false);
    SendKey(vk, true);
    Pump();
}

void CloseBox(const TForm& form)
{
    // What the close box sends.
    PostMessageA(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
}

TRect Bounds(const TControl& control)
{
    Win32Control& c = ControlOf(control);
    // A control without a window of its own has no rectangle to ask the system for, so the bounds
    // its peer keeps are used.
    if (c.Window() == nullptr)
        return c.Bounds();
    RECT rect{};
    GetWindowRect(c.Window(), &rect);
    // Turns both corners from screen coordinates into the parent's client coordinates: a left edge
    // at 110 on the screen, in a parent whose client area starts at 100, becomes 10.
    MapWindowPoints(HWND_DESKTOP, GetParent(c.Window()), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

TSize ClientSize(const TForm& form)
{
    RECT rect{};
    GetClientRect(WindowOf(form), &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

bool FixedSize(const TForm& form)
{
    return (GetWindowLongPtrA(WindowOf(form), GWL_STYLE) & WS_THICKFRAME) == 0;
}

TRect FrameRect(const TForm& form)
{
    RECT rect{};
    GetWindowRect(WindowOf(form), &rect);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The whole primary monitor, taskbar included; the point (0, 0) lies on it by definition.
TRect ScreenRect()
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
            info.rcMonitor.bottom - info.rcMonitor.top};
}

// GetActiveWindow knows only the windows of the calling thread, so this is false while another
// program is active.
bool IsActive(const TForm& form)
{
    return GetActiveWindow() == WindowOf(form);
}

// Measures the caption in the control's own font against the control's present size. A control
// that is neither label nor button counts as having an empty caption, so only the height of a line
// can fail it.
bool CaptionFits(const TControl& control)
{
    Win32Control& peer = ControlOf(control);
    HWND hwnd = peer.Window();
    std::string caption;
    if (const auto* label = dynamic_cast<const LabelPeer*>(&control.Peer()))
        caption = label->Caption();
    else if (const auto* button = dynamic_cast<const ButtonPeer*>(&control.Peer()))
        caption = button->Caption();
    HDC dc = GetDC(hwnd);
    // A fresh device context holds the system's default font, so the control's must be selected
    // before measuring; the old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, peer.FontHandle());
    SIZE extent{};
    TEXTMETRICA tm{};
    GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    const TRect bounds = Bounds(control);
    const RECT client{0, 0, bounds.width, bounds.height};
    // A button draws its caption inside its edge.
    const int edge = dynamic_cast<const TButton*>(&control) != nullptr ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
    // With a system edge of 2, a button 75 wide has room for a caption of up to 71. The height is
    // that of one line.
    return extent.cx <= client.right - edge && tm.tmHeight <= client.bottom;
}

// The system's cursors are shared, so loading the wait cursor again gives the same handle and
// comparing handles is enough.
bool PointerBusy()
{
    return GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
}

bool IsLabel(const TControl& control)
{
    return ControlOf(control).IsLabel();
}

struct BoxWatcher::Impl {
    std::function<void()> onShown;
    std::vector<ShownBox> boxes;
    UINT_PTR timer = 0;
    // Set while a tick is at work. Look sends messages and calls onShown, which may run a message
    // loop, and a tick arriving there must not start a second search.
    bool inside = false;

    // The one watcher that ticks serve: a timer procedure gets no pointer of the caller's, so it
    // has to find the watcher here.
    static Impl*& Current()
    {
        static Impl* current = nullptr;
        return current;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Impl* impl = Current();
        if (impl == nullptr || impl->inside)
            return;
        impl->inside = true;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwnd, LPARAM param) -> BOOL {
                reinterpret_cast<Impl*>(param)->Look(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(impl));
        impl->inside = false;
    }

    void Look(HWND box)
    {
        char name[16] = {};
        GetClassNameA(box, name, sizeof name);
        if (std::string_view(name) != "#32770" || !IsWindowVisible(box) || GetPropA(box, "tamsel.seen") != nullptr)
            return;
        // The mark stays on the window itself, so later ticks pass over a box already recorded,
        // while a new box starts without it.
        SetPropA(box, "tamsel.seen", reinterpret_cast<HANDLE>(1));
        ShownBox shown;
        shown.caption = win32::WindowText(box);
        char text[4096] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        shown.text = text;
        // The icon: the system's stop icon is one shared handle.
        HICON stop = LoadIconA(nullptr, IDI_HAND);
        // The callbacks can't capture, so the handle sought and the result travel together through
        // LPARAM.
        std::pair<HICON, bool> icon{stop, false};
        EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<std::pair<HICON, bool>*>(param);
                if (reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == s->first)
                    s->second = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&icon));
        shown.stopIcon = icon.second;
        int buttons = 0;
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
            if (HWND b = GetDlgItem(box, id); b != nullptr && IsWindowVisible(b))
                ++buttons;
        // A box with OK and Cancel counts 2 and fails; one button alone passes if the box has an
        // IDOK.
        shown.okOnly = buttons == 1 && GetDlgItem(box, IDOK) != nullptr;
        // Starts from true and is cleared by any other visible window of the thread that still
        // takes input; with no other window, the box counts as modal to the program.
        struct Others {
            HWND box;
            bool allDisabled = true;
        } others{box};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto* o = reinterpret_cast<Others*>(param);
                if (hwnd != o->box && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
                    o->allDisabled = false;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&others));
        shown.programModal = others.allDisabled;
        // Recorded before onShown runs, so the callback already finds this box in Boxes(). The box
        // is still open then, and is answered with OK only afterwards.
        boxes.push_back(shown);
        if (onShown)
            onShown();
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
};

// One watcher at a time: a second one takes the place of the first, whose boxes are then no longer
// recorded.
BoxWatcher::BoxWatcher(std::function<void()> onShown) : impl_(std::make_unique<Impl>())
{
    impl_->onShown = std::move(onShown);
    Impl::Current() = impl_.get();
    impl_->timer = SetTimer(nullptr, 0, 20, Impl::Tick);
}

BoxWatcher::~BoxWatcher()
{
    KillTimer(nullptr, impl_->timer);
    // KillTimer leaves a tick that is already queued; it then finds no watcher and returns. A
    // newer watcher that has taken the place is left alone.
    if (Impl::Current() == impl_.get())
        Impl::Current() = nullptr;
}

// The reference is to the live list, which grows as boxes appear and ends with the watcher.
const std::vector<ShownBox>& BoxWatcher::Boxes() const
{
    return impl_->boxes;
}

// Each test gets an application of its own, destroyed in TearDown before the next test makes
// another.
void AppTest::SetUp()
{
    app_ = std::make_unique<TApplication>(argc_, argv_);
}

void AppTest::TearDown()
{
    app_.reset();
}

} // namespace tamsel::testing
