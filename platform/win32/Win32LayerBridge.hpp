#pragma once

#include <string>

// What the files that include <windows.h> need from the layer beyond the driver interface, in
// standard types only: the layer's own names (DWORD, BITMAPINFOHEADER, RGBQUAD, BI_RGB,
// CreatePalette) collide with the window system's, so the two never meet in one file.

// The application's title as the layer computes it from the executable's path.
std::string ApplicationTitle();

// EOSError with the platform's text: "System Error.  Code: <Code>.\r\n<SystemText>".
[[noreturn]] void RaiseOSError(long long Code, const std::string& SystemText);

// For a window procedure's catch block: reports the exception being handled the way the layer
// reports failures inside the message loop. A C++ exception must never unwind through the
// window system's frames.
void ReportEventException() noexcept;

// EOutOfMemory ("Out of memory"): the driver's own request for memory was refused.
[[noreturn]] void RaiseOutOfMemory();

// EOutOfResources ("Out of system resources"): the window system refused a handle and says no
// more than that.
[[noreturn]] void RaiseOutOfResources();
