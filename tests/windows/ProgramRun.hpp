#pragma once

#include <functional>

// The program as the Windows process entry runs it, for tests that look at its windows with
// the window system's own calls. Standard types only: the layer's headers and <windows.h> name
// the same types, so no file includes both.

// Runs the program's WinMain with the program's embedded resources (the Windows session must
// be there), with Script run from inside its message loop once the main form is shown;
// afterwards the application terminates. Returns WinMain's result.
int RunProgram(std::function<void()> Script);

// As RunProgram, with the driver's Post refusing its first call once WinMain runs (the main form's
// first paint makes it) with EOutOfMemory, as an exhausted heap has it refused; Script is told
// whether that has happened yet.
int RunProgramWithFirstPostRefused(std::function<void(const bool& Refused)> Script);

// Button1's handler replaced: OnClick runs Handler instead of converting.
void ReplaceButton1Click(std::function<void()> Handler);

// Runs Call from the message loop that is running when the queued messages before it are
// handled (the driver's Post).
void PostToLoop(std::function<void()> Call);

// Raises the layer's Exception with Message.
[[noreturn]] void RaiseException(const char* Message);

// The driver's error box, as the application shows one.
void ShowErrorBox(const char* Caption, const char* Text);
