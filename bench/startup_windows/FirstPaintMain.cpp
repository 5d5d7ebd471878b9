// The Windows program's entry once more, for the start-up benchmark: the process ends as soon as
// the main form's first paint has gone to the window system. _Exit skips the exit work, so only
// the way up is measured.
#include "Forms.hpp"
#include "Resources.hpp"
#include "Startup.hpp"
#include "Win32Session.hpp"

#include <cstdlib>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    std::string commandLine = CommandLineAfterProgramName(argc, argv);
    TWin32Session windowSystem;
    InstallResources(ProgramResources());
    Diagnostics::SetFirstPaintHook([] { std::_Exit(0); });
    return RunWinMain(WinMain, std::move(commandLine), StartupShowCommand());
}
