#include "QtDriver.hpp"
#include "Resources.hpp"
#include "Startup.hpp"

#include <string>
#include <utility>

int main(int argc, char** argv)
{
    // Taken before Qt removes the options it understands from argv.
    std::string commandLine = CommandLineAfterProgramName(argc, argv);
    TQtSession windowSystem(argc, argv);
    InstallResources(ProgramResources());
    return RunWinMain(WinMain, std::move(commandLine));
}
