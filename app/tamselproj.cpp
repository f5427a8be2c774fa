// The program: start-up, the main window, the event loop.

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "framework/TApplication.h"

int main(int argc, char* argv[])
{
    using namespace tamsel;
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(MainForm);
    Application->CreateForm(AboutDlg);
    Application->Run();
    return 0;
}
