#include "Module.hpp"

#include <windows.h>

#include <vector>

void* ModuleHandle() noexcept
{
    return ::GetModuleHandleA(nullptr);
}

std::string ExecutableFileName()
{
    // The path may be longer than MAX_PATH; GetModuleFileNameA fills the whole buffer when it
    // had to cut, so the buffer grows until the name fits.
    std::vector<char> path(MAX_PATH);
    while (path.size() <= 32768) {
        const DWORD length =
            ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
    return {};
}

bool IsPathDelimiter(char c) noexcept
{
    return c == '\\' || c == '/' || c == ':';
}
