#pragma once

#include "Forms.hpp"
#include "WinMain.hpp"

#include <string>

using TWinMainFunction = int (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// The arguments after the program name, separated by single spaces; an argument that is empty
// or holds a space or a double quote is quoted, its quotes and backslashes escaped.
std::string CommandLineAfterProgramName(int Argc, const char* const* Argv);

// Application and Screen as the process entry makes them, for as long as this object lives: made
// on construction; on destruction the application (with its forms and their components) is
// freed, and the screen last.
class TApplicationAndScreen
{
public:
    TApplicationAndScreen();
    ~TApplicationAndScreen();
    TApplicationAndScreen(const TApplicationAndScreen&) = delete;
    TApplicationAndScreen& operator=(const TApplicationAndScreen&) = delete;
};

// Creates Application and Screen, sets CmdShow, calls WinMain with ShowCommand, then does the
// exit work: destroys what the application owns (its forms and their components) and frees the
// application and the screen. Returns WinMain's result. The window system (if any) and the
// resources are set up by the caller and stay.
int RunWinMain(TWinMainFunction WinMainFunction, std::string CommandLine,
               int ShowCommand = ShowCommandDefault);
