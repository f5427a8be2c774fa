// The program: start-up, the main window, the event loop.

#include "clipboard/SystemClipboard.h"
#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"

int main(int argc, char* argv[])
{
    using namespace tamsel;
    // Started again at the program's end to keep the clipboard's content,
    // this process does only that.
    RunClipboardKeeperIfAsked();
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    Application->Run();
    return 0;
}
