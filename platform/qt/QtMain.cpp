/*
 * Reads the command line, sets up the Qt session and resources, then runs WinMain inside that
 * session.
 */
#include "QtDriver.hpp"
#include "Resources.hpp"
#include "Startup.hpp"

#include <string>
#include <utility>

int main(int Argc, char** Argv)
{
    std::string commandLine = CommandLineAfterProgramName(Argc, Argv);
    TQtSession windowSystem(Argc, Argv);
    InstallResources(ProgramResources());
    return RunWinMain(WinMain, std::move(commandLine));
}
