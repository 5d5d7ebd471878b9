#include "QtDriver.hpp"
#include "Resources.hpp"
#include "Startup.hpp"

#include <string>
#include <utility>

int main(int argc, char** argv)
{
    std::string commandLine = CommandLineAfterProgramName(argc, argv);
    TQtSession windowSystem(argc, argv);
    InstallResources(ProgramResources());
    return RunWinMain(WinMain, std::move(commandLine));
}
