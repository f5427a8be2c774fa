// A paste of many byte codes into the entry of our own (LargeLineEdit) and a
// keystroke after it, each with its repaint, beside the system's EDIT with
// its text limit lifted, given the same text from the same clipboard in the
// same run:
//
//   tests/support/with-wine.sh build-win-bench/bench/win32_line_edit_bench.exe [CODES...] [-r runs] [-b seconds]
//
// Every run makes fresh windows (no widths measured before) and puts the
// codes on the clipboard afresh. The paste is timed from WM_PASTE to the
// painted window, a keystroke from WM_CHAR to the painted window (median of
// 21 at the end of the text; of 5 for the EDIT, whose keystrokes take
// long). The EDIT is not given a size whose paste would take longer than the
// budget (-b, default 30 s) by the growth of its smaller pastes; "N s?" is
// that estimate.

#include "clipboard/TClipboard.h"
#include "toolkits/win32/LargeLineEdit.h"
#include "clipboard/win32/Win32ClipboardSystem.h"
#include "tests/support/timing.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;
using tamsel::timing::Millis;

std::string Codes(long count)
{
    std::string text;
    for (long i = 0; i < count; ++i) {
        text += std::to_string(i % 255 + 1);
        text += '*';
    }
    return text;
}

struct Result {
    double paste;
    double key;
};

// One paste and keystrokes into a fresh control made by `make`.
Result Measure(HWND top, HFONT font, HWND (*make)(HWND), int keystrokes)
{
    HWND edit = make(top);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowPos(edit, nullptr, 16, 32, 409, 21, SWP_NOZORDER);
    SetFocus(edit);
    UpdateWindow(top);
    Result r{};
    r.paste = Millis([&] {
        SendMessageA(edit, WM_PASTE, 0, 0);
        RedrawWindow(edit, nullptr, nullptr, RDW_UPDATENOW);
    });
    std::vector<double> keys;
    for (int i = 0; i < keystrokes; ++i)
        keys.push_back(Millis([&] {
            SendMessageA(edit, WM_CHAR, '7', 1);
            RedrawWindow(edit, nullptr, nullptr, RDW_UPDATENOW);
        }));
    r.key = Median(keys);
    DestroyWindow(edit);
    return r;
}

HWND MakeOurs(HWND top)
{
    return tamsel::win32::LargeLineEdit::Create(top, 1);
}

HWND MakeSystems(HWND top)
{
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, top,
                                reinterpret_cast<HMENU>(2), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
    return edit;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long> sizes;
    int runs = 3;
    double budget = 30.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-b") == 0 && i + 1 < argc)
            budget = std::atof(argv[++i]);
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {1'000, 3'000, 10'000, 100'000, 1'000'000};

    HWND top = CreateWindowExA(0, "STATIC", "entry bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 460, 120,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    tamsel::SetClipboard(std::make_unique<tamsel::TClipboard>(std::make_unique<tamsel::win32::Win32ClipboardSystem>(),
                                                              reinterpret_cast<tamsel::WindowHandle>(top)));
    LOGFONTA lf{};
    HDC screen = GetDC(nullptr);
    lf.lfHeight = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirectA(&lf);

    std::printf("%10s %10s  %14s %12s  %14s %12s\n", "codes", "MB", "ours paste ms", "ours key ms", "EDIT paste ms",
                "EDIT key ms");
    // The EDIT's paste grows with the square of the size: a size whose
    // paste would take longer than the budget by that growth is not given
    // to it (its estimate is printed instead).
    double lastSystems = 0;
    long lastSize = 0;
    for (long size : sizes) {
        const std::string text = Codes(size);
        const double ratio = lastSize > 0 ? static_cast<double>(size) / static_cast<double>(lastSize) : 0;
        const double estimate = lastSystems * ratio * ratio;
        const bool systemsOn = estimate <= budget * 1000;
        std::vector<double> ourPaste, ourKey, sysPaste, sysKey;
        for (int run = 0; run < runs; ++run) {
            tamsel::Clipboard()->SetAsText(text);
            const Result ours = Measure(top, font, MakeOurs, 21);
            std::fprintf(stderr, "ours %ld: %.1f %.3f\n", size, ours.paste, ours.key);
            ourPaste.push_back(ours.paste);
            ourKey.push_back(ours.key);
            if (systemsOn) {
                tamsel::Clipboard()->SetAsText(text);
                const Result systems = Measure(top, font, MakeSystems, 5);
                std::fprintf(stderr, "EDIT %ld: %.1f %.3f\n", size, systems.paste, systems.key);
                sysPaste.push_back(systems.paste);
                sysKey.push_back(systems.key);
            }
        }
        if (!sysPaste.empty()) {
            std::printf("%10ld %10.3f  %14.1f %12.3f  %14.1f %12.3f\n", size, static_cast<double>(text.size()) / 1e6,
                        Median(ourPaste), Median(ourKey), Median(sysPaste), Median(sysKey));
            lastSystems = Median(sysPaste);
            lastSize = size;
        } else {
            std::printf("%10ld %10.3f  %14.1f %12.3f  %11.0f s? %12s\n", size, static_cast<double>(text.size()) / 1e6,
                        Median(ourPaste), Median(ourKey), estimate / 1000, "");
        }
        std::fflush(stdout);
    }
    DestroyWindow(top);
    DeleteObject(font);
    return 0;
}
