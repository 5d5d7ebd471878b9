#include "Resources.hpp"
#include "Startup.hpp"
#include "Win32Session.hpp"

#include <string>
#include <utility>

// The C runtime calls main() when the program defines one, also in the GUI subsystem; WinMain
// stays the application's own routine, called once the layer is ready.
int main(int argc, char** argv)
{
    std::string commandLine = CommandLineAfterProgramName(argc, argv);
    TWin32Session windowSystem;
    InstallResources(ProgramResources());
    return RunWinMain(WinMain, std::move(commandLine), StartupShowCommand());
}
