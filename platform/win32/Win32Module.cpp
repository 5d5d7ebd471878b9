#include "Module.hpp"

#include <windows.h>

#include <vector>

void* ModuleHandle() noexcept
{
    return ::GetModuleHandleA(nullptr);
}

namespace {

// The wide name as the layer keeps text, UTF-8; empty when it is not valid UTF-16.
std::string Utf8FromWidePath(const wchar_t* Path, int Length)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Path, Length, nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Path, Length, text.data(), size, nullptr,
                          nullptr);
    return text;
}

} // namespace

std::string ExecutableFileName()
{
    // The wide call, so that a name outside the ANSI code page arrives whole. The path may be
    // longer than MAX_PATH; GetModuleFileNameW fills the whole buffer when it had to cut, so the
    // buffer grows until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    while (path.size() <= 32768) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return Utf8FromWidePath(path.data(), static_cast<int>(length));
        path.resize(path.size() * 2);
    }
    return {};
}

bool IsPathDelimiter(char C) noexcept
{
    return C == '\\' || C == '/' || C == ':';
}
