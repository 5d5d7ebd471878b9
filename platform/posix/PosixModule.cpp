/*
 * Tells where the running executable starts in memory, what its file is called and which character
 * separates path parts.
 */
#include "Module.hpp"

#include <array>
#include <unistd.h>

// The linker's name for the executable's first byte.
extern "C" const char __ehdr_start;

void* ModuleHandle() noexcept
{
    return const_cast<char*>(&__ehdr_start);
}

std::string ExecutableFileName()
{
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path without reporting an error, so a completely filled buffer counts
    // as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    return std::string(path.data(), static_cast<std::size_t>(length));
}

bool IsPathDelimiter(char C) noexcept
{
    return C == '/';
}
