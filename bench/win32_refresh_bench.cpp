// The refresh of a big clipboard in the real main window on the Windows
// clipboard (under Wine here), beside the raw transfer of the same text and,
// at the smallest size, the system's own multi-line EDIT given the same
// listing with its text limit lifted; all in the same run.
//
//   tests/support/with-wine.sh build-win-bench/bench/win32_refresh_bench.exe [--line|--rtf] [MiB...] [-r runs] [-f N...]
//
// Before each run another window of the program takes the clipboard and puts
// fresh random bytes 1..255 (no zero, so the whole text counts) as CF_TEXT;
// with --line printable words and spaces with no line break (one paragraph,
// which a rich edit lays out at a cost that grows with its square); with
// --rtf a short CF_TEXT and "Rich Text Format" of {\rtf1\ansi , then that
// many A, then } (the raw read is then of the RTF):
// the refresh meets new content of a new owner every time. A refresh is timed
// from the click to the painted views. Medians of the runs are printed, with
// the time per MiB, which stays flat when the refresh grows linearly, the
// ratio to the raw read of the same text (of the medians, and the median of
// each run's), and the load average of the machine before and after.
//
// With -f, a Refresh is timed instead with the other window putting N
// registered formats of a few bytes each, for each N, beside the first N's.

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "toolkits/win32/Win32Peers.h"
#include "tests/support/timing.h"
#include "views/ByteListing.h"

#include <memory>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using tamsel::timing::Median;
using tamsel::timing::Millis;

std::mt19937 random_bytes(20261216);

enum class Kind { Random, Line, Rtf };
Kind kind = Kind::Random;

HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size() + 1);
    auto* data = static_cast<char*>(GlobalLock(block));
    std::memcpy(data, bytes.data(), bytes.size());
    data[bytes.size()] = 0;
    GlobalUnlock(block);
    return block;
}

// Another owner puts `size` fresh bytes as the text (or as the RTF).
void PutFresh(HWND owner, std::size_t size)
{
    std::string bytes(size, 'A');
    if (kind == Kind::Random) {
        std::uniform_int_distribution<int> byte(1, 255);
        for (char& c : bytes)
            c = static_cast<char>(byte(random_bytes));
    } else if (kind == Kind::Line) {
        std::uniform_int_distribution<int> letter('a', 'z');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = i % 6 == 5 ? ' ' : static_cast<char>(letter(random_bytes));
    }
    if (!OpenClipboard(owner)) {
        std::fprintf(stderr, "cannot open the clipboard\n");
        std::exit(1);
    }
    EmptyClipboard();
    if (kind == Kind::Rtf) {
        SetClipboardData(CF_TEXT, Block("Hi"));
        SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), Block("{\\rtf1\\ansi " + bytes + "}"));
    } else {
        SetClipboardData(CF_TEXT, Block(bytes));
    }
    CloseClipboard();
}

