#pragma once

// The program's main routine, called by the process entry once the layer is ready (Application
// and Screen exist, the executable's resources are installed). Its result is the process's exit
// code.

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using LPSTR = char*;

// hInstance: the executable; hPrevInstance: always null; lpCmdLine: the command line after the
// program name; nCmdShow: the show command the process was started with, else ShowCommandDefault
// (Forms.hpp).
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
