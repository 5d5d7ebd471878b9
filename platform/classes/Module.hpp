#pragma once

#include <string>

// The running executable as the operating system names it. Standard types only, as in
// NativeFile.hpp.

// The executable's own handle, as the original platform hands it to WinMain: its first byte in
// memory.
void* ModuleHandle() noexcept;

// The full path of the executable file; empty when the system cannot tell.
std::string ExecutableFileName();

// Whether C separates directories in the system's file names.
bool IsPathDelimiter(char C) noexcept;
