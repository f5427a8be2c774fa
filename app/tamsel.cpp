// The command line `tamsel`: the clipboard's formats from a shell.

#include "app/cli/Cli.h"
#include "app/cli/Platform.h"

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    using namespace tamsel;
    cli::PrepareProcess();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return cli::Run(args, cli::MakeClipboard);
}
