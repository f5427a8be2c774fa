// The program: start-up, the main window, the event loop.

#include "clipboard/SystemClipboard.h"
#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"
#include "tamsel_version.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr const char* kHelp =
    "Usage: tamselproj [OPTION]\n"
    "Shows the clipboard's text byte by byte, the identifiers of its formats and\n"
    "its content as pasted, and puts onto it a text of any bytes named as decimal\n"
    "codes (72*105*13*10). The window takes no arguments; tamsel(1) reads, writes\n"
    "and watches every format from a shell.\n"
    "\n"
    "  -h, --help     this help, and exit\n"
    "  -V, --version  the version, and exit\n";

#ifdef _WIN32
// A program of the windowing subsystem has no console of its own: what it
// prints goes to the one it was started from, unless it was redirected.
void ReachConsole()
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}
#else
void ReachConsole() {}
#endif

// The arguments, handled before the toolkit starts (it needs a display):
// -1 to go on to the window, else the exit status.
int Arguments(int argc, char* argv[])
{
    if (argc <= 1)
        return -1;
    ReachConsole();
    const char* arg = argv[1];
    if (argc == 2 && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0)) {
        std::fputs("tamselproj " TAMSEL_PACKAGE_VERSION_STRING "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Nothing is ignored in silence, the toolkit's own options included.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") != 0 && std::strcmp(argv[i], "--help") != 0 &&
            std::strcmp(argv[i], "-V") != 0 && std::strcmp(argv[i], "--version") != 0) {
            const bool option = argv[i][0] == '-' && argv[i][1] != '\0';
            std::fprintf(stderr, "tamselproj: %s '%s' (the window takes no arguments; see tamselproj --help)\n",
                         option ? "unknown option" : "unexpected argument", argv[i]);
            return 2;
        }
    std::fprintf(stderr, "tamselproj: one option at a time (see tamselproj --help)\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace tamsel;
    // Started again at the program's end to keep the clipboard's content,
    // this process does only that.
    RunClipboardKeeperIfAsked();
    if (const int status = Arguments(argc, argv); status >= 0)
        return status;
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    Application->Run();
    return 0;
}