// The same read alone: open, the text's block, a copy of its bytes, close.
std::size_t RawRead(HWND owner)
{
    std::size_t size = 0;
    if (OpenClipboard(owner)) {
        const UINT format = kind == Kind::Rtf ? RegisterClipboardFormatA("Rich Text Format") : CF_TEXT;
        if (HANDLE data = GetClipboardData(format)) {
            if (const void* bytes = GlobalLock(data)) {
                std::string copy(static_cast<const char*>(bytes), GlobalSize(data));
                size = copy.size();
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    return size;
}

// Another owner puts `count` formats of its own (registered, 49152 and up),
// a few bytes each.
void PutFormats(HWND owner, int count)
{
    if (!OpenClipboard(owner)) {
        std::fprintf(stderr, "cannot open the clipboard\n");
        std::exit(1);
    }
    EmptyClipboard();
    for (int i = 0; i < count; ++i) {
        const std::string name = "tamsel bench format " + std::to_string(i);
        const UINT format = RegisterClipboardFormatA(name.c_str());
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 4);
        std::memcpy(GlobalLock(block), "abc", 4);
        GlobalUnlock(block);
        if (format == 0 || SetClipboardData(format, block) == nullptr) {
            std::fprintf(stderr, "cannot put format %d\n", i);
            std::exit(1);
        }
    }
    CloseClipboard();
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HWND FormWindow(const tamsel::TForm& form)
{
    return static_cast<tamsel::win32::Win32FormPeer&>(form.Peer()).Window();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tamsel;
    std::vector<int> sizes, formatCounts;
    int runs = 5;
    bool formats = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--line") == 0)
            kind = Kind::Line;
        else if (std::strcmp(argv[i], "--rtf") == 0)
            kind = Kind::Rtf;
        else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-f") == 0)
            formats = true;
        else
            (formats ? formatCounts : sizes).push_back(std::atoi(argv[i]));
    }
    const std::string load = timing::LoadAverage();
    if (sizes.empty())
        sizes = {1, 4, 16};

    TApplication application(argc, argv);
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    MainForm->Show();
    Pump();
    HWND other = CreateWindowExA(0, "STATIC", "another owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    HWND main = FormWindow(*MainForm);

    if (formats) {
        std::printf("%10s %14s %14s\n", "formats", "Refresh (s)", "ratio to first");
        double first = 0;
        bool complete = true;
        MainForm->BinMemoRefreshBtn->Pressed(); // the first refresh lays out the window's views once
        for (const int n : formatCounts) {
            std::vector<double> refresh;
            for (int run = 0; run < runs; ++run) {
                PutFormats(other, n);
                refresh.push_back(Millis([&] {
                    MainForm->BinMemoRefreshBtn->Pressed();
                    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                }) / 1000.0);
                complete = complete && MainForm->FormatsMemo->Lines().Count() == n;
                Pump();
            }
            const double r = Median(refresh);
            if (first == 0)
                first = r;
            std::printf("%10d %14.4f %14.2f\n", n, r, r / first);
            std::fflush(stdout);
        }
        std::printf("medians of %d; load average before %s, after %s; formats listed: %s\n", runs, load.c_str(),
                    timing::LoadAverage().c_str(), complete ? "all" : "NOT ALL");
        DestroyWindow(other);
        return complete ? 0 : 1;
    }

    std::printf("%8s %14s %14s %10s %12s %16s\n", "MiB", "Refresh (s)", "raw read (s)", "ratio", "run ratio",
                "Refresh s/MiB");
    for (int mib : sizes) {
        const std::size_t size = static_cast<std::size_t>(mib) << 20;
        std::vector<double> refresh, raw, ratio;
        for (int run = 0; run < runs; ++run) {
            PutFresh(other, size);
            raw.push_back(Millis([&] { RawRead(other); }) / 1000.0);
            PutFresh(other, size);
            refresh.push_back(Millis([&] {
                MainForm->BinMemoRefreshBtn->Pressed();
                RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }) / 1000.0);
            ratio.push_back(refresh.back() / raw.back());
            if (kind != Kind::Rtf && MainForm->BinMemo->Text().size() < size * 2) {
                std::fprintf(stderr, "the byte view does not hold the listing\n");
                return 1;
            }
            Pump();
        }
        const double r = Median(refresh);
        const double w = Median(raw);
        std::printf("%8d %14.3f %14.3f %10.1f %12.1f %16.4f\n", mib, r, w, r / w, Median(ratio), r / mib);
        std::fflush(stdout);
    }

    // Where a refresh of the largest size goes.
    {
        const std::size_t size = static_cast<std::size_t>(sizes.back()) << 20;
        PutFresh(other, size);
        std::string text;
        const double read = Millis([&] { text = Clipboard()->GetAsText(); });
        std::string kept = text; // the view keeps the bytes it is given
        const double view = Millis([&] {
            MainForm->BinMemo->Lines().Clear();
            MainForm->BinMemo->Lines().AddContent(std::make_unique<tamsel::views::ByteListing>(std::move(kept)));
            RedrawWindow(FormWindow(*MainForm), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        });
        const double rich = Millis([&] {
            MainForm->RichEdit->Lines().Clear();
            MainForm->RichEdit->PasteFromClipboard();
            RedrawWindow(FormWindow(*MainForm), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        });
        std::printf("of a %d MiB refresh: read %.0f ms, byte view %.0f ms, rich-text paste %.0f ms\n", sizes.back(),
                    read, view, rich);
    }

    // The system's own editor with a listing, limits lifted: what the byte
    // view would cost as a stock EDIT. Of 64 KiB only: under Wine a megabyte
    // takes minutes.
    {
        const std::size_t size = 64 << 10;
        PutFresh(other, size);
        MainForm->BinMemoRefreshBtn->Pressed();
        const std::string listing = MainForm->BinMemo->Text();
        HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 8,
                                    88, 313, 89, main, nullptr, GetModuleHandleA(nullptr), nullptr);
        SendMessageA(edit, WM_SETFONT, static_cast<WPARAM>(SendMessageA(main, WM_GETFONT, 0, 0)), FALSE);
        SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
        const double t = Millis([&] {
            SetWindowTextA(edit, listing.c_str());
            RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }) / 1000.0;
        const double ours = Millis([&] {
            MainForm->BinMemo->Lines().Clear();
            MainForm->BinMemo->Lines().Add(listing);
            RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }) / 1000.0;
        std::printf("the listing of 64 KiB (%zu bytes): stock EDIT %.3f s, the byte view %.4f s\n", listing.size(), t, ours);
        DestroyWindow(edit);
    }
    DestroyWindow(other);
    std::printf("load average before %s, after %s\n", load.c_str(), timing::LoadAverage().c_str());
    return 0;
}
