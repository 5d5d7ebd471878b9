#pragma once

// The program's main routine, called by the process entry once the layer is ready (Application
// and Screen exist, the executable's resources are installed). Its result is the process's exit
// code.

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using LPSTR = char*;

// The show command when the process was started without one: its first form decides how it
// looks.
inline constexpr int SW_SHOWDEFAULT = 10;

// hInstance: the executable; hPrevInstance: always null; lpCmdLine: the command line after the
// program name; nCmdShow: the show command the process was started with, else SW_SHOWDEFAULT.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
