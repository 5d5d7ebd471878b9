/*
 * Rebuilds one command line from the argument array, and runs the main routine while the global
 * Application and Screen exist. RunWinMain holds both in a local object, so they are gone by the
 * time its caller gets the result.
 */
#include "Startup.hpp"

#include "Forms.hpp"
#include "Module.hpp"

std::string CommandLineAfterProgramName(int Argc, const char* const* Argv)
{
    std::string line;
    for (int i = 1; i < Argc; ++i) {
        const std::string argument = Argv[i];
        if (i > 1)
            line += ' ';
        // A backslash alone does not bring quotes: a\b is added unchanged, while a b\c becomes "a
        // b\\c".
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        for (const char c : argument) {
            if (c == '"' || c == '\\')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

TApplicationAndScreen::TApplicationAndScreen()
{
    Application = new TApplication(nullptr);
    Screen = new TScreen(nullptr);
}

TApplicationAndScreen::~TApplicationAndScreen()
{
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

int RunWinMain(TWinMainFunction WinMainFunction, std::string CommandLine, int ShowCommand)
{
    // The exit work happens on every path.
    const TApplicationAndScreen applicationAndScreen;
    CmdShow = ShowCommand;

    // The pointer leads into this function's own string, so WinMain must not keep it after
    // returning.
    return WinMainFunction(static_cast<HINSTANCE>(ModuleHandle()), nullptr, CommandLine.data(),
                           ShowCommand);
}
